/*
 * Decides whether an outside address is opened as a URI, opened as a file or refused.
 * LaunchAddress trims the text and branches on its scheme; file URIs and plain paths both end in
 * OpenDocument, which checks the path and asks the user before it calls the opener. FileUriPath
 * reports a malformed URI as an empty path, which OpenDocument refuses.
 */
#include "model/HyperlinkLauncher.h"

#include "foundation/CharCase.h"
#include "foundation/Utf.h"
#include "platform/DesktopOpener.h"

#include <algorithm>
#include <array>

namespace Spreadsheet {

bool DesktopLinkOpener::OpenUri(const std::string& uri)
{
    return Platform::OpenUriWithDesktop(uri);
}

bool DesktopLinkOpener::OpenFile(const std::string& path)
{
    return Platform::OpenFileWithDesktop(path);
}

namespace {

std::u16string Trimmed(const std::u16string& text)
{
    const auto first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string::npos)
        return {};
    // A non-blank character exists here, so the backward search always finds one: " ab " has first
    // 1 and last 2, giving length 2.
    return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

// The lower-case scheme before ':', or empty when the text has none. One
// letter before ':' is a drive, not a scheme.
std::u16string SchemeOf(const std::u16string& address)
{
    const auto colon = address.find(u':');
    if (colon == std::u16string::npos || colon < 2)
        return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char16_t c = address[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // Digits and signs count only after the first character, so "1a:b" has no scheme and goes
        // on as a plain path.
        const bool other = i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.');
        if (!letter && !other)
            return {};
    }
    return Utils::ToLower(std::u16string_view(address).substr(0, colon));
}

bool HasControlCharacters(const std::u16string& text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The path of a file URI with its escapes decoded; empty when malformed or
// naming another host.
std::string FileUriPath(const std::u16string& address)
{
    // The scheme was matched in lower case, so this also cuts "FILE:", which has the same five
    // characters.
    std::u16string rest = address.substr(5); // after "file:"
    if (rest.starts_with(u"//")) {
        rest = rest.substr(2);
        if (rest.starts_with(u"localhost/"))
            rest = rest.substr(9);
        else if (!rest.starts_with(u"/"))
            return {};
    }
    std::string path;
    // Escapes stand for bytes, not characters, so decoding works on UTF-8: "%C3%A9" becomes the
    // two bytes of one accented letter.
    const std::string utf8 = Utils::ToUtf8(rest);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            path += utf8[i];
            continue;
        }
        // An escape needs two more characters; a text ending in "%4" is malformed.
        if (i + 2 >= utf8.size())
            return {};
        const int high = HexValue(static_cast<char16_t>(static_cast<unsigned char>(utf8[i + 1])));
        const int low = HexValue(static_cast<char16_t>(static_cast<unsigned char>(utf8[i + 2])));
        // "%00" is refused along with bad digits, since a zero byte would end the path early
        // wherever it is read as a C string.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return {};
        // "%41" gives 4 * 16 + 1 = 65, the letter A.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// Kinds of files that a desktop handler would run rather than show.
bool NamesProgram(const std::string& path)
{
    static const std::array<const char*, 24> Extensions = {
        ".desktop", ".sh", ".bash", ".csh", ".zsh", ".run", ".bin", ".appimage", ".exe", ".com", ".bat", ".cmd",
        ".msi", ".scr", ".pif", ".vbs", ".vbe", ".js", ".jse", ".wsf", ".jar", ".py", ".pl", ".lnk"};
    std::string lower(path);
    // Changes ASCII letters only, so the bytes of other UTF-8 characters stay as they are whatever
    // the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    const auto slash = lower.find_last_of('/');
    // Only the last path component counts: "/a.sh/notes.txt" does not match, while
    // "/docs/report.pdf.exe" does.
    const std::string name = slash == std::string::npos ? lower : lower.substr(slash + 1);
    return std::any_of(Extensions.begin(), Extensions.end(),
                       [&name](const char* extension) { return name.ends_with(extension); });
}

LinkOutcome OpenDocument(const std::string& path, LinkOpener& opener, LinkQuestion& question)
{
    // Tests the path after decoding, so "%2Esh" in a file URI is matched as ".sh". The empty test
    // must come first because path[0] is read next.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos || NamesProgram(path))
        return LinkOutcome::Refused;
    // The question comes after the checks, so the user is not asked about a path that would be
    // refused anyway.
    if (!question.AllowOpenFile(Utils::DecodeUtf8(path)))
        return LinkOutcome::Declined;
    return opener.OpenFile(path) ? LinkOutcome::Opened : LinkOutcome::Failed;
}

} // namespace

LinkOutcome LaunchAddress(const std::u16string& rawAddress, LinkOpener& opener, LinkQuestion& question,
                          const std::u16string& baseFolder)
{
    const std::u16string address = Trimmed(rawAddress);
    // Trimming came first, so a line break at the end is dropped while one inside the address
    // refuses it.
    if (address.empty() || HasControlCharacters(address))
        return LinkOutcome::Refused;
    const std::u16string scheme = SchemeOf(address);
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return opener.OpenUri(Utils::ToUtf8(address)) ? LinkOutcome::Opened : LinkOutcome::Failed;
    if (scheme == u"file")
        return OpenDocument(FileUriPath(address), opener, question);
    // Any other scheme, such as "ftp", stops here; what follows handles text without one.
    if (!scheme.empty())
        return LinkOutcome::Refused;
    // A plain path: absolute, or relative to the book's folder. Drive letters
    // and network paths of other systems have no meaning here.
    if (address.find(u'\\') != std::u16string::npos || (address.size() > 1 && address[1] == u':'))
        return LinkOutcome::Refused;
    if (address[0] == u'/')
        return OpenDocument(Utils::ToUtf8(address), opener, question);
    // The two strings are simply joined, so the closing slash matters: "/docs/" and "a.pdf" give
    // "/docs/a.pdf", but "/docs" would give "/docsa.pdf".
    if (baseFolder.empty() || baseFolder[0] != u'/' || baseFolder.back() != u'/')
        return LinkOutcome::Refused;
    return OpenDocument(Utils::ToUtf8(baseFolder + address), opener, question);
}

} // namespace Spreadsheet
