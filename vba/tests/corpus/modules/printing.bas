' To names an argument like any other word: page ranges given by name.
Sub Main()
    ActiveSheet.PrintOut From:=1, To:=1
    Call ActiveSheet.PrintOut(From:=1, To:=2)
    Sheets("Data").PrintOut 1, To:=1, Copies:=2
    Range("A1:C4").PrintOut To:=1, From:=1
    Out.Log "printed"
End Sub
