' An array element passed by reference stays where the callee's parameter
' points while the call runs: ReDim of the array or a new array for its
' variable is refused with error 10, and the write through the parameter
' lands in the caller's array; once the call ends the array is free again.
' An element passed ByVal, or beyond the parameters, holds nothing.
Public g()

Sub Grow(x)
    On Error Resume Next
    ReDim g(100)
    Out.Log "redim", Err.Number, Err.Description
    Err.Clear
    g = Array(1, 2)
    Out.Log "assign", Err.Number
    x = 7
End Sub

Function Grown(x)
    ReDim g(100)
    x = 8
    Grown = "not reached"
End Function

Sub GrowBoth(arr, x)
    On Error Resume Next
    ReDim arr(9)
    Out.Log "param", Err.Number, UBound(arr)
    x = x + 1
End Sub

Sub Inner(x)
    Grow x
    x = x + 100
End Sub

' A counter over the array's variable lets go of the array: the element
' under the parameter outlives it until the call ends.
Sub Counted(arr, x)
    For arr = 1 To 2
    Next
    x = 9
    Out.Log "counted", arr, x
End Sub

Sub Kept(ByVal x)
    ReDim g(6)
    x = 1
    Out.Log "byval", UBound(g)
End Sub

Sub One(a)
    ReDim g(3)
    Out.Log "surplus", UBound(g)
End Sub

' No handler here or in the procedures it calls: their calls run flat.
Sub Passes()
    Kept g(1)
    One 1, g(0)
    Counted g, g(1)
End Sub

Sub Main()
    Dim a(3)
    ReDim g(2)
    g(1) = 5
    Grow g(1)
    Out.Log UBound(g), g(1)
    Call Grow(g(2))
    Out.Log UBound(g), g(2)
    On Error Resume Next
    Out.Log Grown(g(0))
    Out.Log "unhandled", Err.Number, UBound(g), g(0)
    On Error GoTo 0
    a(1) = 1
    GrowBoth a, a(1)
    Out.Log UBound(a), a(1)
    Inner g(1)
    Out.Log UBound(g), g(1)
    Kept g(1)
    One 1, g(0)
    ' Every call has ended: the array is free again.
    ReDim g(4)
    g = Array(g(1), 3)
    Out.Log UBound(g), g(0)
    Passes
    Out.Log g
End Sub
