/*
 * Opens a document embedded in a sheet by writing its bytes to a temporary file and following a
 * link to that file. The first successful Open leaves the path in m_path, and later calls follow
 * that path again instead of writing a second file. The file is kept until the destructor runs.
 */
#include "app/OleObject.h"

#include "foundation/Utf.h"
#include "model/Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace WinLib {

namespace {

bool IsCompoundDocument(const std::vector<std::uint8_t>& bytes)
{
    static constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The size test comes first because std::equal reads eight bytes without checking the end of
    // the vector.
    return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

// The last part of a name that may carry folders of either kind; "" for
// names that are no file ("", ".", "..").
std::string BaseFileName(const std::u16string& name)
{
    // Both kinds of slash count: a/b\c.txt gives c.txt, and a name ending in a slash gives an
    // empty string, which Open refuses.
    const std::size_t slash = name.find_last_of(u"/\\");
    std::string base = Utils::ToUtf8(slash == std::u16string::npos ? name : name.substr(slash + 1));
    if (base == "." || base == "..")
        return {};
    return base;
}

bool WritePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Readable and writable by the user only, never executable.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // The result of close counts too, since some file systems report a failed write only there.
    return ::close(fd) == 0 && written == bytes.size();
}

} // namespace

COleObject::~COleObject()
{
    // The file goes first, since rmdir removes only an empty folder.
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
}

void COleObject::Open()
{
    Spreadsheet::Application& application = Spreadsheet::Application::Instance();
    const std::string name = BaseFileName(FileName());
    if (Data().empty() || name.empty()) {
        application.MsgBox(u"Unable to open OLE Object: File is empty.", 0);
        return;
    }
    if (!m_path.empty()) {
        application.FollowHyperlink(Utils::DecodeUtf8(m_path));
        return;
    }
    if (IsCompoundDocument(Data())) {
        application.MsgBox(u"Unable to open OLE Object: no program on this system can open it.", 0);
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so the pattern must be a writable string. With TMPDIR
    // unset or empty the folder is made under /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindle-ole-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    m_folder = pattern;
    const std::string path = m_folder + "/" + name;
    if (!WritePrivateFile(path, Data())) {
        application.MsgBox(u"Unable write to '" + Utils::DecodeUtf8(path) + u"'.", 0);
        ::unlink(path.c_str());
        return;
    }
    // Set only after a complete write, so a partly written file is never followed later.
    m_path = path;
    application.FollowHyperlink(Utils::DecodeUtf8(m_path));
}

} // namespace WinLib
