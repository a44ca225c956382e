// The desktop's CLIPBOARD selection through the toolkit: offered text is
// rendered in the selection request, and the loss of ownership (another
// program took the clipboard) is reported once.

#include "platform/Clipboard.h"
#include "platform/Utf8Text.h"

#include <gtk/gtk.h>

namespace Platform {

namespace {

// The clipboard carries C strings: text ends at its first NUL.
std::string ClipboardUtf8(std::u16string_view text)
{
    // Without a NUL, find gives npos and substr takes the whole text; "ab", NUL, "cd" gives "ab".
    return ToUtf8(text.substr(0, text.find(u'\0')));
}

// An offer stands exactly while m_render is set. It ends through DropOffer, whether the toolkit
// reports the loss by OnClear, by OnOwnerChange, or this class gives it up itself.
class CDesktopClipboard final : public IClipboard {
public:
    CDesktopClipboard()
        : m_clipboard(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD))
        , m_owner(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)))
    {
        // Callbacks get the owner object, not this; the destructor empties the entry, so From then
        // yields null.
        g_object_set_data(m_owner, "clipboard", this);
        m_signal = g_signal_connect(m_clipboard, "owner-change", G_CALLBACK(OnOwnerChange), this);
    }
    ~CDesktopClipboard() override
    {
        // The signal goes first and m_lost is emptied, so the clear below can end the offer
        // without calling lost on a caller that is tearing this object down.
        g_signal_handler_disconnect(m_clipboard, m_signal);
        m_lost = nullptr;
        if (IsOwner())
            gtk_clipboard_clear(m_clipboard);
        g_object_set_data(m_owner, "clipboard", nullptr);
        g_object_unref(m_owner);
    }
    CDesktopClipboard(const CDesktopClipboard&) = delete;
    CDesktopClipboard& operator=(const CDesktopClipboard&) = delete;

    bool SetText(std::u16string_view text) override
    {
        const std::string utf8 = ClipboardUtf8(text);
        // This puts the text there without an owner object, so IsOwner is false afterwards and
        // Clear leaves such text in place.
        gtk_clipboard_set_text(m_clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
        // If the toolkit's clear callback has already dropped the offer, m_render is empty and
        // this does nothing: lost runs once.
        DropOffer();
        return true;
    }
    bool GetText(std::u16string& text) override
    {
        // Waits in a nested main loop, so other events and callbacks may run before it returns.
        gchar* utf8 = gtk_clipboard_wait_for_text(m_clipboard);
        text = FromUtf8(utf8);
        g_free(utf8);
        return true;
    }
    bool HasText() override { return gtk_clipboard_wait_is_text_available(m_clipboard) != FALSE; }
    bool OfferText(std::function<std::u16string()> render, std::function<void()> lost) override
    {
        // The earlier offer is told of its loss even when taking the selection fails below.
        DropOffer();
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_text_targets(list, 0);
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        gtk_target_list_unref(list);
        // Stored first: taking the selection calls the clear function of an
        // earlier offer of ours, which must not see the new one.
        m_offering = true;
        const gboolean taken = gtk_clipboard_set_with_owner(m_clipboard, targets, static_cast<guint>(count), OnGet, OnClear, m_owner);
        m_offering = false;
        gtk_target_table_free(targets, count);
        if (!taken)
            return false;
        // Kept only once the selection is taken: after a failure the new lost is never called.
        m_render = std::move(render);
        m_lost = std::move(lost);
        return true;
    }
    bool IsOwner() override { return gtk_clipboard_get_owner(m_clipboard) == m_owner; }
    void Clear() override
    {
        if (IsOwner())
            gtk_clipboard_clear(m_clipboard);
        DropOffer();
    }

private:
    static CDesktopClipboard* From(gpointer owner)
    {
        return owner ? static_cast<CDesktopClipboard*>(g_object_get_data(G_OBJECT(owner), "clipboard")) : nullptr;
    }
    static void OnGet(GtkClipboard*, GtkSelectionData* data, guint, gpointer owner)
    {
        CDesktopClipboard* self = From(owner);
        if (!self || !self->m_render)
            return;
        // Rendered anew for each request; nothing is cached, so render must stay callable while
        // the offer stands.
        const std::string utf8 = ClipboardUtf8(self->m_render());
        gtk_selection_data_set_text(data, utf8.c_str(), static_cast<gint>(utf8.size()));
    }
    static void OnClear(GtkClipboard*, gpointer owner)
    {
        // A clear call that comes from inside our own OfferText is not a loss.
        if (CDesktopClipboard* self = From(owner); self && !self->m_offering)
            self->DropOffer();
    }
    static void OnOwnerChange(GtkClipboard*, GdkEvent*, gpointer self)
    {
        auto* clipboard = static_cast<CDesktopClipboard*>(self);
        // Our own taking of the selection also raises this signal, hence the owner check.
        if (clipboard->m_render && !clipboard->IsOwner())
            clipboard->DropOffer();
    }
    void DropOffer()
    {
        if (!m_render)
            return;
        // Both callbacks leave the members before lost runs, so lost may make a new offer here
        // without having it wiped.
        m_render = nullptr;
        auto lost = std::move(m_lost);
        m_lost = nullptr;
        if (lost)
            lost();
    }

    GtkClipboard* m_clipboard;
    GObject* m_owner;
    gulong m_signal = 0;
    bool m_offering = false;
    std::function<std::u16string()> m_render;
    std::function<void()> m_lost;
};

} // namespace

std::unique_ptr<IClipboard> NewDesktopClipboard()
{
    // The constructor needs a default display to get its clipboard from.
    if (!gdk_display_get_default())
        return nullptr;
    return std::make_unique<CDesktopClipboard>();
}

} // namespace Platform
