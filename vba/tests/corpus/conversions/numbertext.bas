' Numbers as text: fifteen significant digits, the exponent form outside
' the plain range, Str's sign place; radix texts; typed variables that
' start at zero; numbers through a file and back.
Sub Main()
    Out.Log 1E-15 & "", -1E-13 & "", 123456789.123456 & ""
    Out.Log CStr(1.23456789012345E+15), "[" & Str(0.24) & "]", "[" & Str(-0.5) & "]", "[" & Str(0) & "]"
    Out.Log 0.0001 & "", 0.00001 & "", 1E+15 & "", 123456789012345 & "", (1 / 3) & "", 0.1 + 0.2 & ""
    Dim s As String
    s = 2 / 3: Out.Log s
    Out.Log CInt("&H10") & "", CLng("&O17") & "", CInt(" &h1f ") & "", "[" & Space(3) & "]"
    Dim dt As Date, sg As Single, c As Currency
    Out.Log "Total: " & sg, "Date: " & dt, "Cur: " & c
    c = 1.23456: Out.Log c & ""
    Dim f, a, b
    f = FreeFile
    Open "numbers.txt" For Output As #f
    Print #f, 123456789.123456
    Write #f, -1E-13
    Close #f
    Open "numbers.txt" For Input As #f
    Input #f, a
    Input #f, b
    Close #f
    Out.Log a = 123456789.123456, b = -1E-13
End Sub
