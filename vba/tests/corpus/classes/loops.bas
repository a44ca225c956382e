' For Each over instances: a collection of them is walked by the caller and
' by a method; an error inside a method's loop reaches the caller's
' handler or is reported; an array is not enumerated, and the message
' that ends the run is shown.
Sub Main()
    Dim p As New Probe, k As New Keeper, c As New Collection, o, n
    c.Add p: c.Add k
    For Each o In c
        n = n + 1
        Out.Log "pass", n, o.Twice(n)
    Next
    Out.Log k.Listed(c), n
    On Error Resume Next
    Out.Log k.Divided(c)
    Out.Log "handled", Err.Number
    On Error GoTo 0
    For Each o In Array(p, k)
        Out.Log "not reached"
    Next
    Out.Log "not reached"
End Sub
