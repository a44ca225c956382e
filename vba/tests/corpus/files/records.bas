' Writes a small table of records, reads it back line by line and as
' values, and appends to it.
Sub Main()
    Dim f, i, line, total, n
    f = FreeFile
    Open "records.txt" For Output As #f
    For i = 1 To 3
        Print #f, i * 10
    Next
    Write #f, "done"
    Close #f

    Open "records.txt" For Input As #f
    Do Until EOF(f)
        Input #f, n
        If IsNumeric(n) Then
            total = total + n
        Else
            Out.Log "text", n
        End If
    Loop
    Close #f
    Out.Log "total", total

    Open "records.txt" For Append As #f
    Print #f, "tail"
    Close #f
    Open "records.txt" For Input As #f
    Do Until EOF(f)
        Line Input #f, line
        Out.Log line
    Loop
    Close #f
    Out.Log GetAttr("records.txt")
End Sub
