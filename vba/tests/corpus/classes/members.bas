' A class's procedures calling each other work on one object's members:
' a private helper called from a method's loop, from a labelled body that
' keeps to the general statement walk, from a Sub statement and from a
' Property Let.
Sub Main()
    Dim a As New Tally, b As New Tally, v
    Out.Log a.Bump(1), b.Bump(10), a.Bump(1), b.Bump(10)
    Out.Log a.BumpT(1), b.BumpT(10), a.k, b.k
    v = 3
    a.Total = v
    Out.Log a.Total, b.Total, v
    a.Reset
    Out.Log a.Total, a.k, b.Total, b.k
End Sub
