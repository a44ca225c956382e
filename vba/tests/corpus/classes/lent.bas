' An array element passed by reference to a method, as to a module's
' procedure: the array keeps its storage while the call runs (ReDim or a
' new array refused with error 10), the write reaches the element, and the
' array is free again after the call; an element passed ByVal holds nothing. A Property Get with parameters goes
' through the instance's general call.
Sub Main()
    Dim k As New Keeper, a(2)
    a(1) = 1
    k.Grow a, a(1)
    Out.Log UBound(a), a(1)
    Out.Log k.Regrown(a, a(2)), a(2)
    k.KeptCopy a, a(1)
    ReDim a(5)
    Out.Log UBound(a)
End Sub
