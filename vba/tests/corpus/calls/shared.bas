Dim note
Dim total As Double
Dim words As String

' A call sets up only the module variables its own code names. Each row
' calls bodies that never name them (flat, open or tree-run, leaving text,
' numbers and typed locals in their frames) between bodies that do, at the
' same depth: those see the variables as they stand, and what a call sets
' reaches its caller.
Sub Main()
    note = "kept"
    words = "w"
    Out.Log Quiet(1) & " " & Loud() & " " & QuietOpen(2) & " " & Loud() & " " & QuietTree(3) & " " & Loud()
    Out.Log SetOpen(4) & " " & note & " " & total
    Out.Log SetTree(5) & " " & note & " " & total & " " & words
    Out.Log Nest(2) & " " & note & " " & words
    Out.Log Typed(7) & " " & Loud() & " " & Typed(8) & " " & total
End Sub

' Names none of them: flat and closed.
Function Quiet(n)
    Quiet = n * 2
End Function

' Names none of them: a text append leaves the flat form open.
Function QuietOpen(n)
    Dim t As String
    t = t & "abc"
    QuietOpen = n & t
End Function

' Names none of them: an error handler takes the tree.
Function QuietTree(n)
    On Error GoTo Failed
    Dim t As String
    t = "x" & n
    QuietTree = t
    Exit Function
Failed:
    QuietTree = "failed"
End Function

Function Loud()
    Loud = note & "/" & total & "/" & words
End Function

Function SetOpen(n)
    Dim t As String
    t = t & "o"
    note = t & n
    total = total + n
    SetOpen = Quiet(n)
End Function

Function SetTree(n)
    On Error GoTo Failed
    note = "tree" & n
    total = total + n
    words = words & QuietOpen(n)
    SetTree = QuietTree(n)
    Exit Function
Failed:
    SetTree = "failed"
End Function

' Recursion through bodies that name the variables and bodies that do not.
Function Nest(n)
    If n = 0 Then
        Nest = Loud()
        Exit Function
    End If
    words = words & QuietOpen(n)
    Nest = Quiet(n) & ":" & Nest(n - 1)
End Function

' Typed locals start from their empty values in frames whose other slots
' were left unset by the call before.
Function Typed(n)
    Dim d As Double, s As String, b As Boolean
    s = s & n
    d = d + n
    Typed = s & d & b & QuietOpen(n)
End Function
