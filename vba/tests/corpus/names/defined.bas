' Defined names of the book and of a sheet.
Sub Main()
    Dim n
    Set n = ThisWorkbook.Names.Add("Prices", "=Sheet1!$C$2:$C$4")
    Out.Log n.RefersTo, Application_Sum()
    ThisWorkbook.Names.Add "Rate", 0.2
    Out.Log ThisWorkbook.Names("RATE").Value
    Sheet1.Names.Add Name:="Local", RefersTo:="=Sheet1!$A$1"
    Out.Log Sheet1.Names(1).RefersTo
    For Each n In ThisWorkbook.Names
        Out.Log "name", n.Name
    Next
    On Error Resume Next
    ThisWorkbook.Names.Add "prices", "=1"
    Out.Log Err.Description
End Sub

Function Application_Sum()
    Application_Sum = Sheet1.Evaluate("SUM(Prices)")
End Function
