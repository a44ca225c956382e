#include "workbook/VbaEngine.h"

namespace WbLib {

namespace vba_engine_detail {
IVbaEngine*& Installed()
{
    static IVbaEngine* engine = nullptr;
    return engine;
}
} // namespace vba_engine_detail

IVbaEngine* VbaEngine() { return vba_engine_detail::Installed(); }

void InstallVbaEngine(IVbaEngine* engine) { vba_engine_detail::Installed() = engine; }

} // namespace WbLib
