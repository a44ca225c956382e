#pragma once
// A started program over a program file the test writes, with message boxes
// answered by a script that records them.

#include "app/Frame.h"
#include "app/StartUp.h"
#include "platform/MessageDialog.h"

#include "PackedTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace AppTest {

// The text as XML character data or an attribute value (macro code put in a
// book document).
inline std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

// A workbook document: two worksheets, one name.
inline const char* const kBookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Book docID=\"app-test-0001\" serial=\"5A\">"
    "<Contents><Sheets><Datasheet id=\"1\" name=\"Sheet1\" /><Datasheet id=\"2\" name=\"Data\" /></Sheets></Contents>"
    "<Names><Name i=\"0\" n=\"TaxRate\">0.2</Name></Names>"
    "<Sheets><Datasheet id=\"1\" name=\"Sheet1\" visibility=\"521061C061D563\" />"
    "<Datasheet id=\"2\" name=\"Data\" visibility=\"2380708062D011\" /></Sheets>"
    "</Book>";

class CStartedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::SetMessageScript([this](const Platform::MessageRequest& request) {
            messages.push_back(request.text);
            titles.push_back(request.title);
            return 1;
        });
    }
    void TearDown() override
    {
        if (!stopped)
            app.ExitInstance();
        Platform::SetMessageScript({});
        for (const std::string& path : m_files)
            std::remove(path.c_str());
    }

    std::string WriteProgram(const Bytes& bytes)
    {
        char name[] = "/tmp/brindle-app-test-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        m_files.push_back(name);
        return name;
    }

    // Starts the program on a program file carrying the archive.
    bool Start(const Bytes& archive)
    {
        return StartOn(AddResources(MinimalElf(), WithTrailer(archive)).bytes);
    }
    bool StartOn(const Bytes& programFile)
    {
        programPath = WriteProgram(programFile);
        app.SetProgramPath(programPath);
        return app.InitInstance();
    }
    void Stop()
    {
        app.ExitInstance();
        stopped = true;
    }
    int Count(const std::u16string& message) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m == message;
        return n;
    }

    Quillan::CQuillanApp app;
    std::string programPath;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> titles;
    bool stopped = false;

private:
    std::vector<std::string> m_files;
};

} // namespace AppTest
