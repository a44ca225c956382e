' Cells written and read through their default member, unqualified as
' macro authors write them, beside the qualified forms.
Sub Main()
    Dim x, r
    Range("E1") = 5
    x = 7
    Cells(2, 5) = x
    Range("E3") = Range("E1") * 2
    Cells(4, 5) = Cells(2, 5) + Range("E3")
    Range("F1:F2") = "z"
    Out.Log Range("E1").Value, Range("E2").Value, Range("E3").Value, Range("E4").Value, Range("F2").Value
    x = Range("E3")
    Out.Log x, TypeName(x), Range("E1") = 5, Range("A2") & "!"
    With ActiveSheet
        .Range("G1") = Cells(1, 5) + 1
        .Cells(2, 7) = "w"
    End With
    ActiveSheet.Range("G3") = Range("G1") + 1
    Out.Log Range("G1").Value, Range("G2").Value, Range("G3").Value
    Worksheets("Data").Range("A1") = "d"
    Out.Log Worksheets("Data").Range("A1").Value
    Set r = Range("E1")
    r = 8
    Out.Log Range("E1").Value, TypeName(r)
    On Error Resume Next
    Len("abc") = 2
    Out.Log Err.Number, Err.Description
End Sub
