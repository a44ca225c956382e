#pragma once
// Following an outside address. Web and mail addresses (http, https, mailto)
// go to the desktop's default handler; a local document is opened only after
// the user agrees; everything else, and every program a workbook names, is
// refused.

#include <string>

namespace Spreadsheet {

// Starts the desktop's default handler; never through a shell.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // An http, https or mailto URI.
    virtual bool OpenUri(const std::string& uri) = 0;
    // An absolute path of a local document.
    virtual bool OpenFile(const std::string& path) = 0;
};

// Asks the user whether to open a local document the workbook links to.
class LinkQuestion {
public:
    virtual ~LinkQuestion() = default;
    virtual bool AllowOpenFile(const std::u16string& path) = 0;
};

// The desktop's opener of the platform layer.
class DesktopLinkOpener : public LinkOpener {
public:
    bool OpenUri(const std::string& uri) override;
    bool OpenFile(const std::string& path) override;
};

enum class LinkOutcome {
    Opened,
    Declined, // the user said no
    Refused,  // not an address we open
    Failed,   // the handler could not be started
};

// baseFolder, absolute and ending in '/', resolves relative document paths;
// without one they are refused.
LinkOutcome LaunchAddress(const std::u16string& address, LinkOpener& opener, LinkQuestion& question,
                          const std::u16string& baseFolder = {});

} // namespace Spreadsheet
