/*
 * Carries out the VBA file statements on top of C streams. RunFileStatement sends Open to RunOpen;
 * for the others it first resolves the file number, then closes the slot, writes one record or
 * reads one line into a variable. The streams live in the engine's table of CFile slots, which is
 * shared by all statements and addressed by number. System failures travel up as errno values and
 * become VBA errors only at the statement, through OpenFailure or the write branch.
 */
#include "vba/Files.h"

#include "vba/Engine.h"
#include "vba/Interpreter.h"
#include "vba/Operators.h"
#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "foundation/CodePages.h"
#include "foundation/FilePaths.h"
#include "foundation/Utf.h"
#include "formula/TextValue.h"
#include "model/Application.h"
#include "model/Book.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VBE {

namespace vba_files_detail {

// RunOpen compares the truncated mode with these three; any other number opens an existing file
// with "r+".
constexpr double OpenInput = 3;
constexpr double OpenOutput = 4;
constexpr double OpenAppend = 1;

// RaiseError may come back when On Error resumes, so callers need their own return wherever the
// work must not go on.
void Raise(const std::u16string& message, const CNode* node, std::int32_t number = 95)
{
    CEngine::Instance().RaiseError(message, node, number);
}

// Open flags of a C stream mode.
int FlagsOf(const char* mode)
{
    if (std::strcmp(mode, "r") == 0)
        return O_RDONLY;
    if (std::strcmp(mode, "w") == 0)
        return O_WRONLY | O_CREAT | O_TRUNC;
    if (std::strcmp(mode, "a") == 0)
        return O_WRONLY | O_CREAT | O_APPEND;
    // Without O_CREAT, so "r+" on a missing file fails with ENOENT instead of making one.
    return O_RDWR;
}

bool FolderExists(const std::string& path)
{
    // A bare name has no folder part to be missing. For "/a.txt" the slash is at 0 and the cut
    // would be empty, hence the explicit "/" below.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    struct stat info {};
    return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The number a statement's "#n" or "#name" stands for; -1 when it names
// none (an error was raised and resumed).
std::int64_t FileNumberOf(const Nodes::CFile& statement)
{
    const std::u16string& text = statement.fileNumber;
    if (text.empty()) {
        Raise(u"FileDescriptor: Empty file descriptor", &statement);
        return -1;
    }
    if (text.front() != u'#') {
        Raise(u"FileDescriptor: Invalid file descriptor", &statement);
        return -1;
    }
    const std::u16string_view rest = std::u16string_view(text).substr(1);
    double number = 0;
    // Reading stops at the first character that is no digit, and once the number reaches 1e9, so a
    // long run of digits stays finite and is refused by the range check below.
    if (!rest.empty() && rest.front() >= u'0' && rest.front() <= u'9') {
        // Every digit counts: #12 is file 12.
        for (std::size_t i = 0; i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9' && number < 1e9; ++i)
            number = number * 10 + (rest[i] - u'0');
    } else {
        _st_variant* local = CEngine::Instance().GetLocal(Utils::ToUpper(std::u16string(rest)));
        if (!local) {
            Raise(u"Variable '" + Utils::ToUpper(std::u16string(rest)) + u"' not found.", &statement);
            return -1;
        }
        const _st_variant& value = *local;
        if (value.Type() != VariantType::Number && value.Type() != VariantType::Date) {
            Raise(u"FileDescriptor: Invalid descriptor - number expected", &statement);
            return -1;
        }
        number = value.ToDouble();
    }
    // Cut before the check: 511.9 becomes 511 and passes, 0.5 becomes 0 and is refused. The check
    // also keeps NaN away from the integer cast.
    number = std::trunc(number);
    if (!CheckFileNumber(number))
        return -1;
    return static_cast<std::int64_t>(number);
}

void RunOpen(const Nodes::COpen& open)
{
    if (!open.path || !open.mode)
        return;
    const _st_variant path = Interpreter::EvaluatePlain(*open.path);
    const _st_variant mode = Interpreter::EvaluatePlain(*open.mode);
    // Evaluated only for its side effects and errors; the length itself is not used.
    if (open.recordLength)
        Interpreter::EvaluatePlain(*open.recordLength);
    if (!path.IsString()) {
        Raise(u"Open: Invalid file path", &open);
        return;
    }
    if (mode.Type() != VariantType::Number) {
        Raise(u"Open: Invalid mode", &open);
        return;
    }
    const std::int64_t number = FileNumberOf(open);
    if (number < 0)
        return;
    const double kind = std::trunc(mode.ToDouble());
    const std::u16string full = CompletePath(std::u16string(path.GetString()));
    const std::string system = SystemPath(full);
    if (kind == OpenInput && ::access(system.c_str(), F_OK) != 0)
        Raise(u"File '" + full + u"' doesn't exist", &open, 53);
    const char* streamMode = kind == OpenInput ? "r" : kind == OpenOutput ? "w" : kind == OpenAppend ? "a" : "r+";
    CFile& file = CEngine::Instance().GetFile(static_cast<std::uint32_t>(number));
    // An overlong path is refused before CFile::Open, which would first close the stream already
    // in the slot. The limit includes the terminating zero, hence >=.
    const int error = system.size() >= PATH_MAX ? ENAMETOOLONG : file.Open(system, streamMode);
    if (error != 0) {
        // The folder is looked up only after ENOENT, the one error whose message depends on it.
        const FileFailure failure = OpenFailure(error, full, error == ENOENT && !FolderExists(system));
        Raise(failure.message, &open, failure.number);
    }
}

// 0, or the errno of a write that failed.
int WriteRecord(CFile& file, const _st_variant* value, bool quoted)
{
    std::u16string text;
    // No value and an empty text both give a bare CR LF, even when quoted is set; the text hi is
    // written as "hi" with quotes by Write # and without them by Print #.
    if (value && value->IsString()) {
        if (!value->GetString().empty())
            text = quoted ? u"\"" + std::u16string(value->GetString()) + u"\"" : std::u16string(value->GetString());
    } else if (value) {
        text = ConcatText(*value);
    }
    return file.Write(Utils::WideToAnsi(text) + "\r\n");
}

// Input #: a line Write # quoted is its text, others are read as typed
// cell text.
_st_variant TypedValue(const std::u16string& line)
{
    // The length test keeps a line of one quote from serving as both its opening and closing
    // quote. A line "12" in quotes stays the text 12 and is never parsed.
    if (line.size() >= 2 && line.front() == u'"' && line.back() == u'"')
        return _st_variant(std::u16string_view(line).substr(1, line.size() - 2));
    _st_variant value;
    std::uint16_t format = 0;
    Utils::ParseValue(value, line, format, kVbaDateOffset);
    return value;
}

} // namespace vba_files_detail

// ---- File objects ----

CFile::~CFile() { Close(); }

int CFile::Open(const std::string& path, const char* mode)
{
    // The old stream goes first, so after a failed open the slot is closed rather than still on
    // its former file.
    Close();
    // Non-blocking, so a pipe or device never hangs the open; only regular
    // files are files here.
    const int descriptor = ::open(path.c_str(), vba_files_detail::FlagsOf(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0)
        return errno;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat itself failed, info is still zeroed and the result is EINVAL.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(descriptor);
        return error;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor and fclose releases it; only when fdopen fails must
    // it be closed by hand.
    m_stream = ::fdopen(descriptor, mode);
    m_path = path;
    m_reading = std::strcmp(mode, "r") == 0;
    if (!m_stream) {
        // Saved first, as close may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        return error;
    }
    return 0;
}

void CFile::Close()
{
    // Closing twice is harmless because the pointer is cleared. The path is kept.
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
}

bool CFile::AtEnd() const
{
    if (!m_stream || std::feof(m_stream) || std::ferror(m_stream))
        return true;
    // Only "r" streams are probed: a read on a write-only stream fails and sets the error flag,
    // which the test above would then take for the end.
    if (!m_reading)
        return false;
    // A file read to its last byte is at its end before the next read.
    const int next = std::getc(m_stream);
    if (next == EOF)
        return true;
    // The byte goes back so that the next ReadLine still gets it.
    std::ungetc(next, m_stream);
    return false;
}

bool CFile::ReadLine(std::u16string& line)
{
    line.clear();
    if (!m_stream)
        return false;
    std::string bytes;
    // Tells a blank line from the end of the file: a lone LF gives an empty line and true, no byte
    // at all gives false. A last line without LF also counts as read.
    bool any = false;
    // Past the string bound the line is read on but not kept: one byte more
    // than the bound tells the caller it was too long.
    const std::size_t keep = std::min<std::size_t>(CEngine::Instance().maxStringLength, bytes.max_size() - 1) + 1;
    for (int c = std::getc(m_stream); c != EOF; c = std::getc(m_stream)) {
        any = true;
        if (c == '\n')
            break;
        // A CR is dropped wherever it stands and does not end the line. With a bound of 10, keep
        // is 11, so a line of 20 bytes leaves 11 and is still read to its LF.
        if (c != '\r' && bytes.size() < keep)
            bytes += static_cast<char>(c);
    }
    line = Utils::AnsiToWide(bytes);
    return any;
}

int CFile::Write(std::string_view bytes)
{
    // A slot without a stream, or nothing to write, reports success.
    if (!m_stream || bytes.empty())
        return 0;
    // Written through at once, so a write the disk refuses (full, past the
    // file-size limit) fails the statement that made it, where the macro can
    // trap it, and is never dropped unseen when the stream closes.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) == bytes.size() && std::fflush(m_stream) == 0)
        return 0;
    // errno was zeroed before the write, so a failure that sets none is reported as EIO instead of
    // 0, which would mean success.
    const int error = errno != 0 ? errno : EIO;
    // Otherwise the error flag would stay set and AtEnd would report the end from then on.
    std::clearerr(m_stream);
    return error;
}

// ---- Paths and failures ----

FileFailure OpenFailure(int error, const std::u16string& path, bool folderMissing)
{
    const std::u16string cannot = u"File '" + path + u"' can't be opened.";
    // Errors not listed, among them the ENAMETOOLONG of RunOpen and the EISDIR and EINVAL of
    // CFile::Open, end in the general 75.
    switch (error) {
    case ENOENT:
        if (folderMissing)
            return {u"Path '" + path + u"' not found", 76};
        return {u"File '" + path + u"' not found", 53};
    case ENOTDIR: return {u"Path '" + path + u"' not found", 76};
    case EMFILE:
    case ENFILE: return {cannot + u" Too many opened files.", 67};
    case EACCES:
    case EPERM: return {cannot + u" Access denied.", 70};
    case ENOMEM: return {cannot + u" Out of memory.", 7};
    case ENOSPC: return {cannot + u" Disk full.", 61};
    default: return {cannot, 75};
    }
}

std::u16string CompletePath(const std::u16string& path)
{
    if (path.empty() || !Utils::IsRelativePath(path))
        return path;
    // A folder ChDir chose comes first, then the active book's folder.
    const std::u16string& current = CEngine::Instance().currentFolder;
    // The added slash marks the base as a folder; the call at the end passes a file's path
    // instead.
    if (!current.empty())
        return Utils::MakeAbsolutePath(current + u"/", path);
    Spreadsheet::Application* application = Spreadsheet::Application::Existing();
    Spreadsheet::Book* book = application ? application->ActiveBook() : nullptr;
    // With no active book, or one without a path, the name stays relative and the system resolves
    // it against the process's working directory.
    if (!book || book->FullPath().empty())
        return path;
    return Utils::MakeAbsolutePath(book->FullPath(), path);
}

std::string SystemPath(const std::u16string& path) { return Utils::SystemPath(path); }

std::u16string SystemMessage(int error) { return Utils::DecodeUtf8(std::strerror(error)); }

bool CheckFileNumber(double number)
{
    if (number >= MinFileNumber && number <= MaxFileNumber)
        return true;
    CEngine::Instance().RaiseError(u"Bad file name or number", nullptr, 52);
    return false;
}

// ---- Statements ----

void RunFileStatement(const Nodes::CFile& statement)
{
    using namespace vba_files_detail;
    // Open goes first because it resolves its file number itself, after evaluating path and mode.
    if (const auto* open = NodeAs<Nodes::COpen>(&statement))
        return RunOpen(*open);
    const std::int64_t number = FileNumberOf(statement);
    if (number < 0)
        return;
    CEngine& engine = CEngine::Instance();
    if (NodeAs<Nodes::CClose>(&statement))
        return engine.CloseFile(static_cast<std::uint32_t>(number));
    const auto* operand = NodeAs<Nodes::CFileOperand>(&statement);
    if (!operand)
        return;
    CFile& file = engine.GetFile(static_cast<std::uint32_t>(number));
    if (NodeAs<Nodes::CPrint>(&statement) || NodeAs<Nodes::CWrite>(&statement)) {
        _st_variant value;
        if (operand->operand)
            value = Interpreter::EvaluatePlain(*operand->operand);
        // A null value stands for a statement without an operand, which writes an empty line.
        const int error =
            WriteRecord(file, operand->operand ? &value : nullptr, NodeAs<Nodes::CWrite>(&statement) != nullptr);
        if (error != 0) {
            const std::u16string cannot = u"File '" + Utils::DecodeUtf8(file.Path()) + u"' can't be written.";
            // A used-up quota and the file-size limit are reported as a full disk too.
            if (error == ENOSPC || error == EDQUOT || error == EFBIG)
                Raise(cannot + u" Disk full.", &statement, 61);
            else
                Raise(cannot, &statement, 75);
        }
        return;
    }
    // Returns before reading, so a statement without a target uses up no line.
    if (!operand->operand)
        return;
    std::u16string line;
    file.ReadLine(line);
    // A line past the string bound leaves the target unchanged, though the line has been consumed.
    if (!FitsStringSpace(line.size(), &statement))
        return;
    _st_variant value;
    // At the end of the file, as for a blank line, the target gets Empty. A line "hi" in quotes
    // gives hi with Input # and keeps its quotes with Line Input #.
    if (!line.empty())
        value = NodeAs<Nodes::CInput>(&statement) ? TypedValue(line) : _st_variant(std::u16string_view(line));
    Interpreter::StoreInto(*operand->operand, value, statement);
}

} // namespace VBE
