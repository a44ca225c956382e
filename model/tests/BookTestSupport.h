#pragma once
// An application that answers the message box from a script and a book whose
// save and data export are recorded, for the book and application tests.

#include "foundation/EventReceiver.h"
#include "model/Application.h"
#include "model/Book.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Spreadsheet::Testing {

class ScriptedApplication : public Application {
public:
    int ShowMsgBox(const std::u16string& prompt, int flags, const std::u16string& title) override
    {
        prompts.push_back(prompt);
        lastFlags = flags;
        lastTitle = title;
        return answer;
    }
    int answer = AnswerNo;
    std::vector<std::u16string> prompts;
    int lastFlags = 0;
    std::u16string lastTitle = u"unset";
};

class RecordingBook : public Book {
public:
    bool Save() override
    {
        ++saves;
        return saveWorks;
    }
    bool Export(const std::u16string& path) override
    {
        exportPaths.push_back(path);
        return true;
    }
    bool saveWorks = true;
    int saves = 0;
    std::vector<std::u16string> exportPaths;
};

class EventLog : public EventService::CReceiver {
public:
    void OnEventFired(const EventService::CEvent& event) override { ids.push_back(event.GetId()); }
    int Count(EventService::EventId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<EventService::EventId> ids;
};

// Registers a fresh scripted application for each test and drops it after.
class ApplicationFixture {
public:
    ApplicationFixture() : app(new ScriptedApplication)
    {
        Application::SetInstance(app);
        app->Release(); // the registration holds it
    }
    ~ApplicationFixture() { Application::SetInstance(nullptr); }

    ScriptedApplication* app;
};

} // namespace Spreadsheet::Testing
