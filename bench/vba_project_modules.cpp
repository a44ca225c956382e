// A VBA project's repeated modules at n, 2n and 4n: loading n class
// modules through the project storage's load (each module the directory
// lists is matched by name against the modules already there), and letting
// go of a book of n user forms (each form that goes leaves its module
// without an owner).

#include "bench/Growth.h"

#include "foundation/ComUtils.h"
#include "foundation/Utf.h"
#include "model/Application.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"
#include "platform/CompoundFile.h"
#include "storage/vbaproject/ProjectStorage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace vba_project_modules_bench_detail {

using namespace Spreadsheet;

// Times two operations whose cost could grow faster than the number of modules: loading a saved
// project and releasing a book full of forms. Each benchmark installs its own application first,
// because books and modules come from the current factory, and clears it at the end. Setup stays
// outside the process clock readings, whose differences are summed over the rounds and handed to
// the growth record with n.
SharedPtr<Book> NewProjectBook()
{
    return SharedPtr<Book>::Adopt(Factory::Current().CreateBook());
}

// A project of n class modules, saved by the program's own writer.
ComUtils::Storage SavedProject(long n)
{
    SharedPtr<Book> book = NewProjectBook();
    for (long i = 0; i < n; ++i) {
        auto module = SharedPtr<Vba::Module>::Adopt(Factory::Current().CreateObjectModule());
        const std::u16string name = u"Class" + Utils::DecodeUtf8(std::to_string(i));
        module->SetName(name);
        // The attribute's value carries its own quotation marks: for i = 7 the name is Class7 and
        // the value is "Class7" with the quotes included.
        module->Attributes().Insert(MakeShared<Vba::ModuleAttribute>(u"VB_Name", u"\"" + name + u"\""));
        module->SetCode(u"Public Value As Long\r\n");
        book->GetProject().Modules().Insert(module);
    }
    ComUtils::Storage storage = Platform::CompoundFile::Create().Root();
    VbStg::Save::Project(storage, *book);
    return storage;
}

void BM_LoadClassModules(benchmark::State& state)
{
    auto* app = new Application;
    Application::SetInstance(app);
    // Gives up the reference that came from new, so it has to follow SetInstance, which keeps the
    // application alive until the instance is cleared.
    app->Release();
    const long n = static_cast<long>(state.range(0));
    const ComUtils::Storage storage = SavedProject(n);
    double seconds = 0;
    for (auto _ : state) {
        // A fresh book each round, made before the clock starts, so that no modules from an
        // earlier load are there to be matched.
        SharedPtr<Book> book = NewProjectBook();
        const double start = BenchGrowth::ProcessSeconds();
        const bool loaded = VbStg::Load::Project(storage, *book);
        seconds += BenchGrowth::ProcessSeconds() - start;
        // A lower bound: modules beyond the n saved ones do not fail the run, but a partial load,
        // which would look fast, does.
        if (!loaded || book->GetProject().Modules().Count() < unsigned(n))
            state.SkipWithError("project not loaded whole");
    }
    BenchGrowth::Record(state, "class modules", seconds, n);
    Application::SetInstance(nullptr);
}

void BM_ReleaseBookOfForms(benchmark::State& state)
{
    auto* app = new Application;
    Application::SetInstance(app);
    app->Release();
    const long n = static_cast<long>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        SharedPtr<Book> book = NewProjectBook();
        Vba::Project& project = book->GetProject();
        {
            // The inner block ends this hold before the count and the timed release, since it
            // refers to modules that belong to the book.
            const Vba::Modules::OrderHold hold(project.Modules());
            for (long i = 0; i < n; ++i) {
                const std::u16string name = u"Form" + Utils::DecodeUtf8(std::to_string(i));
                auto form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
                form->SetClassName(name);
                project.Forms().Insert(form);
                auto module = SharedPtr<Vba::ObjectModule>::Adopt(Factory::Current().CreateObjectModule());
                module->SetName(name);
                project.Modules().Insert(module);
                // Form and module share a name and are linked here; the local pointers end with
                // each pass, so none of them keeps an object alive into the timed release.
                form->SetModule(module.Get());
            }
        }
        if (project.Modules().Count() < unsigned(n))
            state.SkipWithError("forms not made");
        const double start = BenchGrowth::ProcessSeconds();
        // Drops the local reference to the book inside the timed span, so its teardown is what
        // gets measured; the project reference must not be used afterwards.
        book.Reset();
        seconds += BenchGrowth::ProcessSeconds() - start;
    }
    BenchGrowth::Record(state, "forms released", seconds, n);
    Application::SetInstance(nullptr);
}

} // namespace vba_project_modules_bench_detail

using namespace vba_project_modules_bench_detail;

// With a base of 4000, the sizes are 4000, 8000 and 16000.
BENCH_GROWTH(BM_LoadClassModules, 4000);
BENCH_GROWTH(BM_ReleaseBookOfForms, 4000);
