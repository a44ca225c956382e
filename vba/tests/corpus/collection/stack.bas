' A Collection used as a stack and as a queue; objects keep their identity.
Sub Main()
    Dim s As New Collection, q As New Collection, r
    s.Add 1: s.Add 2: s.Add 3
    Out.Log s(s.Count)
    s.Remove s.Count
    Out.Log s(s.Count), s.Count
    q.Add "a": q.Add "b"
    q.Add "first", Before:=1
    Out.Log q(1), q.Count
    q.Remove 1
    Out.Log q(1)
    q.Add Range("B2")
    Set r = q(q.Count)
    Out.Log r.Address, r.Value
    On Error Resume Next
    q.Remove 0
    Out.Log Err.Number, Err.Description
End Sub
