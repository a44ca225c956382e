/*
 * Keeps one process-wide pointer each for the engine and the range-object maker, null until
 * installed; the getters read these slots, the installers overwrite them, and neither deletes the
 * object.
 */
#include "workbook/VbaEngine.h"

namespace WbLib {

namespace vba_engine_detail {
// Returned by reference so one slot serves both reading and assignment; being a function-local
// static, it is ready even if another file's static initialiser installs an engine.
IVbaEngine*& Installed()
{
    static IVbaEngine* engine = nullptr;
    return engine;
}
IRangeObjects*& InstalledRanges()
{
    static IRangeObjects* objects = nullptr;
    return objects;
}
} // namespace vba_engine_detail

IRangeObjects* RangeObjects() { return vba_engine_detail::InstalledRanges(); }

void InstallRangeObjects(IRangeObjects* objects) { vba_engine_detail::InstalledRanges() = objects; }

IVbaEngine* VbaEngine() { return vba_engine_detail::Installed(); }

// A later call replaces the earlier engine, and null uninstalls it.
void InstallVbaEngine(IVbaEngine* engine) { vba_engine_detail::Installed() = engine; }

} // namespace WbLib
