#pragma once
// Inside platform/ only: the toolkit window behind one of the program's
// real windows, for dialogs that stay above it.

typedef struct _GtkWindow GtkWindow;

namespace Platform {

class Window;

// Null when the window is none of the real ones or has no toolkit window.
GtkWindow* ToplevelOf(const Window* window);

} // namespace Platform
