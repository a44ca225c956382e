// The application's factory and the window manager.
#include "AppTestSupport.h"

#include "proxies/ControlProxyFactory.h"
#include "app/Factory.h"
#include "app/HostedWindow.h"
#include "app/Window.h"
#include "app/WindowManager.h"

#include "foundation/Assert.h"
#include "foundation/Units.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Sheets.h"
#include "model/Windows.h"
#include "model/MenuControl.h"
#include "model/Shape.h"
#include "model/TableFilterButton.h"
#include "vba/VbObject.h"
#include "model/vba/BarControls.h"
#include "print/PreviewControl.h"
#include "platform/DisplayInfo.h"
#include "platform/HeadlessWindow.h"

#include <functional>

namespace AppTest {
namespace {

// The factory signals an unsupported kind with an empty result, not an exception, so callers have
// to test what they get. Kinds 1, 3 and 5 give a control, while 2, 4 and 6 give none.
TEST(AppFactory, MenuControlsAreCommandsPopupsAndSeparatorsOnly)
{
    auto factory = Spreadsheet::SharedPtr<Quillan::CFactory>::Adopt(new Quillan::CFactory);
    for (std::int32_t kind : {1, 3, 5})
        EXPECT_TRUE(factory->CreateMenuControl(kind)) << kind;
    for (std::int32_t kind : {2, 4, 6})
        EXPECT_FALSE(factory->CreateMenuControl(kind)) << kind;
}

TEST(AppFactory, ShapesComeFromTheModelExceptTheFilterButton)
{
    auto factory = Spreadsheet::SharedPtr<Quillan::CFactory>::Adopt(new Quillan::CFactory);
    auto group = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(factory->CreateShape(16));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Kind(), 16);
    // The number asked for and the number reported differ: 4098 goes in and Kind gives 4097. Code
    // that recognises this button by its kind has to compare with 4097, whereas the group shape
    // above reports the same 16 it was created with.
    auto filter = Spreadsheet::SharedPtr<Spreadsheet::Shapes::Shape>::Adopt(factory->CreateShape(4098));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Kind(), 4097);
    EXPECT_EQ(filter->BorderStyle(), 1);
    auto* button = dynamic_cast<Spreadsheet::Tables::FilterButton*>(filter.Get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->value1, 0xFFFFFFFFu);
    // Form controls follow their linked cells and stay reachable from VBA.
    namespace S = Spreadsheet::Shapes;
    using SpreadsheetControls::CControlSource;
    using SpreadsheetControls::CRowSource;
    struct Case {
        std::int32_t kind;
        bool linked; // follows a ControlSource cell
        bool rows;   // fills from a RowSource range
        bool vba;    // carries its VBA object
    };
    // The rows pin the layers each kind carries. Kinds 17 and 4 have all three, kind 6 has both
    // cell links but no VBA object, and the others follow one cell without filling from a range. A
    // change to the factory's layering for a kind needs its row changed too.
    for (const Case& c : {Case{3, true, false, true}, Case{19, true, false, true}, Case{20, true, false, true},
                          Case{21, true, false, true}, Case{17, true, true, true}, Case{4, true, true, true},
                          Case{22, true, false, true}, Case{6, true, true, false}}) {
        SCOPED_TRACE(c.kind);
        auto shape = Spreadsheet::SharedPtr<S::Shape>::Adopt(factory->CreateShape(c.kind));
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->Kind(), c.kind);
        // Each cast spells out one full stack of layers, because CControlSource over a plain list
        // and CControlSource over CRowSource are unrelated types to dynamic_cast. A shape with its
        // layers swapped would therefore match none of them and count as not linked.
        const bool linked = dynamic_cast<CControlSource<S::Checkbox>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<S::RadioButton>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<S::Scroll>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<S::Spin>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<CRowSource<S::ListControl>>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<CRowSource<S::ComboBox>>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<CRowSource<S::DataSelection>>*>(shape.Get()) ||
                            dynamic_cast<CControlSource<SpreadsheetControls::CTextLink<S::Text>>*>(shape.Get());
        EXPECT_EQ(linked, c.linked);
        // These casts name only the inner layer. They still succeed on a shape that has
        // CControlSource on top, since CRowSource is then one of its base classes, so kinds 17, 4
        // and 6 pass both this check and the one above.
        const bool rows = dynamic_cast<CRowSource<S::ListControl>*>(shape.Get()) ||
                          dynamic_cast<CRowSource<S::ComboBox>*>(shape.Get()) ||
                          dynamic_cast<CRowSource<S::DataSelection>*>(shape.Get());
        EXPECT_EQ(rows, c.rows);
        // The VBA object is looked up by type id through the shape's own Cast, and the comparison
        // with null turns the answer into a yes or no for the table.
        EXPECT_EQ(shape->Cast(Spreadsheet::Cast::TypeIdOf<VBE::CVbObject>()) != nullptr, c.vba);
    }
}

TEST(AppControlProxies, APrintPreviewModelIsShownByThePreviewControl)
{
    Quillan::ControlProxy::CFactory proxies;
    auto model = Spreadsheet::MakeShared<Spreadsheet::Vba::Controls::PrintPreview>();
    // The unique_ptr owns the control that the factory returns, while the model stays owned by its
    // own shared pointer, declared earlier and so destroyed later.
    std::unique_ptr<VirtualControls::CControl> view(proxies.Control(model.Get()));
    auto* preview = Spreadsheet::Cast::To<PrintLib::CPreviewControl>(view.get());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PreviewModel(), model.Get());
    // This has to stop the test on failure, because back() on an empty list in the next check is
    // undefined behaviour. The print-to-file entry is expected in last place, after whatever real
    // printers there are.
    ASSERT_FALSE(preview->Job().Printers().empty());
    EXPECT_EQ(preview->Job().Printers().back().name, PrintLib::kPrintToFile);
}

using AppWindows = CStartedProgram;

TEST_F(AppWindows, TheFirstWindowMakesTheMainFrameAndASecondOneItsOwn)
{
    ASSERT_TRUE(Start(MakeArchive({{"book.xml", kBookXml}})));
    Spreadsheet::Book* book = Spreadsheet::Application::Instance().GetBooks().Item(0).Get();
    Quillan::CFrame* main = Quillan::CFrames::Main();
    ASSERT_NE(main, nullptr);
    // The book already has one window once the program has started, and that window is the one
    // attached to the main frame.
    ASSERT_EQ(book->GetWindows().Count(), 1u);
    EXPECT_EQ(main->AttachedWindow(), book->GetWindows().Item(0));

    // The returned pointer is kept for the rest of the test so that the raw window pointer taken
    // from it stays valid.
    const auto second = Spreadsheet::Application::Instance().GetFactory().CreateWindow(*book);
    auto* window = dynamic_cast<Quillan::CWindow*>(second.Get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Quillan::CFrames::Count(), 2u);
    // The second window gets a frame of its own, and making it must not change which frame counts
    // as the main one. It also starts hidden, so showing it is a separate step.
    EXPECT_NE(window->Frame(), main);
    EXPECT_EQ(window->Frame()->AttachedWindow(), window);
    EXPECT_EQ(Quillan::CFrames::Main(), main);
    EXPECT_FALSE(window->Visible());
}

// SetSample is deliberately not called here. The manager makes its host windows from a sample, so
// without one it has to raise an assertion with this exact message rather than return an empty
// window.
TEST(WindowManager, AllocatingWithoutASampleFails)
{
    WinMgrLib::CAppWndManager manager;
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);
    auto window = Spreadsheet::SharedPtr<Spreadsheet::Window>::Adopt(new Spreadsheet::Window(book.Get()));
    try {
        manager.AllocWindow(*window);
        FAIL() << "no failure";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), u"AllocWindowImpl: Sample object is missing");
    }
}

class CFixedScreen : public Platform::IDisplayInfo {
public:
    Platform::ScreenDpi Dpi() const override { return {}; }
    Platform::IntRect WorkArea() const override { return {0, 0, 1000, 800}; }
};

// With a work area of 1000 by 800 pixels, three quarters is 750 by 600, which leaves margins of
// (1000 - 750) / 2 = 125 and (800 - 600) / 2 = 100. Vertical values grow upwards in model units,
// so top is negated to get a pixel offset and the height is top minus bottom.
TEST(WindowManager, WorkAreaRectIsCentredOnTheWorkArea)
{
    const CFixedScreen screen;
    Platform::SetDisplay(&screen);
    const CRect rect = WinMgrLib::WorkAreaRect(0.75, 0.75);
    // The display is shared by the whole process and points at a local object, so it is reset
    // before that object goes out of scope. The centring check further down then works with the
    // default width of 1280 pixels.
    Platform::SetDisplay(nullptr);
    EXPECT_EQ(Utils::HiEnglishToPixelsX(rect.left), 125);
    EXPECT_EQ(Utils::HiEnglishToPixelsY(-rect.top), 100);
    EXPECT_EQ(Utils::HiEnglishToPixelsX(rect.right - rect.left), 750);
    EXPECT_EQ(Utils::HiEnglishToPixelsY(rect.top - rect.bottom), 600);

    const CRect centred = WinMgrLib::CenterOnWorkArea({0, 0, 2000, -1000});
    // Centring moves the rectangle but keeps its size, here 2000 by 1000 model units.
    EXPECT_EQ(centred.right - centred.left, 2000);
    EXPECT_EQ(centred.top - centred.bottom, 1000);
    EXPECT_EQ(centred.left, (Utils::PixelsToHiEnglishX(1280) - 2000) / 2);
}

// A host window as the window manager clones it: a system window that also
// shows one workbook window.
class CSampleBookHost : public Platform::HeadlessWindow, public WinMgrLib::IBookWndHost {
public:
    // The clock is kept by reference so that Clone can pass the same one on, which means it must
    // outlive the host and its clones.
    explicit CSampleBookHost(Platform::VirtualClock& clock) : HeadlessWindow(clock, {400, 300}), m_clock(clock) {}

    std::shared_ptr<WinMgrLib::IBookWndHost> Clone() const override
    {
        // A clone shares only the clock. It starts hidden and without a model window, whatever the
        // state of the host it was made from.
        return std::make_shared<CSampleBookHost>(m_clock);
    }
    bool IsFrame() const override { return true; }
    void SetModelWindow(Spreadsheet::Window* window) override { m_model = window; }
    Spreadsheet::Window* ModelWindow() const override { return m_model; }
    void ShowHost(bool show) override { shown = show; }

    bool shown = false;

private:
    Platform::VirtualClock& m_clock;
    Spreadsheet::Window* m_model = nullptr;
};

// Runs the call and accepts only an assertion whose message matches exactly. A call that returns
// normally is recorded as a failure, but the calling test goes on.
void ExpectHostRefused(const std::function<void()>& call, const char16_t* message)
{
    try {
        call();
        ADD_FAILURE() << "no failure";
    } catch (const CAssertException& failure) {
        EXPECT_EQ(failure.Message(), message);
    }
}

TEST(HostedWindow, TheManagersHostIsSetOnceAndMustCarryTheBookInterface)
{
    Platform::VirtualClock clock;
    auto manager = std::make_shared<WinMgrLib::CAppWndManager>();
    // The sample has to be in place before a window is created, and the manager has to be
    // installed as the instance so that CreateHostedWindow can reach it.
    manager->SetSample(std::make_shared<CSampleBookHost>(clock));
    WinMgrLib::CAppWndManager::SetInstance(manager);
    auto book = Spreadsheet::SharedPtr<Spreadsheet::Book>::Adopt(new Spreadsheet::Book);

    const auto made = WinLib::CreateHostedWindow(*book);
    // The shared instance is cleared straight away so that no later test sees it. The local
    // pointer keeps the manager, and with it the host, alive for the checks below.
    WinMgrLib::CAppWndManager::SetInstance(nullptr);
    using Hosted = WinLib::CWindow<VBE::CWindow<Spreadsheet::Window>>;
    auto* window = dynamic_cast<Hosted*>(made.Get());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Visible());
    ASSERT_NE(window->BookWndHost(), nullptr);
    EXPECT_EQ(window->BookWndHost(), manager->MainWindow());
    EXPECT_EQ(window->BookWndHost()->ModelWindow(), window);
    // This casts sideways from the book interface to the system window. It works because the host
    // class derives from both, and it shows that the two accessors describe one object.
    EXPECT_EQ(dynamic_cast<Platform::Window*>(window->BookWndHost()), window->HostWindow());
    // The VBA layer stays reachable under the host layer.
    EXPECT_NE(Spreadsheet::Cast::To<VBE::CVbObject>(made.Get()), nullptr);

    // This host is declared before the windows that take it in the loop, so it outlives them.
    CSampleBookHost other(clock);
    ExpectHostRefused([&] { window->SetWindow(&other); }, u"SetWindow: this call can be made only once");
    // The refused second call must leave the first host in place.
    EXPECT_EQ(window->HostWindow(), dynamic_cast<Platform::Window*>(manager->MainWindow()));

    Platform::HeadlessWindow plain(clock, {10, 10});
    // A null host and a real window without the book interface are refused with the same message.
    // The casts give both list entries the one pointer type that the loop needs.
    for (Platform::Window* host : {static_cast<Platform::Window*>(nullptr), static_cast<Platform::Window*>(&plain)}) {
        auto fresh = Spreadsheet::SharedPtr<Hosted>::Adopt(new Hosted(book.Get()));
        ExpectHostRefused([&] { fresh->SetWindow(host); }, u"SetWindow: invalid window");
        EXPECT_EQ(fresh->BookWndHost(), nullptr);
        // A refused host leaves the window free to take a proper one.
        fresh->SetWindow(&other);
        EXPECT_EQ(fresh->BookWndHost(), &other);
    }
}

} // namespace
} // namespace AppTest
