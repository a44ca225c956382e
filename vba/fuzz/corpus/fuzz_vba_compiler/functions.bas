Function Twice(ByVal x As Double) As Double
    If x > 0 Then Twice = x * 2 Else Twice = -x
End Function
Sub Uses()
    Dim a(1 To 3) As Integer
    a(1) = Twice(2)
    Select Case a(1)
    Case 1 To 3: Debug.Print "low"
    Case Else: Debug.Print "high"
    End Select
End Sub
