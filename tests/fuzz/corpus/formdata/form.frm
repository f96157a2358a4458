Begin Form frmindex
   Caption         = "Kelvane"
   BackColor       = &H8000000F&
   Picture         = Picture("a.bmp")
   Begin ctlButton cmd_autorun
      Caption      = "Vacunar" & vbCrLf & "ahora ""ya"""
      skin_cords   = "3135,795,60,60,60,60,60,60"
      font         = Font("Tahoma", 8.25, 700, False, True, False)
      PicState1    = Picture("a.bmp")
      PicState2    = Picture("missing.bmp")
      ToolbarMode  = True
      theme_no     = -20
      Ratio        = 1.5
      Nothing1     = Nothing
   End
End
