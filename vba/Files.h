#pragma once
// Sequential files of VBA code: the engine's table of open files, the file
// statements (Open, Close, Print #, Write #, Input #, Line Input #) and the
// path and failure rules the file built-ins share with them.

#include "vba/Nodes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace VBE {

// File numbers VBA code may use.
inline constexpr std::int32_t MinFileNumber = 1;
inline constexpr std::int32_t MaxFileNumber = 511;

// One slot of the engine's file table: a C stream, or none. Text is 8-bit
// in the ANSI code page; lines are written with CR LF.
class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the path with a C stream mode, replacing the stream; 0, or the
    // errno of the failure.
    int Open(const std::string& path, const char* mode);
    void Close();
    bool IsOpen() const { return m_stream != nullptr; }
    // True when not open or the end-of-file indicator is set.
    bool AtEnd() const;
    // One line without its CR and LF; false at the end with nothing read.
    bool ReadLine(std::u16string& line);
    // 0, or the errno of a write that failed.
    int Write(std::string_view bytes);
    // The path the file was opened with.
    const std::string& Path() const { return m_path; }

private:
    std::FILE* m_stream = nullptr;
    std::string m_path;
    bool m_reading = false;
};

// A run-time error of a file operation.
struct FileFailure {
    std::u16string message;
    std::int32_t number = 0;
};
// The error of an open that failed with errno; folderMissing tells a
// missing file from a missing folder.
FileFailure OpenFailure(int error, const std::u16string& path, bool folderMissing);

// A relative path is completed with the folder ChDir chose, else with the
// folder of the active book's file.
std::u16string CompletePath(const std::u16string& path);
// The path in the file system's encoding (UTF-8).
std::string SystemPath(const std::u16string& path);
// The system's text for an errno.
std::u16string SystemMessage(int error);

// Raises 52 "Bad file name or number" for a number outside the usable range
// (NaN included); false then.
bool CheckFileNumber(double number);

// Runs one of the file statements.
void RunFileStatement(const Nodes::CFile& statement);

} // namespace VBE
