' The selection rule without protection, and its errors.
Sub Main()
    Sheet1.EnableSelection = -4142
    Out.Log Sheet1.EnableSelection
    On Error Resume Next
    Sheet1.EnableSelection = 5
    Out.Log Err.Description
    Err.Clear
    Sheet1.EnableSelection = "none"
    Out.Log Err.Description, Sheet1.EnableSelection
End Sub
