' Every file statement resolves a relative name against the same folder,
' the one CurDir reports.
Sub Main()
    Dim f, n
    f = FreeFile
    Open "rel.txt" For Output As #f
    Print #f, "hello"
    Close #f
    FileCopy "rel.txt", "copy.txt"
    Out.Log Dir("copy.txt"), FileLen("copy.txt"), GetAttr("copy.txt"), Dir(CurDir & "/rel.txt")
    MkDir "sub"
    Out.Log GetAttr("sub")
    FileCopy "rel.txt", "sub/inner.txt"
    Out.Log Dir("sub/*.txt")
    Kill "sub/inner.txt"
    RmDir "sub"
    Kill "copy.txt"
    Out.Log "[" & Dir("copy.txt") & "]", Year(FileDateTime("rel.txt")) > 2000
    On Error Resume Next
    Kill "missing.txt": Out.Log Err.Number
    Err.Clear: n = FileLen("missing.txt"): Out.Log Err.Number
    Err.Clear: RmDir "nope": Out.Log Err.Number
    Err.Clear: MkDir "nope/deeper": Out.Log Err.Number
    ' ChDir moves the folder relative names resolve against.
    Err.Clear
    MkDir "inner"
    ChDir "inner"
    f = FreeFile
    Open "here.txt" For Output As #f
    Close #f
    Out.Log Dir("here.txt"), Right(CurDir, 6), Dir("../inner/here.txt")
    ChDir ".."
    Out.Log Dir("inner/here.txt"), Right(CurDir, 6) <> "/inner"
    Kill "inner/here.txt"
    RmDir "inner"
    ChDir "nowhere": Out.Log Err.Number
    ' Name renames; a variable called name stays a variable.
    Err.Clear
    Name "rel.txt" As "renamed.txt"
    Out.Log "[" & Dir("rel.txt") & "]", Dir("renamed.txt")
    Name "missing.txt" As "x.txt": Out.Log Err.Number
    Err.Clear
    FileCopy "renamed.txt", "other.txt"
    Name "renamed.txt" As "other.txt": Out.Log Err.Number
    name = "kept": Out.Log name
End Sub
