// The program: the workbook it carries, in its own window.
#include "app/StartUp.h"
#include "platform/RealWindow.h"

#include <cstdio>

int main()
{
    if (!Platform::RealWindowsAvailable()) {
        std::fprintf(stderr, "brindle: no display; run it as: xvfb-run -a bash scripts/run.sh\n");
        return 2;
    }
    return Quillan::RunProgram();
}
