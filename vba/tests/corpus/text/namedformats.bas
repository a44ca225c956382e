' The named formats give their text, not their letters read as codes.
Sub Main()
    Out.Log Format(1234.5, "Standard"), Format(1234.5, "Fixed"), Format(1234.5, "General Number"), Format(1234.5, "Scientific")
    Out.Log Format(0.256, "Percent"), Format(0, "Yes/No"), Format(3, "yes/no"), Format(-1, "True/False"), Format(0, "On/Off")
    Out.Log Format(45000.5, "Long Date") & "|" & Format(45000.5, "Medium Date") & "|" & Format(45000.5, "Short Date")
    Out.Log Format(45000.5, "Long Time") & "|" & Format(45000.5, "Medium Time") & "|" & Format(45000.5, "Short Time")
    Out.Log Format(45000.5, "General Date") & "|" & Format(45000, "General Date") & "|" & Format(0.25, "General Date")
    Out.Log Format("abc", "Standard"), Format("1234.5", "Standard")
End Sub
