#include "storage/xml/load/ProjectReader.h"

#include "foundation/CharCase.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/Sheet.h"
#include "model/Sheets.h"
#include "model/vba/Form.h"
#include "model/vba/Forms.h"
#include "model/vba/Module.h"
#include "model/vba/Modules.h"
#include "model/vba/Project.h"

#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace XmlStorage::Load {

namespace project_reader_detail {

namespace V = Spreadsheet::Vba;
using Spreadsheet::SharedPtr;

// A name with A-Z folded (as VBA compares names, in every locale): the key
// under which the reader finds the module a document module fills and the
// form a module's owner names.
std::u16string FoldedName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

// The project's user forms by class name, the first of each name: every
// module that names its form finds it without a walk of the forms.
class CFormsByClass {
public:
    explicit CFormsByClass(const V::Forms& forms)
    {
        for (const SharedPtr<V::Form>& form : forms)
            if (form)
                m_first.emplace(FoldedName(form->ClassName()), form.Get());
    }
    V::Form* Find(std::u16string_view className) const
    {
        const auto found = m_first.find(FoldedName(className));
        return found == m_first.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::u16string, V::Form*> m_first;
};

class CCode : public CObject {
public:
    using CObject::CObject;
    static constexpr bool KeepsLeadingSpaces = true;
    void OnText(Utils::CStringRef text) { code = text.ToWide(); }
    std::u16string code;
};

// Owner: a form owner is bound when its name comes after its class.
class COwner : public CObject {
public:
    COwner(Parser& parser, const CFormsByClass& forms, V::ObjectModule& module)
        : CObject(parser), m_forms(forms), m_module(module)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("class")) {
            if (value.EqualsNoCase("Book"))
                m_kind = Book;
            else if (value.EqualsNoCase("Sheet"))
                m_kind = Sheet;
            else if (value.EqualsNoCase("Form"))
                m_kind = Form;
        } else if (name.EqualsNoCase("name") && m_kind == Form) {
            if (V::Form* form = m_forms.Find(value.ToWide()))
                form->SetModule(&m_module);
        } else if (name.EqualsNoCase("name") && m_kind == Sheet) {
            sheetName = value.ToWide();
        }
    }
    bool OfBook() const { return m_kind == Book; }
    // The tab name of the sheet that owns the module; empty for another owner.
    std::u16string sheetName;

private:
    enum Kind { None = -1, Book = 0, Sheet = 2, Form = 3 };
    const CFormsByClass& m_forms;
    V::ObjectModule& m_module;
    Kind m_kind = None;
};

class CModule : public CObject {
public:
    CModule(Parser& parser, const CFormsByClass& forms, V::Module& module) : CObject(parser), m_forms(forms), m_module(module)
    {
    }
    void OnAttribute(Utils::CStringRef name, Utils::CStringRef value) override
    {
        if (name.EqualsNoCase("name"))
            m_module.SetName(value.ToWide());
        else if (name.EqualsNoCase("private"))
            m_module.SetPrivate(value.ToBool());
        else if (name.EqualsNoCase("streamName"))
            m_module.SetStreamName(value.ToWide());
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (name.EqualsNoCase("Code")) {
            CCode reader(m_parser);
            m_parser.ReadElement(reader);
            if (!reader.code.empty())
                m_module.SetCode(reader.code);
        } else if (auto* object = dynamic_cast<V::ObjectModule*>(&m_module); object && name.EqualsNoCase("Owner")) {
            COwner reader(m_parser, m_forms, *object);
            m_parser.ReadElement(reader);
            ofBook = reader.OfBook();
            ownerSheet = std::move(reader.sheetName);
        }
    }
    // The document module's owner as the file names it.
    bool ofBook = false;
    std::u16string ownerSheet;

private:
    const CFormsByClass& m_forms;
    V::Module& m_module;
};

// The project's modules by name, so that each document module of the file
// finds the one it fills without a walk of the project: a project of many
// modules is read in n log n, not n squared.
class CModules : public CObject {
public:
    CModules(Parser& parser, Spreadsheet::Book& book, V::Project& project)
        : CObject(parser), m_book(book), m_project(project), m_forms(project.Forms())
    {
        for (const SharedPtr<V::Module>& module : project.Modules())
            if (module)
                m_byName.emplace(FoldedName(module->Name()), module.Get());
    }
    void OnChild(Utils::CStringRef name) override
    {
        Spreadsheet::Factory& factory = Spreadsheet::Factory::Current();
        if (name.EqualsNoCase("CodeModule")) {
            auto module = SharedPtr<V::Module>::Adopt(factory.CreateCodeModule());
            CModule reader(m_parser, m_forms, *module);
            m_parser.ReadElement(reader);
            Add(module);
        } else if (name.EqualsNoCase("ObjectModule")) {
            auto module = SharedPtr<V::ObjectModule>::Adopt(factory.CreateObjectModule());
            CModule reader(m_parser, m_forms, *module);
            m_parser.ReadElement(reader);
            // The document modules of the book and its sheets exist already:
            // the file fills in their code, each its owner's, whatever name
            // the module has now.
            if (V::ObjectModule* owned = OwnersModule(reader, module->Name())) {
                owned->SetCode(module->Code());
                return;
            }
            V::Module* existing = First(module->Name());
            if (existing && dynamic_cast<V::ObjectModule*>(existing)) {
                existing->SetCode(module->Code());
                return;
            }
            Add(module);
        }
    }

private:
    // The module of the book or sheet the file names as the module's owner,
    // renamed to the module's name; null for another owner or none.
    V::ObjectModule* OwnersModule(const CModule& reader, const std::u16string& name)
    {
        V::ObjectModule* owned = nullptr;
        Spreadsheet::Sheet* sheet = nullptr;
        if (reader.ofBook) {
            owned = m_book.V::ModuleOwner::Module();
        } else if (!reader.ownerSheet.empty()) {
            sheet = m_book.GetSheets().Item(std::u16string_view(reader.ownerSheet));
            owned = sheet ? sheet->Module() : nullptr;
        }
        if (!owned || name.empty() || Utils::EqualsNoCase(owned->Name(), name))
            return owned;
        // Another document's module that has the name takes this one's: the
        // file names each document's module in turn, so a name is held for a
        // moment by the module whose own entry renames it later.
        auto* holder = dynamic_cast<V::ObjectModule*>(First(name));
        if (holder && holder != owned && HasDocumentOwner(*holder)) {
            const std::u16string old = owned->Name();
            Rename(*owned, u"\x01");
            Rename(*holder, old);
        }
        Rename(*owned, name);
        return owned;
    }

    static bool HasDocumentOwner(const V::ObjectModule& module)
    {
        return dynamic_cast<Spreadsheet::Book*>(module.Owner()) || dynamic_cast<Spreadsheet::Sheet*>(module.Owner());
    }

    // Renames a document's module through its owner, which keeps its code
    // name with it.
    void Rename(V::ObjectModule& module, const std::u16string& name)
    {
        const std::u16string old = module.Name();
        if (auto* book = dynamic_cast<Spreadsheet::Book*>(module.Owner()))
            book->SetCodeName(name);
        else if (auto* sheet = dynamic_cast<Spreadsheet::Sheet*>(module.Owner()))
            sheet->SetCodeName(name);
        Reindex(&module, old);
    }

    void Reindex(V::Module* module, const std::u16string& old)
    {
        const auto [first, last] = m_byName.equal_range(FoldedName(old));
        for (auto it = first; it != last; ++it)
            if (it->second == module) {
                m_byName.erase(it);
                break;
            }
        m_byName.emplace(FoldedName(module->Name()), module);
    }

    void Add(const SharedPtr<V::Module>& module)
    {
        m_project.Modules().Insert(module);
        m_byName.emplace(FoldedName(module->Name()), module.Get());
    }

    // The first module of the project with the name, ignoring case.
    V::Module* First(const std::u16string& name) const
    {
        const auto [first, last] = m_byName.equal_range(FoldedName(name));
        if (first == last)
            return nullptr;
        if (std::next(first) == last)
            return first->second;
        // Twins under one name: the one the project lists first once it is
        // in order (the load holds the order until the document is read), by
        // group, then the earliest placed.
        V::Module* found = nullptr;
        std::pair<unsigned, unsigned> foundAt{Utils::Invalid<unsigned>, Utils::Invalid<unsigned>};
        for (auto it = first; it != last; ++it)
            if (const std::pair at{V::ModuleRank(*it->second), m_project.Modules().IndexOf(it->second)}; at < foundAt) {
                found = it->second;
                foundAt = at;
            }
        return found;
    }

    Spreadsheet::Book& m_book;
    V::Project& m_project;
    // The forms stay as they are while the project's Modules element is read.
    const CFormsByClass m_forms;
    // Every module of the project under its folded name; the modules stay
    // in the project while its Modules element is read.
    std::unordered_multimap<std::u16string, V::Module*> m_byName;
};

class CForms : public CObject {
public:
    CForms(Parser& parser, CContext& context, V::Project& project) : CObject(parser), m_context(context), m_project(project)
    {
    }
    void OnChild(Utils::CStringRef name) override
    {
        if (!name.EqualsNoCase("Form"))
            return;
        auto form = SharedPtr<V::Form>::Adopt(Spreadsheet::Factory::Current().CreateForm());
        m_project.Forms().Insert(form);
        ReadForm(m_parser, m_context, *form);
    }

private:
    CContext& m_context;
    V::Project& m_project;
};

} // namespace project_reader_detail

void CProjectReader::OnChild(Utils::CStringRef name)
{
    using namespace project_reader_detail;
    if (name.EqualsNoCase("Forms")) {
        CForms reader(m_parser, m_context, m_project);
        m_parser.ReadElement(reader);
    } else if (name.EqualsNoCase("Modules")) {
        CModules reader(m_parser, m_context.book, m_project);
        m_parser.ReadElement(reader);
    }
}

} // namespace XmlStorage::Load
