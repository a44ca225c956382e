Function Receipt(items, prices)
    Dim i As Integer, total As Double, lines As String
    For i = LBound(items) To UBound(items)
        total = total + prices(i)
        lines = lines & Left(items(i) & String(8, "."), 8) & Format(prices(i), "#,##0.00") & ";"
    Next i
    Receipt = lines & "total " & Format(total, "#,##0.00") & " tax " & Format(0.075, "Percent")
End Function

Sub Main()
    Out.Log Receipt(Array("tea", "biscuits"), Array(2.5, 1250))
    Out.Log Format(DateSerial(2024, 12, 31) + 0.5, "dddd d mmmm yyyy h:mm AM/PM")
    Out.Log Format(-1234.567, "#,##0.0;[Red](#,##0.0)"), Format(0.000123, "0.00E+00")
    Dim s As String
    s = Format(7)
    Out.Log s & "!", Len(Format(1234.5, "Currency"))
End Sub
