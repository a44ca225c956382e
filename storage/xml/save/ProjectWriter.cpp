/*
 * Writes a book's Vba project: its settings as attributes, then its forms and then its modules.
 * Forms go through WriteForm and modules through WriteModule, which adds the source text and, for
 * an object module, the owner. Both lists are left out when there is nothing to put in them. A
 * module is stored when it has code, or when it is the book's own module under a name other than
 * the usual one.
 */
#include "storage/xml/save/ProjectWriter.h"

#include "model/Book.h"
#include "model/Sheet.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

namespace XmlStorage::Save::Impl {

namespace project_writer_detail {

namespace V = Spreadsheet::Vba;

// class and name of a document module's owner: a book has no name.
void WriteOwner(Writer& writer, const V::ModuleOwner& owner)
{
    // A visitor local to this function: the owner calls the overload for its own class, and the
    // result is left in the two fields.
    struct CKind : Spreadsheet::Visitors::Vba::ModuleOwner {
        void Visit(const Spreadsheet::Book&) override { kind = "book"; }
        void Visit(const Spreadsheet::Sheet& sheet) override
        {
            kind = "sheet";
            name = sheet.Name();
        }
        void Visit(const V::Form& form) override
        {
            kind = "form";
            name = form.ClassName();
        }
        // Stays null if no overload runs, and then no Owner element is written.
        const char* kind = nullptr;
        std::u16string name;
    } kind;
    owner.Accept(kind);
    if (!kind.kind)
        return;
    writer.WriteElement("Owner", [&] {
        writer.WriteAttribute("class", kind.kind);
        // Empty for a book, and for a sheet or form whose name is empty.
        if (!kind.name.empty())
            writer.WriteAttribute("name", kind.name);
    });
}

void WriteModule(Writer& writer, const V::Module& module)
{
    // Null for a plain code module. The cast settles both the element name and whether an owner
    // can be written.
    const auto* object = dynamic_cast<const V::ObjectModule*>(&module);
    writer.WriteElement(object ? "ObjectModule" : "CodeModule",
                        [&] {
                            writer.WriteAttribute("name", module.Name());
                            writer.WriteAttribute("private", module.Private());
                            writer.WriteAttribute("streamName", module.StreamName());
                        },
                        [&] {
                            // Written even when the module has no code, as can happen for the
                            // book's renamed module.
                            writer.WriteElement("Code", [] {}, [&] { writer.WriteWide(module.Code()); });
                            if (object && object->Owner())
                                WriteOwner(writer, *object->Owner());
                        });
}

// Accepts null, so callers can pass an entry of the module list untested.
bool HasCode(const V::Module* module) { return module && module->Lines().Count() != 0; }

} // namespace project_writer_detail

void WriteProject(Writer& writer, CContext& context)
{
    using namespace project_writer_detail;
    const V::Project& project = context.book.GetProject();
    const V::ProjectSettings& settings = project.Settings();
    writer.WriteElement("Project",
                        [&] {
                            writer.WriteAttribute("codePage", settings.codePage);
                            writer.WriteAttribute("name", settings.name);
                            writer.WriteAttribute("docName", settings.docString);
                            writer.WriteAttribute("helpFile", settings.helpFile);
                            writer.WriteAttribute("helpContext", static_cast<std::int32_t>(settings.helpContext));
                            writer.WriteAttribute("libFlags", static_cast<std::int32_t>(settings.libFlags));
                            writer.WriteAttribute("verMajor", static_cast<std::int32_t>(settings.majorVersion));
                            writer.WriteAttribute("verMinor", settings.minorVersion);
                        },
                        [&] {
                            if (project.Forms().Count() != 0)
                                writer.WriteElement("Forms", [] {}, [&] {
                                    for (const auto& form : project.Forms())
                                        if (form)
                                            WriteForm(writer, context, *form);
                                });
                            // Modules with code, and the workbook's where
                            // it has a name of its own (a load names it so
                            // without the file's help): the sheets' code
                            // names are their elements'.
                            const V::ObjectModule* bookModule = context.book.V::ModuleOwner::Module();
                            // A book module without code is stored if it is called "MyBook" but
                            // not if it is called "ThisWorkbook". The test for null comes before
                            // the comparison, because bookModule may be null too and would then
                            // match an empty entry.
                            const auto written = [&](const V::Module* module) {
                                return HasCode(module) ||
                                       (module && module == bookModule && module->Name() != u"ThisWorkbook");
                            };
                            // The same test decides here whether the Modules element is opened and
                            // below what goes into it, so the element is never empty.
                            bool any = false;
                            for (const auto& module : project.Modules())
                                any = any || written(module.Get());
                            if (!any)
                                return;
                            writer.WriteElement("Modules", [] {}, [&] {
                                // The test also rejects null entries, so the module can be
                                // dereferenced after it.
                                for (const auto& module : project.Modules())
                                    if (written(module.Get()))
                                        WriteModule(writer, *module);
                            });
                        });
}

} // namespace XmlStorage::Save::Impl
