Dim m As String

Sub Main()
    Dim i As Integer, b As Boolean, s As String, l As Long, d As Double, y As Byte, t As Date
    Out.Log i, b, "[" & s & "]", "[" & m & "]"
    i = 2.5: Out.Log i
    i = 3.5: Out.Log i
    i = 2.7: Out.Log i
    i = "12": Out.Log i + 1
    On Error Resume Next
    i = 40000: Out.Log i, Err.Number, Err.Description
    Err.Clear
    i = "x": Out.Log i, Err.Number, Err.Description
    Err.Clear
    b = "Yes": Out.Log b
    b = "no": Out.Log b
    b = 5: Out.Log b
    b = "maybe": Out.Log b, Err.Number, Err.Description
    Err.Clear
    s = 1234567: Out.Log s & "!"
    s = True: Out.Log s
    y = 256: Out.Log y, Err.Number
    Err.Clear
    y = -0.4: Out.Log y, Err.Number
    l = "1e3": Out.Log l
    l = 2147483647.4: Out.Log l, Err.Number
    l = 2147483648#: Out.Log l, Err.Number
    Err.Clear
    d = "50%": Out.Log d
    d = "": Out.Log d, Err.Number, Err.Description
    Err.Clear
    t = True: Out.Log t, Err.Number
End Sub
