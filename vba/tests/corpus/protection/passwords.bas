' Protecting with a password, the wrong password, then the right one.
Sub Main()
    Sheet1.Protect "Secret", AllowSorting:=True
    On Error Resume Next
    Sheet1.Unprotect "secret"
    Out.Log Err.Description
    Err.Clear
    Sheet1.Unprotect "Secret"
    Out.Log Err.Number
    Sheet1.EnableSelection = 1
    Out.Log Sheet1.EnableSelection
    Sheet1.Protect
    Out.Log Sheet1.EnableSelection
    Sheet1.Unprotect
    Out.Log Err.Number
End Sub
