Sub Main()
    Dim a, parts
    a = Array(1, "two", 3)
    Out.Log LBound(a), UBound(a), UBound(a, 2), a(1), IsArray(a), TypeName(a)
    a = Array()
    Out.Log UBound(a), LBound(a), IsArray(a)
    parts = Split("a,b,c", ",")
    Out.Log LBound(parts), UBound(parts), LBound(parts, 2), UBound(parts, 2), parts(2)
    parts = Split("a,b,c", ",", 2)
    Out.Log UBound(parts), parts(0), parts(1)
    parts = Split("one two")
    Out.Log UBound(parts), parts(1)
    Out.Log UBound(Split("", ",")), IsEmpty(Split("a", ",", 0))
    Out.Log UBound(arrayname:=Array(5, 6), dimension:=1)
    On Error Resume Next
    Dim b
    b = UBound(5)
    Out.Log b, Err.Description
    Err.Clear
    b = UBound(Array(1), 3)
    Out.Log b, Err.Description
End Sub
