' Hostile positions and values: each raises error 95 with its member's message,
' except Hidden of a rows object, which reads any value as a Boolean.
Sub Main()
    On Error Resume Next
    Set x = Cells(1, 1).Cells(0, 1)
    Out.Log Err.Number, Err.Description: Err.Clear
    Set x = Cells(1, 1).Cells(1, 16385)
    Out.Log Err.Number, Err.Description: Err.Clear
    Set x = Cells(1, 1).Offset(0, -1)
    Out.Log Err.Number, Err.Description: Err.Clear
    Set x = Range("A1:B2").Item(0)
    Out.Log Err.Number, Err.Description: Err.Clear
    x = Range("A1:B2").Value(1, 0)
    Out.Log Err.Number, Err.Description: Err.Clear
    Set x = Range("A1").End()
    Out.Log Err.Number, Err.Description: Err.Clear
    Range("A1").FormulaR1C1 = "=R1C1"
    Out.Log Err.Number, Err.Description: Err.Clear
    Rows(1).Hidden = 1
    Out.Log Err.Number, Err.Description: Err.Clear
    Range("A1").Style = 1
    Out.Log Err.Number, Err.Description: Err.Clear
    Range("B2:C3").Delete
    Out.Log Err.Number, Err.Description: Err.Clear
    Out.Log Cells(1, 1).Value
End Sub
