Sub Main()
    Dim d As Double
    d = DateSerial(2024, 3, 15)
    Out.Log d, Year(d), Month(d), Day(d), DateSerial(2024, 13, 1) = DateSerial(2025, 1, 1)
    Out.Log DateAdd("d", 1, d) - d, DateAdd("ww", 1, d) - d, DateAdd("w", 2, d) - d
    Out.Log Month(DateAdd("m", 1, DateSerial(2024, 1, 31))), Day(DateAdd("m", 1, DateSerial(2024, 1, 31)))
    Out.Log Year(DateAdd("yy", 1, d)), Year(DateAdd("yyyy", -1, d)), Month(DateAdd("q", 1, d))
    Out.Log DateAdd("h", 6, 0), DateAdd("n", 90, 0) * 24, DateAdd("s", 1, 0) * 86400
    Out.Log DateDiff("yyyy", DateSerial(2023, 1, 1), DateSerial(2024, 1, 1)), DateDiff("yyyy", DateSerial(2023, 12, 31), DateSerial(2024, 1, 1))
    Out.Log DateDiff("m", DateSerial(2024, 1, 31), DateSerial(2024, 2, 1)), DateDiff("q", DateSerial(2024, 3, 31), DateSerial(2024, 4, 1))
    Out.Log DateDiff("d", d, d + 10), DateDiff("y", d + 3, d), DateDiff("w", d, d + 20), DateDiff("ww", DateSerial(2024, 3, 16), DateSerial(2024, 3, 17))
    Out.Log DateDiff("h", 0.5, 1.25), DateDiff("n", 0, 1 / 24), DateDiff("s", 0, 1 / 1440), DateDiff("m", DateSerial(2024, 5, 1), DateSerial(2024, 2, 1))
    Out.Log TimeValue("1:30"), TimeValue("1:30:30") * 86400, IsEmpty(TimeValue("1:30 PM"))
    On Error Resume Next
    d = DateAdd("D", 1, 0)
    Out.Log Err.Number, Err.Description
    Err.Clear
    d = DateDiff("x", 0, 1)
    Out.Log Err.Description
    Err.Clear
    d = TimeValue()
    Out.Log Err.Description
    Err.Clear
    d = Day()
    Out.Log Err.Description
End Sub
