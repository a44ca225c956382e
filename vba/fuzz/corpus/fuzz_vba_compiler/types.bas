Type Point
  X As Long
  Y As Long
End Type
Private p As Point
Sub T()
  On Error GoTo Fail
  With p
    .X = 1
  End With
  Do While p.X < 5: p.X = p.X + 1: Loop
  Exit Sub
Fail:
  Resume Next
End Sub
