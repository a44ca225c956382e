' Functions of the C library, declared with and without Alias, and the
' failures a Declare can meet.
Declare PtrSafe Function labs Lib "libc.so.6" (ByVal n As Long) As Long
Declare Function strlen Lib "libc.so.6" (ByVal s As String) As Long
Declare Function MyAbs Lib "libc.so.6" Alias "abs" (ByVal n As Long) As Long
Declare Function toupper Lib "libc.so.6" (ByVal c As Long) As Long
Declare Function atoi Lib "libc.so.6" (ByVal s As String) As Long
Declare Function Nope Lib "libc.so.6" () As Long
Declare Function GetTickCount Lib "kernel32" () As Long
Declare Function Half Lib "libc.so.6" Alias "abs" (ByVal n As Double) As Long

Sub Main()
    Dim s
    s = "hello"
    Out.Log labs(-5), strlen(s), MyAbs(-7), Chr(toupper(Asc("q")))
    Out.Log atoi("1234") + 1, atoi(42), atoi()
    On Error Resume Next
    Out.Log Nope()
    Out.Log Err.Number, Err.Description
    Err.Clear
    GetTickCount
    Out.Log Err.Number, Left(Err.Description, 25)
    Err.Clear
    Out.Log Half(3)
    Out.Log Err.Number, Err.Description
End Sub
