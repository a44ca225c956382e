' Accounts kept as class instances: each keeps its own balance and history,
' and says goodbye when the last reference goes. A method called on a
' variable that holds Nothing fails as a call of an unknown procedure, in
' the caller and inside a procedure it passes the variable to.
Sub Main()
    Dim a As Account, b As Account, r
    Set a = New Account
    Set b = New Account
    Out.Log a.Owner, a.Balance
    a.Owner = "Ann": b.Owner = "Bob"
    For r = 2 To 4
        a.Deposit Cells(r, 2).Value
    Next
    b.Deposit 10
    Out.Log a.Balance, a.History.Count, b.Balance, b.history.Count
    On Error Resume Next
    b.Deposit -1
    Out.Log Err.Number, Err.Description, b.Balance
    On Error GoTo 0
    Set b = Nothing
    Out.Log "after b"
    On Error Resume Next
    b.Deposit 5
    Out.Log Err.Number, Err.Description
    Err.Clear
    Spend b
    Out.Log Err.Number, Err.Description
End Sub

Sub Spend(acc)
    acc.Deposit 5
End Sub
