' Kelvane main window: the window's and its controls' stored settings.
' Picture("...") names files of resources/images; keys compare without regard to case.
Begin Form frmindex
   Caption         = "Kelvane"
   ClientWidth     = 7485
   ClientHeight    = 4725
   BorderStyle     = 1
   MaxButton       = False
   MinButton       = True
   StartUpPosition = 1
   ForeColor       = &H00FFFFFF&
   FillColor       = &H00FFFFFF&
   BackColor       = &H00FFFFFF&
   Icon            = "KELVANE"
   Picture         = Picture("backdrop.jpg")
   Begin Label lbl_autorun_no
      Caption      = "lbl_autorun_no"
      Left         = 2160
      Top          = 3840
      Width        = 3135
      Height       = 255
      Alignment    = 2
      BackStyle    = 0
      Font         = Font("MS Sans Serif", 8.25, 400, False, True, False)
      MousePointer = 99
      MouseIcon    = "hand.cur"
   End
   Begin Label lbl_info
      Caption      = "lbl_info"
      Left         = 120
      Top          = 960
      Width        = 7095
      Height       = 2175
      Alignment    = 0
      WordWrap     = True
      BackStyle    = 0
      ForeColor    = &H00404040&
   End
   Begin Label lbl_link
      Left         = 6000
      Top          = 120
      Width        = 1335
      Height       = 615
      Caption      = ""
      BackStyle    = 0
      MousePointer = 99
      MouseIcon    = "hand.cur"
   End
   Begin ctlButton cmd_autorun
      _extentx      = 5530
      _extenty      = 1402
      Left          = 2160
      Top           = 3000
      Width         = 3135
      Height        = 795
      TabIndex      = 0
      font          = Font("Tahoma", 8.25, 400, False, False, False)
      theme_file_no = 19
      theme_no      = 20
      forecolor     = -2147483630
      backcolor     = 16777215
      enabled       = -1
      toolbarmode   = False
      picstate1     = Picture("autorun_1.bmp")
      picstate2     = Picture("autorun_2.bmp")
      picstate3     = Picture("autorun_3.bmp")
      skin_cords    = "3135,795,60,60,60,60,60,60"
      btnpicture    = Picture("computer.gif")
   End
   Begin ctlButton cmd_antivirus
      _extentx      = 10186
      _extenty      = 556
      Left          = 1560
      Top           = 4320
      Width         = 5775
      Height        = 315
      TabIndex      = 1
      font          = Font("Tahoma", 8.25, 400, False, False, False)
      theme_file_no = 19
      theme_no      = 20
      forecolor     = -2147483630
      backcolor     = 16777215
      caption       = "Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas..."
      enabled       = -1
      toolbarmode   = False
      picstate1     = Picture("antivirus_1.bmp")
      picstate2     = Picture("antivirus_2.bmp")
      picstate3     = Picture("antivirus_3.bmp")
      skin_cords    = "5775,315,60,60,60,60,60,60"
      btnpicture    = Picture("globe.gif")
   End
   Begin ctlButton ctlButton1
      _extentx      = 1085
      _extenty      = 556
      Left          = 840
      Top           = 4320
      Width         = 615
      Height        = 315
      TabIndex      = 2
      font          = Font("Tahoma", 8.25, 400, False, False, False)
      theme_file_no = 19
      theme_no      = 20
      forecolor     = -2147483630
      backcolor     = 16777215
      caption       = ""
      enabled       = -1
      toolbarmode   = False
      picstate1     = Picture("english_1.bmp")
      picstate2     = Picture("english_2.bmp")
      picstate3     = Picture("english_3.bmp")
      skin_cords    = "615,315,60,60,60,60,60,60"
      btnpicture    = Picture("flag_uk.gif")
   End
   Begin ctlButton ctlButton2
      _extentx      = 1085
      _extenty      = 556
      Left          = 120
      Top           = 4320
      Width         = 615
      Height        = 315
      TabIndex      = 3
      font          = Font("Tahoma", 8.25, 400, False, False, False)
      theme_file_no = 19
      theme_no      = 20
      forecolor     = -2147483630
      backcolor     = 16777215
      caption       = ""
      enabled       = -1
      toolbarmode   = False
      picstate1     = Picture("spanish_1.bmp")
      picstate2     = Picture("spanish_2.bmp")
      picstate3     = Picture("spanish_3.bmp")
      skin_cords    = "615,315,60,60,60,60,60,60"
      btnpicture    = Picture("flag_es.gif")
   End
   Begin Label lbl_idioma
      Caption      = "lbl_idioma"
      Left         = 120
      Top          = 4080
      Width        = 1455
      Height       = 255
      Alignment    = 2
      BackStyle    = 0
      ForeColor    = &H00404040&
   End
End
