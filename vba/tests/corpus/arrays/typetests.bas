Sub Main()
    Dim v, d As Double
    Out.Log IsEmpty(v), IsNull(v), IsEmpty(d), IsNumeric("12.5"), IsNumeric("x"), IsNumeric(3), IsNumeric(Empty)
    Out.Log TypeName(1), TypeName("a"), TypeName(True), TypeName(v), TypeName(Out), TypeName(CVErr(7))
    Out.Log IsError(CVErr(7)), IsObject(Out), IsObject(1), IsArray(1)
    On Error Resume Next
    v = IsEmpty()
    Out.Log Err.Description
End Sub
