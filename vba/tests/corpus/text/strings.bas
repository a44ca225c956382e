Sub Main()
    Out.Log Asc("AB"), Chr(65), Chr(65601), AscW("a"), ChrW(97)
    Out.Log Mid("abc", 2), Mid("abcdef", 2, 3), MidB("abc", 3)
    Out.Log InStrRev("abcabc", "B"), InStrRev("abc", "x"), InStrRev("", "a")
    Out.Log InStr("hello", "l"), InStr(4, "hello", "l"), InStr(1, "Hello", "h", 1), InStr(1, "Hello", "h")
    Out.Log InStr("", "a"), InStr(3, "abc", ""), InStr(9, "abc", "a")
    Dim s As String, p As Long, found As String
    s = "a,b,c"
    Do
        p = InStr(p + 1, s, ",")
        found = found & p & " "
    Loop While p > 0
    Out.Log found
    Out.Log "[" & Trim("  a b  ") & "]", "[" & LTrim("  x ") & "]", "[" & RTrim(" x  ") & "]", Len(Trim(Chr(9) & "a" & Chr(9)))
    Out.Log UCase("abc1"), LCase("ABC"), StrConv("hello wORLD", 3), StrConv("Abc", 1), StrConv("Abc", 2)
    Out.Log Left("abc", 2), Left("abc", 9), Right("abc", 2), Right("abc", 9), "[" & Right("abc", 0) & "]"
    Out.Log Len("abc"), Len(12345), Len(Empty), Len("")
    Out.Log Replace("a-b-c", "-", "+"), Replace("aaa", "a", "b", Count:=2), Replace("abc", "", "x")
    Out.Log "[" & Str(7.9) & "]", "[" & Str(0) & "]", "[" & Str(-3) & "]"
    Out.Log StrComp("a", "b"), StrComp("b", "a"), StrComp("A", "a"), StrComp("A", "a", 1)
    Out.Log String(3, "xy"), String(2, 65), "[" & Space0() & "]"
    Out.Log Val(" 12.5kg"), Val("1 2 3"), Val("abc"), Val("&H1F"), Val("-1e2x")
    Out.Log CStr(12.5), CStr(True), CInt(2.5), CInt(3.5), CInt(-2.5), CInt("12")
    Out.Log IIf(0, "a", "b"), IIf(1 > 2, "a", "b"), IIf("x" = "x", "a", "b")
    Out.Log Choose(2, "x", "y"), Choose(0, "x", "y"), Rgb(255, 0, 0), RGB(256, 0, 1)
End Sub

Function Space0() As String
    Space0 = String(0, "a")
End Function
