// The anchor of the program's start benchmark: a bare window of the same
// toolkit, through the same window port, that ends at its first paint the
// way the benchmark build of the program does.
#include "platform/FirstPaint.h"
#include "platform/RealWindow.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    if (!Platform::RealWindowsAvailable())
        return 2;
    Platform::SetFirstPaintHook([] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        _exit(0);
    });
    Platform::RealWindowOptions options;
    options.title = u"Anchor";
    options.clientSize = {960, 720};
    options.resizable = true;
    auto window = Platform::RealWindow::Create(options);
    class CPlain : public Platform::WindowHandler {
    } handler;
    window->SetHandler(&handler);
    window->Show();
    Platform::RunMainLoop();
    return 0;
}
