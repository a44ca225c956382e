' Failures of the file statements, each caught and logged.
Sub Main()
    Dim f
    On Error Resume Next
    Open "nowhere/x.txt" For Output As #1
    Out.Log Err.Number
    Err.Clear
    f = 600
    Print #f, "x"
    Out.Log Err.Number, Err.Description
    Err.Clear
    Open 1 For Input As #1
    Out.Log Err.Number, Err.Description
    Err.Clear
    Open "x.txt" For "Input" As #1
    Out.Log Err.Number, Err.Description
    Out.Log EOF(7), FreeFile
End Sub
