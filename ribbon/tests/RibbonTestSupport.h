/*
 * Gives the ribbon tests their concrete control types, helpers that create them, and a fixture
 * that replaces the global application. The aliases put each ribbon template on top of its form
 * control class, and Make and MakeCaptioned build them already owned. RibbonTest installs a
 * recorder as the application, so a test can trigger an action and then read what would have been
 * run.
 */
#pragma once
// Ribbon controls made as the application's factory makes them, measured
// with the exact fixed text metrics.

#include "ribbon/Controls.h"

#include "controls/ControlVba.h"
#include "model/Application.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ribbon_test {

namespace M = Spreadsheet::Vba::Controls;
using Spreadsheet::SharedPtr;

using Label = Ribbon::CLabel<M::Label>;
using CommandButton = Ribbon::CCommandButton<M::Button>;
using ImageButton = Ribbon::CButton<M::ImageButton>;
using DropImageButton = Ribbon::CDropButton<M::DropImageButton>;
using ComboBox = Ribbon::CComboBox<M::ComboBox>;
using TextBox = Ribbon::CTextBox<M::TextBox>;
using Separator = Ribbon::CSeparator<M::Frame>;
using GroupRow = Ribbon::CGroupRow<M::Frame>;
using GroupColumn = Ribbon::CGroupColumn<M::Frame>;
using Tab = Ribbon::CTab<M::UserForm>;

template <class T>
SharedPtr<T> Make()
{
    return SharedPtr<T>::Adopt(new T);
}

template <class T>
SharedPtr<T> MakeCaptioned(const std::u16string& caption)
{
    auto control = Make<T>();
    control->SetCaption(caption);
    return control;
}

// Records every procedure the application is asked to run.
class CRunRecorder : public Spreadsheet::Application {
public:
    // Nothing is executed. The three vectors grow together, so the same index in each describes
    // one call.
    void Run(const std::u16string& procedure, const std::vector<_st_variant>& arguments, bool restore) override
    {
        runs.push_back(procedure);
        argumentCounts.push_back(arguments.size());
        restored.push_back(restore);
    }
    std::vector<std::u16string> runs;
    std::vector<std::size_t> argumentCounts;
    std::vector<bool> restored;
};

// Exact metrics and a recording application for the test's duration.
class RibbonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::UseFixedTextMetrics(true);
        app = SharedPtr<CRunRecorder>::Adopt(new CRunRecorder);
        // Only a raw pointer is passed on, so app has to keep the recorder alive for as long as it
        // is installed.
        Spreadsheet::Application::SetInstance(app.Get());
    }
    // The global pointer is cleared while app still owns the recorder.
    void TearDown() override
    {
        Spreadsheet::Application::SetInstance(nullptr);
        Platform::UseFixedTextMetrics(false);
    }

    static CSize Caption(Spreadsheet::Vba::ControlData& control) { return VirtualControls::MeasureCaption(&control); }

    SharedPtr<CRunRecorder> app;
};

} // namespace ribbon_test
