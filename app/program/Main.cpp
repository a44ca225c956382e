// The program: the workbook it carries, in its own window.
#include "app/StartUp.h"
#include "platform/RealWindow.h"

#include <cstdio>

#ifdef BRINDLE_FIRST_PAINT_HOOK
#include "platform/FirstPaint.h"

#include <unistd.h>
#endif

int main()
{
    // Before the toolkit starts: it reads the class name once.
    Platform::SetProgramClassName(Quillan::kProgramClassName);
    if (!Platform::RealWindowsAvailable()) {
        std::fprintf(stderr, "brindle: no display; run it as: xvfb-run -a bash scripts/run.sh\n");
        return 2;
    }
#ifdef BRINDLE_FIRST_PAINT_HOOK
    // The start benchmark's build ends at the first painted frame.
    Platform::SetFirstPaintHook([] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        _exit(0);
    });
#endif
    return Quillan::RunProgram();
}
