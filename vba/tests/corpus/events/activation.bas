' Book-level sheet events run from any module, in the order sheets change.
Sub Main()
    Sheet1.Activate
    Sheet2.Activate
    Sheet1.Activate
End Sub

Sub Workbook_SheetActivate(ByVal Sh)
    Out.Log "activate", Sh.Name
End Sub

Sub Workbook_SheetDeactivate(ByVal Sh)
    Out.Log "deactivate", Sh.Name
End Sub
