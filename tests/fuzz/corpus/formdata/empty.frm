Begin Form x
End
