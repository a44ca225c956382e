/*
 * Runs the program's windows on GTK: it creates them, turns toolkit signals into WindowHandler
 * calls and drives the event loop. RealWindowsAvailable opens the display once and installs the
 * input and display providers; window creation goes through it first. Each GtkPort enters itself
 * in a shared set, by which owners, focus changes and monitors are matched to windows. Signals
 * reach static callbacks that get the port back as user data and call its handler under an
 * exception guard. Destroying the toolkit window clears the port's pointers and drops its timers,
 * so the port can outlive its window.
 */
#include "platform/RealWindow.h"
#include "platform/WindowIcon.h"

#include "platform/CanvasImpl.h"
#include "platform/DisplayInfo.h"
#include "platform/FirstPaint.h"
#include "platform/GtkToplevel.h"
#include "platform/IconData.h"
#include "platform/Surfaces.h"
#include "platform/Timeouts.h"
#include "platform/Utf8Text.h"
#include "platform/WindowInput.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Platform {

namespace real_window_detail {

// The one handler told of failures in callbacks; empty until SetCallbackFailureHandler sets it,
// and then Guarded writes to the error output instead.
CallbackFailureHandler& FailureHandler()
{
    static CallbackFailureHandler handler;
    return handler;
}

// Every toolkit callback runs its body through here.
template <class F>
auto Guarded(F&& body) -> decltype(body())
{
    // An exception must not unwind through the toolkit's C code, so it is caught and reported
    // here.
    try {
        return body();
    } catch (const std::exception& failure) {
        if (FailureHandler())
            FailureHandler()(failure.what());
        else
            std::fprintf(stderr, "%s\n", failure.what());
    } catch (...) {
        if (FailureHandler())
            FailureHandler()("unknown failure");
        else
            std::fprintf(stderr, "unknown failure\n");
    }
    // After a failure the caller gets the zero value of the body's type: FALSE for an event
    // callback, which lets the toolkit go on with its own handling of the event.
    return decltype(body())();
}

const char* CursorName(std::uint32_t id)
{
    // Ids without a name here get the plain arrow. The grid's two header arrows, 24002 and 24004,
    // do not come this way: SetCursor draws them itself.
    switch (id) {
    case 0x7F01: return "text";      // I-beam
    case 32649: return "pointer";    // hand
    case 32644: return "ew-resize";  // west-east
    case 32645: return "ns-resize";  // north-south
    case 24003: return "cell";       // the grid's thick cross
    default: return "default";
    }
}

// The icon resource at the sizes it was drawn in; how many sizes it has.
std::size_t SetResourceIcon(GtkWindow* window, int resource)
{
    GList* icons = nullptr;
    for (std::size_t i = 0; i < icon_data::kIconCount; ++i) {
        const icon_data::IconBytes& icon = icon_data::kIcons[i];
        if (icon.resource != resource)
            continue;
        // The stream reads the icon's bytes in place and frees nothing, so the data must outlive
        // it.
        GInputStream* stream = g_memory_input_stream_new_from_data(icon.data, gssize(icon.length), nullptr);
        // An image that does not decode is left out, and the remaining sizes are still used.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr))
            icons = g_list_append(icons, pixbuf);
        g_object_unref(stream);
    }
    const std::size_t count = g_list_length(icons);
    // With no image found the window keeps the icon it has, and the answer 0 tells the caller so.
    if (icons)
        gtk_window_set_icon_list(window, icons);
    // Drops the references made by decoding; the window holds its own.
    g_list_free_full(icons, g_object_unref);
    return count;
}

// The program's icon (resource 128).
void SetProgramIcon(GtkWindow* window) { SetResourceIcon(window, 128); }

// Waits for the first draw of a window that has a handler; OnDraw takes it out and calls it once.
std::function<void()>& FirstPaintHook()
{
    static std::function<void()> hook;
    return hook;
}

// Shared by RunMainLoop, which spins while it is true, and QuitMainLoop, which clears it.
bool& MainLoopRunning()
{
    static bool running = false;
    return running;
}

// The grid's header arrows (24002 down over column headers, 24004 right
// over row headers): a black arrow with a white rim, drawn here so that no
// theme has to carry them.
GdkCursor* ArrowCursor(GdkDisplay* display, std::uint32_t id)
{
    constexpr int kSize = 16;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // The arrow points down; the right arrow is the same turned.
    if (id == 24004) {
        // A quarter turn about the centre (8, 8): the tip at (8, 14), 6 below the centre, comes to
        // (14, 8), 6 to its right. The hot spot chosen further down is that tip.
        cairo_translate(cr, kSize / 2.0, kSize / 2.0);
        cairo_rotate(cr, -G_PI / 2);
        cairo_translate(cr, -kSize / 2.0, -kSize / 2.0);
    }
    const double points[][2] = {{6, 1}, {10, 1}, {10, 8}, {13, 8}, {8, 14}, {3, 8}, {6, 8}};
    cairo_move_to(cr, points[0][0], points[0][1]);
    for (const auto& point : points)
        cairo_line_to(cr, point[0], point[1]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Keeps the path after filling, so that the white rim is stroked along the same outline and
    // over the black.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    const int hotX = id == 24004 ? 14 : 8;
    const int hotY = id == 24004 ? 8 : 14;
    // The caller owns the cursor and must release it.
    GdkCursor* cursor = gdk_cursor_new_from_surface(display, surface, hotX, hotY);
    cairo_surface_destroy(surface);
    return cursor;
}

class GtkPort;
// The program's own top-level windows, for telling which one is active.
std::set<GtkPort*>& Ports()
{
    // Ports enter in their constructor and leave in their destructor, so a pointer here is to a
    // live port, though its toolkit window may be gone already. Pop-ups are in it too.
    static std::set<GtkPort*> ports;
    return ports;
}

// The input state of the event being handled.
class GdkInput : public InputState {
public:
    bool CtrlDown() const override { return (modifiers & GDK_CONTROL_MASK) != 0; }
    bool ShiftDown() const override { return (modifiers & GDK_SHIFT_MASK) != 0; }
    std::uint32_t TickCount() const override
    {
        // Microseconds to milliseconds, cut to 32 bits: the count wraps to 0 after about 49.7
        // days, so intervals must be taken by unsigned subtraction.
        return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
    }
    // The GDK state mask of the event in hand. WithModifiers sets it for the length of a handler
    // call and puts the former value back.
    guint modifiers = 0;
};

GdkInput& Input()
{
    static GdkInput input;
    return input;
}

// One GTK window filled by a single drawing area. The window carries keys, focus, state and
// position, the area carries painting and the pointer, and client coordinates are those of the
// area. Once the toolkit window is destroyed both pointers are null and the methods do nothing or
// answer from the last known values.
class GtkPort final : public RealWindow {
public:
    explicit GtkPort(const RealWindowOptions& options);
    ~GtkPort() override;

    // Window.
    void SetHandler(WindowHandler* handler) override { m_handler = handler; }
    bool HasHandle() const override { return m_window != nullptr; }
    IntSize ClientSize() const override { return m_size; }
    // No rectangle means the whole client area. Nothing is painted here: the toolkit calls OnDraw
    // later with the damage gathered so far.
    void Invalidate(const IntRect* rect, bool) override
    {
        if (!m_area)
            return;
        if (rect)
            gtk_widget_queue_draw_area(m_area, rect->left, rect->top, rect->right - rect->left,
                                       rect->bottom - rect->top);
        else
            gtk_widget_queue_draw(m_area);
    }
    // Nothing to do: the toolkit keeps track of the damage itself and drops it by drawing.
    void Validate() override {}
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override { return m_capture; }
    void SetCursor(std::uint32_t cursorId) override;
    IntPoint CursorPosition() const override;
    void SetTimer(int id, int intervalMs) override;
    void KillTimer(int id) override;
    IntPoint ClientToScreen(IntPoint point) const override;
    IntPoint ScreenToClient(IntPoint point) const override;
    bool HasFocus() const override { return m_window && gtk_window_is_active(GTK_WINDOW(m_window)); }
    // Climbs from owner to owner, so a pop-up opened by another pop-up answers the window at the
    // root of the chain. The owner is a plain pointer and must outlive this port.
    const Window* TopLevel() const override { return m_owner ? m_owner->TopLevel() : this; }
    void PostClose() override;

    // RealWindow.
    void Show() override;
    void RunModal() override;
    void Close() override;
    unsigned long NativeId() const override;
    IntPoint ScreenPosition() const override;
    void Place(IntPoint position, IntSize clientSize) override;
    void Hide() override
    {
        if (m_window)
            gtk_widget_hide(m_window);
    }
    bool IsVisible() const override { return m_window && gtk_widget_get_visible(m_window); }
    void SetTitle(const std::u16string& title) override
    {
        m_title = title;
        if (m_window)
            gtk_window_set_title(GTK_WINDOW(m_window), Platform::ToUtf8(title).c_str());
    }
    std::u16string Title() const override { return m_title; }
    int GetShowState() const override { return m_showState; }
    void SetShowState(int state) override;
    GtkWidget* Widget() const { return m_window; }

private:
    // What a toolkit timer gets as its data. It lives on the heap so that its address holds while
    // the map around it changes.
    struct TimerSlot {
        GtkPort* port;
        int id;
    };

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self);
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, gpointer self);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static void OnAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void OnDestroy(GtkWidget*, gpointer self);
    static gboolean OnHoverDue(gpointer self);
    static gboolean OnTimerDue(gpointer slot);
    static gboolean OnCloseDue(gpointer self);
    static gboolean OnFocusOutSettled(gpointer self);

    // The handler reads this event's keys and clock, whatever provider was
    // installed since the display opened (a headless window's clock, made
    // and dropped beside real windows, would otherwise answer for them).
    void WithModifiers(guint state, const std::function<void()>& call)
    {
        // Undoes the change in its destructor, so it also happens when the handler throws. A
        // nested event loop inside the call may handle other events; each puts back the keys of
        // the event around it.
        struct Restore {
            guint modifiers;
            const InputState* provider;
            ~Restore()
            {
                Input().modifiers = modifiers;
                // A provider that the handler installed itself during the call is left in place.
                if (&Platform::Input() == &Input())
                    SetInput(provider);
            }
        } restore{Input().modifiers, &Platform::Input()};
        Input().modifiers = state;
        SetInput(&Input());
        call();
    }
    void RemoveSources();
    void ArmHover();

    GtkWidget* m_window = nullptr;
    GtkWidget* m_area = nullptr;
    const Window* m_owner;
    WindowHandler* m_handler = nullptr;
    // The client size last asked for or, in a resizable window, last allotted by the toolkit.
    // Painting uses it, not the widget's own size.
    IntSize m_size;
    // Where the window manager last reported the window, starting from the position asked for.
    // OnConfigure compares against it to tell a move from a mere change of size.
    IntPoint m_position;
    // The pointer in client coordinates at its last move, handed to the hover notice and used as
    // the answer when there is no window to ask.
    IntPoint m_mouse;
    ClickSequencer m_clicks;
    HoverTracking m_tracking;
    // Toolkit source ids, with 0 for none pending. Their callbacks hold a raw pointer to this
    // port, so RemoveSources must run before the port goes.
    guint m_hoverSource = 0;
    guint m_closeSource = 0;
    // The loop depth the close was posted at: a loop nested meanwhile (a
    // message box of the callback that posted it) does not carry it out.
    int m_closeDepth = 1;
    guint m_focusSource = 0;
    std::map<int, std::pair<guint, std::unique_ptr<TimerSlot>>> m_timers;
    // Capture as the handler asked for it; the next field tells whether the display granted a real
    // grab, which is then the one to give back.
    bool m_capture = false;
    bool m_seatGrab = false;
    bool m_popup = false;
    // Set while RunModal is running its loop; OnDestroy ends the loop through it.
    GMainLoop* m_modalLoop = nullptr;
    std::u16string m_title;
    // Decides who rules the size: the toolkit's allotment when true, else the size request made by
    // the constructor or Place.
    bool m_resizable = false;
    int m_showState = ShowNormal;
    // The client area as last drawn, kept so that a draw of part of it
    // paints only that part.
    std::optional<ImageSurface> m_frame;
};

GtkPort::GtkPort(const RealWindowOptions& options)
    : m_owner(options.owner), m_size(options.clientSize), m_position(options.position), m_clicks(400, 4)
{
    // The desktop's own double-click time and distance replace the fallback of 400 milliseconds
    // and 4 pixels.
    GtkSettings* settings = gtk_settings_get_default();
    gint doubleTime = 400, distance = 4;
    if (settings)
        g_object_get(settings, "gtk-double-click-time", &doubleTime, "gtk-double-click-distance", &distance, nullptr);
    m_clicks = ClickSequencer(static_cast<std::uint32_t>(doubleTime), distance);

    m_popup = options.kind != RealWindowKind::Normal;
    // A toolkit pop-up is not handled by the window manager: it gets no frame and stays exactly
    // where it is put.
    m_window = gtk_window_new(m_popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), Platform::ToUtf8(options.title).c_str());
    m_title = options.title;
    m_resizable = options.resizable && options.kind == RealWindowKind::Normal;
    gtk_window_set_resizable(GTK_WINDOW(m_window), m_resizable ? TRUE : FALSE);
    // A default size can be shrunk or stretched by the user, while the size request set on the
    // area of other windows pins them.
    if (m_resizable) {
        gtk_window_set_default_size(GTK_WINDOW(m_window), m_size.cx, m_size.cy);
        SetProgramIcon(GTK_WINDOW(m_window));
    }
    if (m_popup) {
        // Popups stay above their owner and leave it the keyboard focus.
        gtk_window_set_type_hint(GTK_WINDOW(m_window), options.kind == RealWindowKind::Tooltip
                                                           ? GDK_WINDOW_TYPE_HINT_TOOLTIP
                                                           : GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
        gtk_window_set_accept_focus(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(m_window), FALSE);
    }
    // A pop-up is tied to the top-level window of its owner, which may be a pop-up itself; an
    // ordinary window is tied to its direct owner. The owner is looked up among the ports, so one
    // that is not a toolkit window is passed over and no tie is made.
    const Window* owner = options.owner ? (m_popup ? options.owner->TopLevel() : options.owner) : nullptr;
    if (owner)
        for (GtkPort* port : Ports())
            if (port == owner && port->m_window)
                gtk_window_set_transient_for(GTK_WINDOW(m_window), GTK_WINDOW(port->m_window));
    m_area = gtk_drawing_area_new();
    if (!m_resizable)
        gtk_widget_set_size_request(m_area, m_size.cx, m_size.cy);
    gtk_widget_set_can_focus(m_area, TRUE);
    // A drawing area receives just the input events asked for here; a callback connected below for
    // a kind missing from this mask would not be called.
    gtk_widget_add_events(m_area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    gtk_container_add(GTK_CONTAINER(m_window), m_area);
    gtk_window_move(GTK_WINDOW(m_window), m_position.x, m_position.y);

    g_signal_connect(m_area, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_area, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(m_area, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(m_area, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_area, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(m_area, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(m_area, "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
    // Keys and focus reach the top-level window first, so they are taken there, whichever widget
    // inside has the toolkit's focus.
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(m_window, "key-release-event", G_CALLBACK(OnKeyRelease), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(OnDestroy), this);
    g_signal_connect(m_area, "size-allocate", G_CALLBACK(OnAllocate), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(OnWindowState), this);
    Ports().insert(this);
}

GtkPort::~GtkPort()
{
    // The destruction below still sends signals; without a handler they reach nobody, which
    // matters because the handler may be half destroyed itself.
    m_handler = nullptr;
    // Runs OnDestroy before it returns, which clears the pointers and sources.
    if (m_window)
        gtk_widget_destroy(m_window);
    // Needed although OnDestroy does the same: a timer can be set after the window has gone.
    RemoveSources();
    Ports().erase(this);
}

void GtkPort::RemoveSources()
{
    for (guint* source : {&m_hoverSource, &m_closeSource, &m_focusSource})
        if (*source) {
            g_source_remove(*source);
            *source = 0;
        }
    // The sources go before the slots they point to are freed by the clear.
    for (auto& [id, timer] : m_timers)
        g_source_remove(timer.first);
    m_timers.clear();
}

void GtkPort::Show()
{
    if (!m_window)
        return;
    gtk_widget_show_all(m_window);
    // A pop-up is raised above its neighbours and left without the focus, which belongs to its
    // owner.
    if (m_popup) {
        if (GdkWindow* window = gtk_widget_get_window(m_window))
            gdk_window_raise(window);
        return;
    }
    gtk_widget_grab_focus(m_area);
}

void GtkPort::Place(IntPoint position, IntSize clientSize)
{
    if (!m_window)
        return;
    // Recorded before the toolkit acts, so that a draw in between has the new size. When a
    // resizable window is then allotted just this size, OnAllocate sees no change and the handler
    // gets no OnSized.
    m_size = clientSize;
    if (!m_resizable)
        gtk_widget_set_size_request(m_area, clientSize.cx, clientSize.cy);
    gtk_window_resize(GTK_WINDOW(m_window), clientSize.cx, clientSize.cy);
    gtk_window_move(GTK_WINDOW(m_window), position.x, position.y);
    gtk_widget_queue_draw(m_area);
}

void GtkPort::SetShowState(int state)
{
    if (!m_window)
        return;
    GtkWindow* window = GTK_WINDOW(m_window);
    if (state == ShowMaximized) {
        // Restored first, since a minimized window would otherwise stay down. The stored state is
        // not touched here: OnWindowState updates it once the window manager has acted.
        gtk_window_deiconify(window);
        gtk_window_maximize(window);
    } else if (state == ShowMinimized) {
        gtk_window_iconify(window);
    } else {
        gtk_window_deiconify(window);
        gtk_window_unmaximize(window);
    }
}

void GtkPort::RunModal()
{
    if (!m_window)
        return;
    // Returns once the window has been destroyed, because OnDestroy is what ends the loop. The
    // port is used again after the loop, so it must not be deleted from inside it.
    gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);
    CountModalRun();
    Show();
    m_modalLoop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(m_modalLoop);
    g_main_loop_unref(m_modalLoop);
    m_modalLoop = nullptr;
}

void GtkPort::Close()
{
    if (!m_window)
        return;
    // The handler is told while the window still exists. It is not asked for permission:
    // OnCloseRequest belongs to the user's close button, in OnDelete.
    if (m_handler)
        m_handler->OnClose();
    // Looked at again because OnClose may have destroyed the window already.
    if (m_window)
        gtk_widget_destroy(m_window);
}

unsigned long GtkPort::NativeId() const
{
    GdkWindow* window = m_window ? gtk_widget_get_window(m_window) : nullptr;
    // 0 on a display that is not X11 and before the window has been realized.
    return window && GDK_IS_X11_WINDOW(window) ? gdk_x11_window_get_xid(window) : 0;
}

IntPoint GtkPort::ScreenPosition() const { return ClientToScreen({0, 0}); }

void GtkPort::SetCapture()
{
    // Set even when no grab can be had, so that HasCapture agrees with what the handler asked for.
    m_capture = true;
    GdkWindow* window = m_area ? gtk_widget_get_window(m_area) : nullptr;
    if (!window)
        return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    // The grab brings pointer events from outside the window too, as a drag past its edge needs.
    // TRUE lets events over other windows of the program go to those windows as usual.
    m_seatGrab = gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr,
                               nullptr) == GDK_GRAB_SUCCESS;
}

void GtkPort::ReleaseCapture()
{
    // Cleared before the grab is given back, so that a grab-broken event caused by this very call
    // does not report the capture as lost.
    m_capture = false;
    if (m_seatGrab && m_area) {
        m_seatGrab = false;
        if (GdkWindow* window = gtk_widget_get_window(m_area))
            gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(window)));
    }
}

void GtkPort::SetCursor(std::uint32_t cursorId)
{
    GdkWindow* window = m_area ? gtk_widget_get_window(m_area) : nullptr;
    if (!window)
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    // A theme without the named cursor gives null, and the window then shows the cursor of its
    // parent window.
    GdkCursor* cursor = cursorId == 24002 || cursorId == 24004 ? ArrowCursor(display, cursorId)
                                                                : gdk_cursor_new_from_name(display, CursorName(cursorId));
    gdk_window_set_cursor(window, cursor);
    if (cursor)
        g_object_unref(cursor);
}

IntPoint GtkPort::CursorPosition() const
{
    GdkWindow* window = m_area ? gtk_widget_get_window(m_area) : nullptr;
    if (!window)
        return m_mouse;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    gint x = 0, y = 0;
    // Asked of the display now, not taken from the last move, and negative when the pointer is
    // left of or above the client area.
    gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
    return {x, y};
}

void GtkPort::SetTimer(int id, int intervalMs)
{
    // Setting a running id starts it afresh with the new interval instead of adding a second
    // timer. It then repeats until KillTimer or the window's end.
    KillTimer(id);
    auto slot = std::make_unique<TimerSlot>(TimerSlot{this, id});
    const guint source = g_timeout_add(static_cast<guint>(intervalMs), OnTimerDue, slot.get());
    // Moving the pointer into the map leaves the slot at the address already given to the toolkit.
    m_timers[id] = {source, std::move(slot)};
}

void GtkPort::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    g_source_remove(it->second.first);
    m_timers.erase(it);
}

IntPoint GtkPort::ClientToScreen(IntPoint point) const
{
    GdkWindow* window = m_area ? gtk_widget_get_window(m_area) : nullptr;
    // Before the window is realized there is no origin, and the point comes back unchanged.
    if (!window)
        return point;
    gint x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return {point.x + x, point.y + y};
}

IntPoint GtkPort::ScreenToClient(IntPoint point) const
{
    // With the client area at (100, 50) on the screen, screen point (130, 70) becomes client point
    // (30, 20).
    const IntPoint origin = ClientToScreen({0, 0});
    return {point.x - origin.x, point.y - origin.y};
}

void GtkPort::PostClose()
{
    // Repeated posts while one is pending make one close.
    if (!m_closeSource) {
        // Outside a toolkit callback the depth is 0, but OnCloseDue itself runs at 1 or deeper;
        // without the lower bound of 1 such a close would be put off for ever.
        m_closeDepth = std::max(g_main_depth(), 1);
        m_closeSource = g_idle_add(OnCloseDue, this);
    }
}

void GtkPort::ArmHover()
{
    // Runs on each move. A wait already under way is started again, so the notice comes after 400
    // milliseconds without movement; otherwise the tracking decides whether a new wait is due.
    if (m_tracking.OnMove() || m_hoverSource) {
        // The request stays one; resting time counts from the last move.
        if (m_hoverSource)
            g_source_remove(m_hoverSource);
        m_hoverSource = g_timeout_add(400, OnHoverDue, this);
    }
}

gboolean GtkPort::OnDraw(GtkWidget*, cairo_t* cr, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        if (!port->m_handler)
            return FALSE;
        // The same drawing as without a display, then shown at once. The
        // image stays from draw to draw: the toolkit asks again only for
        // the damaged part, and only that is drawn (a new image is drawn
        // whole).
        const IntSize size = port->m_size;
        // Not kept on the first draw and after a change of size; then the whole client area is
        // painted.
        const bool kept = port->m_frame && port->m_frame->Width() == size.cx && port->m_frame->Height() == size.cy;
        if (!kept) {
            std::optional<ImageSurface> last = std::move(port->m_frame);
            port->m_frame.emplace(size.cx, size.cy); // white when made
            // A handler that does not paint now keeps its last picture.
            if (last && !port->m_handler->PaintsNow()) {
                // Copied from the top left corner: a larger window shows white to the right and
                // below, a smaller one cuts the picture off.
                cairo_t* copy = cairo_create(port->m_frame->Internals().surface);
                cairo_set_source_surface(copy, last->Internals().surface, 0, 0);
                cairo_paint(copy);
                cairo_destroy(copy);
            }
        }
        if (std::unique_ptr<Canvas> canvas = Canvas::ForImage(*port->m_frame)) {
            GdkRectangle damage{0, 0, size.cx, size.cy};
            // Keeps the handler's drawing inside the damaged rectangle; the rest of the frame
            // still holds a good picture. A new frame gets no such clip.
            if (kept && gdk_cairo_get_clip_rectangle(cr, &damage))
                canvas->IntersectClipRect({damage.x, damage.y, damage.x + damage.width, damage.y + damage.height});
            // A handler that leaves gaps would let its previous picture show through them, so the
            // damage is whitened first. A new frame is white already.
            if (kept && !port->m_handler->PaintsEveryPixel())
                canvas->FillRect({damage.x, damage.y, damage.x + damage.width, damage.y + damage.height}, 0xFFFFFF);
            port->m_handler->OnPaint(*canvas);
        }
        // The whole frame is offered, but the toolkit's clip lets just the damaged part through.
        cairo_set_source_surface(cr, port->m_frame->Internals().surface, 0, 0);
        cairo_paint(cr);
        if (FirstPaintHook()) {
            // Taken out and cleared before the call, so that a draw started from inside the hook
            // does not run it again and a hook set meanwhile is not lost.
            const std::function<void()> hook = std::move(FirstPaintHook());
            FirstPaintHook() = nullptr;
            hook();
        }
        return TRUE;
    });
}

gboolean GtkPort::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        if (!port->m_handler)
            return TRUE;
        const IntPoint point{int(event->x), int(event->y)};
        // After the plain presses of a double click the toolkit also sends an event of its own for
        // the pair. Doubles are told by the sequencer from the plain presses, with time and place;
        // the toolkit's extra event goes to OnMultiPress and does not count as one more press.
        const ClickSequencer::Press press = event->type == GDK_BUTTON_PRESS
                                                ? port->m_clicks.OnPress(event->button, event->time, point.x, point.y)
                                                : ClickSequencer::OnMultiPress();
        if (press == ClickSequencer::Press::Ignore)
            return TRUE;
        port->WithModifiers(event->state, [&] {
            if (event->button == 1) {
                if (press == ClickSequencer::Press::Double)
                    port->m_handler->OnLButtonDblClk(point);
                else
                    port->m_handler->OnLButtonDown(point);
            } else if (event->button == 3) {
                // The right button has no double click: a second quick press arrives here like the
                // first. Buttons other than left and right are swallowed without a call.
                port->m_handler->OnRButtonDown(point);
            }
        });
        return TRUE;
    });
}

gboolean GtkPort::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        // Releases of other buttons are not passed on; the handler hears of the right button by
        // its press alone.
        if (port->m_handler && event->button == 1)
            port->WithModifiers(event->state,
                                [&] { port->m_handler->OnLButtonUp({int(event->x), int(event->y)}); });
        return TRUE;
    });
}

gboolean GtkPort::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        if (!port->m_handler)
            return TRUE;
        const IntPoint point{int(event->x), int(event->y)};
        port->m_mouse = point;
        // Before the handler, so that resting time starts with the move even if the handler fails.
        port->ArmHover();
        port->WithModifiers(event->state, [&] {
            // The cursor is settled before the move is reported. The handler may detach itself in
            // the first call, hence the second look at it.
            port->m_handler->OnSetCursor(point);
            if (port->m_handler)
                port->m_handler->OnMouseMove(point);
        });
        return TRUE;
    });
}

gboolean GtkPort::OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        // Crossings made by grabs are not the pointer leaving.
        if (event->mode != GDK_CROSSING_NORMAL)
            return FALSE;
        // Ends the wait for a hover, so that no notice follows after the pointer has gone.
        port->m_tracking.OnLeave();
        if (port->m_hoverSource) {
            g_source_remove(port->m_hoverSource);
            port->m_hoverSource = 0;
        }
        if (port->m_handler)
            port->m_handler->OnMouseLeave();
        return FALSE;
    });
}

gboolean GtkPort::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        int delta = 0;
        if (event->direction == GDK_SCROLL_UP)
            delta = 120;
        else if (event->direction == GDK_SCROLL_DOWN)
            delta = -120;
        else if (event->direction == GDK_SCROLL_SMOOTH)
            delta = static_cast<int>(-event->delta_y * 120);
        if (!delta || !port->m_handler)
            return TRUE;
        // Shift sets 0x4 and Ctrl 0x8, so both together give 0xC.
        unsigned flags = 0;
        if (event->state & GDK_SHIFT_MASK)
            flags |= 0x4;
        if (event->state & GDK_CONTROL_MASK)
            flags |= 0x8;
        port->WithModifiers(event->state, [&] {
            // The point is in screen coordinates here, unlike the client points of the other mouse
            // calls.
            port->m_handler->OnMouseWheel(flags, delta, {int(event->x_root), int(event->y_root)});
        });
        return TRUE;
    });
}

gboolean GtkPort::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        if (!port->m_handler)
            return TRUE;
        // The mask tells the modifiers just before the event, so the press of Ctrl itself does not
        // yet count as Ctrl held.
        const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
        // One press can give a key, a character, both or neither.
        const KeyTranslation key = TranslateKey(event->keyval, gdk_keyval_to_unicode(event->keyval), ctrl);
        const unsigned flags = event->hardware_keycode | ((event->state & GDK_MOD1_MASK) ? kKeyFlagAlt : 0u);
        port->WithModifiers(event->state, [&] {
            // The key goes before its character. A key can close the window or detach the handler,
            // so the handler is looked at again before the character is sent.
            if (key.key)
                port->m_handler->OnKeyDown(key.key, 1, flags);
            if (key.character && port->m_handler)
                port->m_handler->OnChar(*key.character, 1, flags);
        });
        return TRUE;
    });
}

gboolean GtkPort::OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        // A release produces no character, so neither the character nor Ctrl is given to the
        // translation.
        const KeyTranslation key = TranslateKey(event->keyval, 0, false);
        if (key.key && port->m_handler)
            port->WithModifiers(event->state,
                                [&] { port->m_handler->OnKeyUp(key.key, 1, event->hardware_keycode); });
        return TRUE;
    });
}

gboolean GtkPort::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        // A focus that went and came back before the idle call cancels the pending loss, so the
        // handler hears no OnFocusOut for it.
        if (port->m_focusSource) {
            g_source_remove(port->m_focusSource);
            port->m_focusSource = 0;
        }
        if (port->m_handler)
            port->m_handler->OnFocusIn(nullptr);
        return FALSE;
    });
}

gboolean GtkPort::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        // The notice does not name the window gaining the focus: once the
        // toolkit has settled, the active window of ours is that one.
        if (!port->m_focusSource)
            port->m_focusSource = g_idle_add(OnFocusOutSettled, port);
        return FALSE;
    });
}

namespace {

// The top-level X window that really holds the keyboard focus, asked of
// the display server: the focus window or the window it lies in; with the
// focus following the pointer (a display without a window manager), the
// top window under the pointer. 0 when it cannot be told.
unsigned long X11FocusedToplevel()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return 0;
    ::Display* x = GDK_DISPLAY_XDISPLAY(display);
    const ::Window root = DefaultRootWindow(x);
    ::Window focus = 0;
    int revert = 0;
    // Answers None, PointerRoot or a window. None skips the walk below and ends as 0.
    XGetInputFocus(x, &focus, &revert);
    if (focus == PointerRoot) {
        ::Window pointerRoot = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned mask = 0;
        // Fails when the pointer is on another screen; over the bare background the child is None,
        // which also ends as 0.
        if (!XQueryPointer(x, root, &pointerRoot, &child, &rootX, &rootY, &winX, &winY, &mask))
            return 0;
        focus = child;
    }
    // Up to the child of the root: the toolkit gives the focus to a small
    // window inside its top-level one.
    for (int depth = 0; focus != None && focus != root && depth < 64; ++depth) {
        ::Window treeRoot = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x, focus, &treeRoot, &parent, &children, &count))
            return 0;
        // The server's list of children is allocated even though just the parent is wanted.
        if (children)
            XFree(children);
        // The walk ends one step below the root. Each step is a round trip to the server, and 64
        // of them are the limit.
        if (parent == root)
            return focus;
        focus = parent;
    }
    return 0;
}

} // namespace

gboolean GtkPort::OnFocusOutSettled(gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; RemoveSources must
    // not remove it again.
    port->m_focusSource = 0;
    Guarded([&]() -> gboolean {
        // The display server knows which window took the focus; the
        // toolkit's "active" flags can name a pop-up beside the real one.
        const unsigned long focused = X11FocusedToplevel();
        if (focused != 0 && focused == port->NativeId())
            return 0; // the focus came back before things settled
        Window* active = nullptr;
        // Matched by the server's answer when there is one, else by the toolkit's active flag.
        // Null is left when no other window of the program matches, as when another program took
        // the focus.
        for (GtkPort* other : Ports())
            if (other != port && (focused != 0 ? other->NativeId() == focused : other->HasFocus()))
                active = other;
        if (port->m_handler)
            port->m_handler->OnFocusOut(active);
        // A pop-up holds the focus only as its owner's stand-in (it opened
        // under a pointer the focus follows): focus going elsewhere leaves
        // the owner too.
        const Window* top = port->TopLevel();
        // Nothing more is sent when the focus went to the pop-up's own owner or to a window under
        // the same top: there the owner's group still has it.
        if (port->m_popup && top != port && (!active || active->TopLevel() != top))
            for (GtkPort* owner : Ports())
                if (owner != port && owner == top && owner->m_handler)
                    owner->m_handler->OnFocusOut(active);
        return 0;
    });
    return G_SOURCE_REMOVE;
}

gboolean GtkPort::OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        // Reported just when capture was still held; after ReleaseCapture the flag is down and the
        // event is ignored.
        if (port->m_capture) {
            port->m_capture = false;
            port->m_seatGrab = false;
            if (port->m_handler)
                port->m_handler->OnCaptureLost();
        }
        return FALSE;
    });
}

gboolean GtkPort::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        const IntPoint position{event->x, event->y};
        // The event also comes for changes of size alone, which are left to OnAllocate.
        if (position != port->m_position) {
            port->m_position = position;
            if (port->m_handler)
                port->m_handler->OnMoved();
        }
        return FALSE;
    });
}

gboolean GtkPort::OnDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    const bool keep = Guarded([&]() -> gboolean {
        // The handler can refuse, and TRUE then stops the toolkit from destroying the window. If
        // it agrees, OnClose is called here and the toolkit's default does the destroying, so
        // Close is not involved.
        if (port->m_handler && !port->m_handler->OnCloseRequest())
            return TRUE;
        if (port->m_handler)
            port->m_handler->OnClose();
        return FALSE;
    });
    return keep ? TRUE : FALSE; // FALSE: the window is destroyed
}

void GtkPort::OnAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    Guarded([&]() -> gboolean {
        const IntSize size{allocation->width, allocation->height};
        // A window of fixed size keeps the size it was given, whatever the toolkit allots. Equal
        // sizes are dropped because allotments are repeated without a change.
        if (!port->m_resizable || size == port->m_size)
            return 0;
        port->m_size = size;
        if (port->m_handler)
            port->m_handler->OnSized(size, port->m_showState);
        return 0;
    });
}

gboolean GtkPort::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    return Guarded([&]() -> gboolean {
        const GdkWindowState state = event->new_window_state;
        // A window minimized while maximized carries both flags and counts as minimized.
        const int showState = (state & GDK_WINDOW_STATE_ICONIFIED)   ? ShowMinimized
                              : (state & GDK_WINDOW_STATE_MAXIMIZED) ? ShowMaximized
                                                                     : ShowNormal;
        // The event comes for other states too, such as gaining the focus; those leave this value
        // alone. The handler gets the unchanged client size with the new state.
        if (showState != port->m_showState) {
            port->m_showState = showState;
            if (port->m_handler)
                port->m_handler->OnSized(port->m_size, showState);
        }
        return FALSE;
    });
}

void GtkPort::OnDestroy(GtkWidget*, gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    // Clearing these makes later calls on the port do nothing, and HasHandle answers false.
    port->m_window = nullptr;
    port->m_area = nullptr;
    port->m_capture = false;
    port->m_seatGrab = false;
    port->m_tracking.Reset();
    // Pending callbacks would otherwise reach a port without a window; OnHoverDue, for one, uses
    // the area without testing it.
    port->RemoveSources();
    // Lets RunModal return.
    if (port->m_modalLoop && g_main_loop_is_running(port->m_modalLoop))
        g_main_loop_quit(port->m_modalLoop);
}

gboolean GtkPort::OnHoverDue(gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    // This source runs once; the id is cleared so that the next move does not try to remove it.
    port->m_hoverSource = 0;
    port->m_tracking.OnHover();
    Guarded([&]() -> gboolean {
        // A pointer that went on to another window meanwhile (a modal one
        // opened above this, or the pointer left during a grab) rests on
        // nothing here: no tooltip may open where it is now.
        GdkDisplay* display = gtk_widget_get_display(port->m_area);
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (pointer && gdk_device_get_window_at_position(pointer, nullptr, nullptr) != gtk_widget_get_window(port->m_area))
            return 0;
        if (port->m_handler)
            port->m_handler->OnMouseHover(port->m_mouse);
        return 0;
    });
    return G_SOURCE_REMOVE;
}

gboolean GtkPort::OnTimerDue(gpointer data)
{
    auto* slot = static_cast<TimerSlot*>(data);
    GtkPort* port = slot->port;
    // Copied out of the slot first: OnTimer may kill or reset this very timer, which frees the
    // slot.
    const int id = slot->id;
    Guarded([&]() -> gboolean {
        if (port->m_handler)
            port->m_handler->OnTimer(id);
        return 0;
    });
    // Repeats at the same interval. If the handler has killed the timer meanwhile, the source is
    // already removed and this answer changes nothing.
    return G_SOURCE_CONTINUE;
}

gboolean GtkPort::OnCloseDue(gpointer self)
{
    auto* port = static_cast<GtkPort*>(self);
    // Posted from a callback at depth 1 that then opens a message box, the close comes due inside
    // the box's loop at depth 2 and waits; back at depth 1 it goes through.
    if (g_main_depth() > port->m_closeDepth) {
        // Looked at again once in a while until the nested loop has ended.
        port->m_closeSource = g_timeout_add(50, OnCloseDue, port);
        return G_SOURCE_REMOVE;
    }
    // Cleared before Close, whose destruction runs RemoveSources, so that this running source is
    // not removed there.
    port->m_closeSource = 0;
    Guarded([&]() -> gboolean {
        port->Close();
        return 0;
    });
    return G_SOURCE_REMOVE;
}

// The screen as the toolkit reports it; the resolution is read once.
class GdkDisplayInfo final : public IDisplayInfo {
public:
    GdkDisplayInfo()
    {
        const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
        // A resolution that is not set comes back negative and counts as 96; others are rounded,
        // 119.7 to 120.
        const int dpi = resolution > 0 ? static_cast<int>(resolution + 0.5) : 96;
        m_dpi = {dpi, dpi};
    }
    ScreenDpi Dpi() const override { return m_dpi; }
    IntRect WorkArea() const override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        // Some displays name no primary monitor; the first one then stands in, and with none at
        // all the base class answers.
        if (!monitor && display)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return IDisplayInfo::WorkArea();
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        // Right and bottom are exclusive edges in desktop coordinates: a monitor at x 1920 that is
        // 1280 wide ends at 3200.
        return {area.x, area.y, area.x + area.width, area.y + area.height};
    }
    IntSize ScreenSize() const override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return IDisplayInfo::ScreenSize();
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        return {area.width, area.height};
    }
    IntPoint PointerPosition() const override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return {};
        gint x = 0, y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
        return {x, y};
    }

private:
    ScreenDpi m_dpi;
};

} // namespace real_window_detail

std::size_t SetWindowIcon(RealWindow& window, int resource)
{
    // A window of another kind, or one already destroyed, answers 0, the same as a resource
    // without images.
    auto* port = dynamic_cast<real_window_detail::GtkPort*>(&window);
    if (!port || !port->Widget())
        return 0;
    return real_window_detail::SetResourceIcon(GTK_WINDOW(port->Widget()), resource);
}

bool RealWindowsAvailable()
{
    // Runs at the first call; the answer is kept, so a display that appears later is not noticed.
    static const bool available = [] {
        // The toolkit's probe for OpenGL loads a software driver that costs
        // tens of megabytes and start-up time; nothing here draws with GL.
        g_setenv("GDK_GL", "disable", FALSE);
        if (!gtk_init_check(nullptr, nullptr))
            return false;
        SetInput(&real_window_detail::Input());
        // Static, so that the pointer handed over stays good until the program ends.
        static const real_window_detail::GdkDisplayInfo display;
        SetDisplay(&display);
        return true;
    }();
    return available;
}

void SetCallbackFailureHandler(CallbackFailureHandler handler)
{
    real_window_detail::FailureHandler() = std::move(handler);
}

void RunGuarded(const std::function<void()>& body)
{
    // Gives code outside the toolkit's callbacks the same treatment: a failure is reported and the
    // caller goes on.
    real_window_detail::Guarded([&]() -> int {
        body();
        return 0;
    });
}

std::unique_ptr<RealWindow> RealWindow::Create(const RealWindowOptions& options)
{
    // Starts the toolkit at the first window; without a display the answer is null, which callers
    // must expect.
    if (!RealWindowsAvailable())
        return nullptr;
    return std::make_unique<real_window_detail::GtkPort>(options);
}

IntRect WorkAreaNear(const Window* window)
{
    if (!RealWindowsAvailable())
        return {};
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return {};
    GdkMonitor* monitor = nullptr;
    // Looks for the port of the window's top-level, so a pop-up is measured on its owner's
    // monitor. A window not yet realized falls through to the primary monitor, then to the first.
    if (window)
        for (real_window_detail::GtkPort* port : real_window_detail::Ports())
            if (port == window->TopLevel() && port->Widget())
                if (GdkWindow* gdkWindow = gtk_widget_get_window(port->Widget()))
                    monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

GtkWindow* ToplevelOf(const Window* window)
{
    if (!window)
        return nullptr;
    // Null for a window that is not a toolkit one or whose toolkit window has been destroyed.
    for (real_window_detail::GtkPort* port : real_window_detail::Ports())
        if (port == window->TopLevel() && port->Widget())
            return GTK_WINDOW(port->Widget());
    return nullptr;
}

bool SendCloseRequest(unsigned long nativeId)
{
    if (!RealWindowsAvailable())
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    ::Display* x = GDK_DISPLAY_XDISPLAY(display);
    // The message a window manager sends when the close button is pressed. The receiving program
    // may refuse it, so success means that it was delivered, not that the window closed.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = nativeId;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // The window may have gone a moment ago (a box its program answered):
    // the display's error for it is caught here, where the toolkit's own
    // handler would end the calling program.
    gdk_x11_display_error_trap_push(display);
    const bool sent = XSendEvent(x, nativeId, False, NoEventMask, &event) != 0;
    // Errors come back from the server later than the call that caused them; waiting for it here
    // makes sure this one arrives while the trap is still set.
    XSync(x, False);
    return gdk_x11_display_error_trap_pop(display) == 0 && sent;
}

void SetFirstPaintHook(std::function<void()> hook) { real_window_detail::FirstPaintHook() = std::move(hook); }

void SetProgramClassName(const std::string& name) { g_set_prgname(name.c_str()); }

void RunMainLoop(const std::function<void()>& atTop)
{
    if (!RealWindowsAvailable())
        return;
    bool& running = real_window_detail::MainLoopRunning();
    running = true;
    while (running) {
        // Called before each wait for events, not once per event loop alone.
        if (atTop)
            atTop();
        // Looked at again because atTop may have quit the loop; the iteration blocks until an
        // event comes and could otherwise hang.
        if (running)
            g_main_context_iteration(nullptr, TRUE);
    }
}

void QuitMainLoop()
{
    bool& running = real_window_detail::MainLoopRunning();
    // Outside the loop this does nothing, so a quit sent before RunMainLoop is not remembered.
    if (!running)
        return;
    running = false;
    // The loop may be blocked waiting for an event; without the wake-up it would see the flag at
    // the next event and not before.
    g_main_context_wakeup(nullptr);
}

bool PumpEvents(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the time, so a timeout of 0 still tests it once, and events
    // are handled between tests.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Does not block, so that the deadline is kept; with nothing to handle it sleeps 2
        // milliseconds instead of spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(2000);
    }
    return true;
}

} // namespace Platform
