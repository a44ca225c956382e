' To names an argument like any other word: page ranges given by name.
Sub Main()
    ActiveSheet.PrintOut From:=1, To:=1
    Call ActiveSheet.PrintOut(From:=1, To:=2)
    Sheets("Data").PrintOut 1, To:=1, Copies:=2
    Range("A1:C4").PrintOut To:=1, From:=1
    Dim ws As Worksheet, i As Long
    Set ws = ActiveSheet
    ws.PrintOut From:=1, To:=1
    With ActiveSheet
        .PrintOut From:=1, _
            To:=1
    End With
    If True Then ActiveSheet.PrintOut From:=1, To:=1
    For i = 1 To 1: ActiveSheet.PrintOut From:=1, To:=1: Next
    ActiveWorkbook.PrintOut From:=1, To:=1
    Worksheets(1).PrintOut To:=1
    ActiveWindow.SelectedSheets.PrintOut From:=1, To:=1
    Out.Log "printed"
End Sub
