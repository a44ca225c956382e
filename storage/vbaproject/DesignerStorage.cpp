/*
 * Loads and saves the designer storages of a VBA project's user forms. ReadDesigner checks the
 * frame text, adds a form to the project and lets a DesignerLoader descend from its controls into
 * nested frames and MultiPages; WriteDesigners goes the other way through SaveContainer and
 * SaveMultiPage, which call each other. In a container's storage, stream f holds its properties
 * and the list of sites, and stream o holds control data back to back in site order, with no
 * index. Child containers live in substorages named from the control's ID. Loading and saving must
 * agree on order and field numbers.
 */
#include "storage/vbaproject/DesignerStorage.h"

#include "foundation/CharCase.h"
#include "foundation/Strings.h"
#include "model/Book.h"
#include "model/Factory.h"
#include "model/vba/Containers.h"
#include "model/vba/Form.h"
#include "model/vba/Project.h"
#include "storage/vbaproject/FormControl.h"
#include "storage/vbaproject/ProjectText.h"

#include <string>

namespace VbStg::Impl {

namespace designer_detail {

using namespace Spreadsheet;
using namespace VbStg::Forms;

constexpr std::u16string_view DesignerStream = u"\u0003VBFrame";
constexpr std::u16string_view CompObjStream = u"\u0001CompObj";
constexpr std::u16string_view FormsDesigner = u"C62A69F0-16DC-11CE-9E98-00AA00574A4F";
constexpr FieldSpec PageFields[] = {{1, FieldKind::U32}, {2, FieldKind::U32}};
constexpr std::uint8_t TransitionEffectBit = 1;
constexpr std::uint8_t TransitionPeriodBit = 2;
constexpr FieldSpec MultiPageFields[] = {{1, FieldKind::U32}, {2, FieldKind::U32}};

// The width of the name field on a designer property line.
constexpr std::size_t NameColumns = 15;

// The buffer is sized from the stream's stated size and then cut to the count Read returns, so a
// short read leaves no zero bytes at the end to be parsed as data.
std::vector<std::uint8_t> ReadAll(const ComUtils::Storage& storage, std::u16string_view name)
{
    Platform::CompoundStream stream = ComUtils::OpenStream(storage, name);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

// Ids below ten get a leading zero: 7 gives i07, 12 gives i12 and 123 gives i123. Loading and
// saving both build the name here, so a change must still suit storages already written.
std::u16string SubStorageName(std::uint32_t id)
{
    std::string digits = std::to_string(id);
    if (id < 10)
        digits = "0" + digits;
    return u"i" + std::u16string(digits.begin(), digits.end());
}

std::u16string_view TrimSpaces(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}

// Compares the text between the first opening and the first closing brace with the designer's
// class id. A missing brace, or a closing one ahead of the opening one, gives false, which also
// keeps the length passed to substr from wrapping below zero.
bool NamesFormsDesigner(std::u16string_view text)
{
    const std::size_t open = text.find(u'{');
    const std::size_t close = text.find(u'}');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || open >= close)
        return false;
    return Utils::EqualsNoCase(text.substr(open + 1, close - open - 1), FormsDesigner);
}

// Reads an optional sign and the digits after it and stops at the first other character, so a
// trailing remark does not matter: "2   'CenterScreen" gives 2 and "-1" gives -1. Text without
// leading digits gives 0.
std::int32_t ParseInteger(std::u16string_view text)
{
    std::int64_t value = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 0x7FFFFFFF; ++i)
        value = value * 10 + (text[i] - u'0');
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Only indented lines with an equals sign count as properties. The Begin line supplies the class
// name, and the End line passes neither test and is skipped.
void ParseDesignerText(std::u16string_view text, Vba::Form& form)
{
    std::vector<std::u16string> lines;
    Utils::Split(text, u"\r\n", lines);
    std::int32_t startUpPosition = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (i == 0) {
            if (!Utils::EqualsNoCase(line, u"VERSION 5.00"))
                break;
            continue;
        }
        if (line.size() >= 5 && Utils::EqualsNoCase(line.substr(0, 5), u"begin")) {
            std::vector<std::u16string> parts;
            // DesignerText writes a space after the class name, so the line is trimmed before the
            // split. Begin, the braced id and the name make three parts; another count leaves the
            // class name as it was.
            Utils::Split(TrimSpaces(line), u" ", parts);
            if (parts.size() == 3)
                form.SetClassName(parts[2]);
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (line.empty() || line.front() != u' ' || equals == std::u16string_view::npos)
            continue;
        const std::u16string name(TrimSpaces(line.substr(0, equals)));
        std::u16string_view value = TrimSpaces(line.substr(equals + 1));
        // The value is kept as written, quotes included, because DesignerText puts it back
        // verbatim; quotes are stripped only for the typed properties below.
        form.DesignerProperties().values[name] = std::u16string(value);
        if (value.size() > 1 && value.front() == u'"' && value.back() == u'"')
            value = value.substr(1, value.size() - 2);
        // ShowModal is judged by the first character of its value: "0   'False" gives false and
        // "-1  'True" gives true. An empty value leaves the setting alone.
        if (Utils::EqualsNoCase(name, u"Caption"))
            form.SetCaption(std::u16string(value));
        else if (Utils::EqualsNoCase(name, u"ShowModal") && !value.empty())
            form.SetShowModal(value.front() != u'0');
        else if (Utils::EqualsNoCase(name, u"StartUpPosition"))
            startUpPosition = ParseInteger(value);
    }
    // Set after the loop so that a text without the property still gives the form a defined value,
    // 1.
    form.SetStartUpPosition(startUpPosition);
}

// Builds text that ParseDesignerText can read back: the leading spaces mark a property line, and
// no quotes are added since the stored values still carry theirs. Properties with an empty value
// are left out.
std::u16string DesignerText(const Vba::Form& form)
{
    std::u16string text = u"VERSION 5.00\r\nBegin {";
    text += FormsDesigner;
    text += u"} " + form.ClassName() + u" \r\n";
    for (const auto& [name, value] : form.DesignerProperties().values) {
        if (value.empty())
            continue;
        text += u"   " + name;
        // Pads the name to fifteen columns: Caption, seven letters, gets eight spaces. A longer
        // name still gets one space before the equals sign.
        text.append(name.size() < NameColumns ? NameColumns - name.size() : 1, u' ');
        text += u"=   " + value + u"   \r\n";
    }
    text += u"End\r\n";
    return text;
}

// Loads one form's control tree. The whole tree shares one failure flag, so the loader lists the
// name once however many parts fail, and goes on with what can still be read.
class DesignerLoader {
public:
    DesignerLoader(unsigned codePage, LoadFailures& failures, std::u16string name)
        : m_codePage(codePage), m_failures(failures), m_name(std::move(name))
    {
    }

    // Takes each plain control's data from the o reader in site order and descends into child
    // containers once the sites are done. With a parent given, the parent's class table replaces
    // the one read here, because ActiveX sites index into it.
    void LoadContainer(Vba::ControlContainer& container, const ComUtils::Storage& storage,
                       const CFormControlData* parent)
    {
        CFormControlData data;
        if (!ReadFormControl(ReadAll(storage, u"f"), data, m_codePage))
            Fail();
        if (parent)
            data.classTable = parent->classTable;
        ApplyFormControl(data, container);

        const std::vector<std::uint8_t> objects =
            ComUtils::HasElement(storage, u"o") ? ReadAll(storage, u"o") : std::vector<std::uint8_t>();
        RecordReader in(objects);
        std::vector<std::pair<Vba::Control*, std::uint32_t>> nested;
        for (const Record& site : data.sites) {
            const std::uint32_t kind = site.Value(7);
            const bool activeX = kind >= KindActiveX;
            auto control = SharedPtr<Vba::Control>::Adopt(
                Vba::Factory().CreateControl(activeX ? KindActiveX : static_cast<std::int32_t>(kind)));
            if (!control) {
                // A kind without a model: its data cannot be kept.
                Fail();
                // The data still occupies its place in the stream, so it must be stepped over by
                // the size in field 5, or the following controls would be read from the wrong
                // bytes.
                in.Skip(site.Value(5));
                continue;
            }
            if (activeX) {
                // The low fifteen bits index the class table: 0x8002 selects entry 2. An index
                // past the end leaves the class info unset, but the control is still kept.
                auto* x = dynamic_cast<Vba::Controls::ActiveX*>(control.Get());
                if (x && (kind & 0x7FFF) < data.classTable.size())
                    x->SetClassInfo(data.classTable[kind & 0x7FFF]);
            }
            ApplySite(site, *control);
            // Container children have no data in the o stream and wait in nested for their
            // substorages. An ActiveX control has data there, so it is let through separately.
            if (!IsContainerKind(control->Kind()) || activeX) {
                const std::size_t start = in.Position();
                if (!ReadControl(in, site, *control, m_codePage)) {
                    Fail();
                    // A failed read may stop anywhere, so the reader goes to the end the site
                    // states: start 200 and size 48 put the next control at 248.
                    in.Seek(start + site.Value(5));
                }
                if (in.Exhausted())
                    Fail();
            } else {
                nested.emplace_back(control.Get(), site.Value(2));
            }
            // The control is inserted even when its data failed to load. The raw pointers in
            // nested rely on the container to keep it alive after the local pointer goes.
            container.Insert(control);
        }
        // A child whose substorage is missing stays in the container without contents. MultiPage
        // is tested first because its storage has another layout, with a tab strip in o and an
        // extra x stream.
        for (const auto& [child, id] : nested) {
            const std::u16string name = SubStorageName(id);
            if (!ComUtils::HasElement(storage, name)) {
                Fail();
                continue;
            }
            if (auto* multiPage = dynamic_cast<Vba::Controls::MultiPage*>(child))
                LoadMultiPage(*multiPage, ComUtils::OpenStorage(storage, name));
            else if (auto* inner = dynamic_cast<Vba::ControlContainer*>(child))
                LoadContainer(*inner, ComUtils::OpenStorage(storage, name), parent ? parent : &data);
        }
    }

    // Combines three streams: f gives the page sites, o one tab strip record with per-page
    // captions, names and flags, and x the transitions. They are matched by position, so the pages
    // must be inserted in site order before the other two are applied.
    void LoadMultiPage(Vba::Controls::MultiPage& multiPage, const ComUtils::Storage& storage)
    {
        CFormControlData data;
        if (!ReadFormControl(ReadAll(storage, u"f"), data, m_codePage))
            Fail();
        const std::vector<std::uint8_t> objects = ReadAll(storage, u"o");
        RecordReader stripIn(objects);
        const TabStripRecord strip = ReadTabStrip(stripIn);
        for (const Record& site : data.sites) {
            // The tab strip has a site of its own, which SaveMultiPage puts first; it is not a
            // page and is passed over here.
            if (site.Value(7) != KindUserForm)
                continue;
            auto page = SharedPtr<Vba::Control>::Adopt(Vba::Factory().CreateControl(KindUserForm));
            auto* container = dynamic_cast<Vba::ControlContainer*>(page.Get());
            if (!container)
                continue;
            ApplySite(site, *page);
            const std::u16string name = SubStorageName(site.Value(2));
            if (ComUtils::HasElement(storage, name))
                LoadContainer(*container, ComUtils::OpenStorage(storage, name), nullptr);
            else
                Fail();
            multiPage.Insert(page);
        }
        // A record without properties, then one per page with its
        // transition; the MultiPage properties name the internal tab strip.
        const std::vector<std::uint8_t> extra = ReadAll(storage, u"x");
        RecordReader x(extra);
        // Record i belongs to page i - 1 and record 0 to none, so two pages take three records.
        // They must be consumed even where nothing is set, because the MultiPage's own properties
        // follow directly.
        for (unsigned i = 0; i <= multiPage.Count() && !x.Exhausted(); ++i) {
            Record pageProperties;
            x.ReadRecord(PageFields, pageProperties);
            auto* page = i > 0 ? dynamic_cast<Vba::Controls::UserForm*>(multiPage.Item(i - 1).Get()) : nullptr;
            if (!page)
                continue;
            if (pageProperties.Has(TransitionEffectBit))
                page->SetTransitionEffect(pageProperties.Value(TransitionEffectBit));
            if (pageProperties.Has(TransitionPeriodBit))
                page->SetTransitionPeriod(pageProperties.Value(TransitionPeriodBit));
        }
        Record properties;
        x.ReadRecord(MultiPageFields, properties);
        if (properties.Has(2))
            multiPage.SetTabStripID(properties.Value(2));

        // Applied before the strip's values below, so where both touch the same property the
        // strip's value stands.
        ApplyFormControl(data, multiPage);
        for (unsigned i = 0; i < multiPage.Count(); ++i) {
            Vba::Control& page = *multiPage.Item(i);
            if (i < strip.captions.size())
                if (auto* captioned = dynamic_cast<Vba::Controls::ControlWithCaption*>(&page))
                    captioned->SetCaption(strip.captions[i]);
            // A name that came with the page's site wins; the strip's name only fills a gap.
            if (i < strip.names.size() && page.Name().empty())
                page.SetName(strip.names[i]);
            if (i < strip.tags.size())
                page.SetTag(strip.tags[i]);
            if (i < strip.tips.size())
                page.SetControlTipText(strip.tips[i]);
            if (i < strip.accelerators.size())
                if (auto* form = dynamic_cast<Vba::Controls::UserForm*>(&page))
                    form->SetAccelForm(strip.accelerators[i]);
            // Bit 0 is visible and bit 1 enabled: 3 means both, 1 a visible but disabled page.
            // SaveMultiPage packs the same two bits.
            if (i < strip.flags.size()) {
                page.SetVisible((strip.flags[i] & 1) != 0);
                page.SetEnabled((strip.flags[i] & 2) != 0);
            }
        }
        const Record& record = strip.record;
        if (record.Has(0))
            multiPage.SetSelectedIndex(record.Value(0));
        if (record.Has(1))
            multiPage.SetBackColor(OleToRgb(record.Value(1)));
        if (record.Has(2))
            multiPage.SetForeColor(OleToRgb(record.Value(2)));
        if (record.Has(8))
            multiPage.SetTabOrientation(record.Value(8));
        if (record.Has(9))
            multiPage.SetTabStyle(record.Value(9));
        if (record.Has(11))
            multiPage.SetFixedWidth(record.Value(11));
        if (record.Has(12))
            multiPage.SetFixedHeight(record.Value(12));
        if (record.Has(4)) {
            const auto [width, height] = record.Pair(4);
            multiPage.SetSize(HiMetricToModel(width), HiMetricToModel(height));
        }
        if (record.Has(24))
            multiPage.SetMouseIcon(strip.mouseIcon);
        if (multiPage.GetFont())
            SetupFont(*multiPage.GetFont(), strip.font);
    }

    void Fail()
    {
        if (!m_failed)
            m_failures.push_back(m_name);
        m_failed = true;
    }

private:
    unsigned m_codePage;
    LoadFailures& m_failures;
    std::u16string m_name;
    bool m_failed = false;
};

void SaveMultiPage(const Vba::Controls::MultiPage& multiPage, const ComUtils::Storage& storage,
                   const CFormControlData* parent, unsigned codePage);

// Writes o before f, since each control's byte count has to be in its site before the site list
// goes out. Frames and MultiPages then get a substorage each.
void SaveContainer(const Vba::ControlContainer& container, const ComUtils::Storage& storage,
                   const CFormControlData* parent, unsigned codePage)
{
    CFormControlData data = BuildFormControl(container, parent);
    ByteWriter objects;
    for (unsigned i = 0; i < container.Count(); ++i) {
        const SharedPtr<Vba::Control> child = container.Item(i);
        // Containers are left out of o just as LoadContainer does not look for them there. The
        // index still advances for a skipped child, because data.sites[i] has to be the site of
        // item i.
        if (!child || (IsContainerKind(child->Kind()) && !dynamic_cast<const Vba::Controls::ActiveX*>(child.Get())))
            continue;
        // The size is the buffer's growth: 64 bytes before and 100 after give 36. LoadContainer
        // needs it to step over a control it cannot read.
        const std::size_t start = objects.Buffer().size();
        WriteControl(objects, *child);
        data.sites[i].SetIfNot(5, static_cast<std::uint32_t>(objects.Buffer().size() - start), 0);
    }
    ComUtils::WriteStream(storage, u"o", objects.Buffer());
    ComUtils::WriteStream(storage, u"f", WriteFormControl(data, codePage));
    if (ComUtils::HasElement(storage, CompObjStream))
        ComUtils::DestroyElement(storage, CompObjStream);
    for (const SharedPtr<Vba::Control>& child : container) {
        if (!child || (child->Kind() != KindFrame && child->Kind() != KindMultiPage))
            continue;
        const ComUtils::Storage sub = ComUtils::OpenOrCreateStorage(storage, SubStorageName(child->ID()));
        ComUtils::ClearStorage(sub);
        // The outermost container's data is handed down rather than the direct parent's, matching
        // LoadContainer, where nested frames take their class table from the top.
        if (const auto* multiPage = dynamic_cast<const Vba::Controls::MultiPage*>(child.Get()))
            SaveMultiPage(*multiPage, sub, parent ? parent : &data, codePage);
        else if (const auto* inner = dynamic_cast<const Vba::ControlContainer*>(child.Get()))
            SaveContainer(*inner, sub, parent ? parent : &data, codePage);
        ComUtils::Commit(sub);
    }
}

void SaveMultiPage(const Vba::Controls::MultiPage& multiPage, const ComUtils::Storage& storage,
                   const CFormControlData* parent, unsigned codePage)
{
    CFormControlData data = BuildFormControl(multiPage, nullptr);
    data.record.SetFlag(20, false);
    data.record.SetValue(6, data.Booleans() | CFormControlData::NoClassTable);
    Record stripSite;
    if (multiPage.TabStripID() != 0xFFFFFFFFu)
        stripSite.SetIfNot(2, multiPage.TabStripID(), 0);
    stripSite.SetValue(7, KindTabStrip);
    if (multiPage.TabIndex() != 0xFFFFFFFFu)
        stripSite.SetIfNot(6, multiPage.TabIndex() & 0xFFFF, 0xFFFF);
    stripSite.SetPair(8, 0, 0);

    TabStripRecord strip;
    // A selected index at or beyond the page count is not written; with three pages only 0 to 2
    // qualify.
    if (multiPage.SelectedIndex() < multiPage.Count())
        strip.record.SetIfNot(0, multiPage.SelectedIndex(), 0);
    strip.record.SetValue(20, multiPage.Count() + 4);
    strip.record.SetFlag(19, true);
    strip.record.SetValue(22, multiPage.Count());
    strip.record.SetPair(4, ModelToHiMetric(multiPage.Width()), ModelToHiMetric(multiPage.Height()));
    if (multiPage.GetFont())
        strip.font = BuildTextProps(*multiPage.GetFont());
    for (const SharedPtr<Vba::Control>& page : multiPage) {
        const auto* captioned = dynamic_cast<const Vba::Controls::ControlWithCaption*>(page.Get());
        const auto* form = dynamic_cast<const Vba::Controls::UserForm*>(page.Get());
        // Each list gets an entry for every page, an empty string where there is no caption,
        // because LoadMultiPage matches lists to pages by position.
        strip.captions.push_back(captioned ? captioned->Caption() : std::u16string());
        strip.tips.push_back(page->ControlTipText());
        strip.names.push_back(page->Name());
        strip.tags.push_back(page->Tag());
        strip.accelerators.push_back(form ? form->AccelForm() : std::u16string());
        strip.flags.push_back((page->Visible() ? 1u : 0u) | (page->Enabled() ? 2u : 0u));
    }
    ByteWriter objects;
    WriteTabStrip(objects, strip);
    stripSite.SetIfNot(5, static_cast<std::uint32_t>(objects.Buffer().size()), 0);
    // The site goes in only now because it needs the strip's written size, and it goes in front of
    // the sites of the pages.
    data.sites.insert(data.sites.begin(), stripSite);
    ComUtils::WriteStream(storage, u"o", objects.Buffer());
    ComUtils::WriteStream(storage, u"f", WriteFormControl(data, codePage));
    if (ComUtils::HasElement(storage, CompObjStream))
        ComUtils::DestroyElement(storage, CompObjStream);

    const CFormControlData* pageParent = parent ? parent : &data;
    RecordWriter x;
    x.WriteRecord(PageFields, Record{}, 0, 2);
    Record properties;
    properties.SetValue(1, multiPage.Count());
    if (multiPage.TabStripID() != 0xFFFFFFFFu)
        properties.SetValue(2, multiPage.TabStripID());
    for (const SharedPtr<Vba::Control>& page : multiPage) {
        Record pageProperties;
        if (const auto* form = dynamic_cast<const Vba::Controls::UserForm*>(page.Get())) {
            if (form->TransitionEffect())
                pageProperties.SetValue(TransitionEffectBit, *form->TransitionEffect());
            if (form->TransitionPeriod())
                pageProperties.SetValue(TransitionPeriodBit, *form->TransitionPeriod());
        }
        // Written even when the page has no transition; dropping one would shift the settings of
        // the pages after it.
        x.WriteRecord(PageFields, pageProperties, 0, 2);
        const auto* container = dynamic_cast<const Vba::ControlContainer*>(page.Get());
        if (!container)
            continue;
        const ComUtils::Storage sub = ComUtils::OpenOrCreateStorage(storage, SubStorageName(page->ID()));
        ComUtils::ClearStorage(sub);
        SaveContainer(*container, sub, pageParent, codePage);
        ComUtils::Commit(sub);
    }
    // The order is fixed: page records, then these properties, then the IDs in page order.
    // LoadMultiPage reads up to the properties and does not use the IDs.
    x.WriteRecord(MultiPageFields, properties, 0, 2);
    for (const SharedPtr<Vba::Control>& page : multiPage)
        x.Out().U32(page->ID());
    ComUtils::WriteStream(storage, u"x", x.Out().Buffer());
}

} // namespace designer_detail

// A false result means no form was added, though a storage error before that point is still listed
// as a failure. Once the form is inserted, an error only adds the name to the failures, and the
// result is true.
bool ReadDesigner(const ComUtils::Storage& root, const std::u16string& name, Spreadsheet::Book& book,
                  Spreadsheet::Vba::Module&, LoadFailures& failures)
{
    using namespace designer_detail;
    Vba::Project& project = book.GetProject();
    const unsigned codePage = project.Settings().codePage;
    SharedPtr<Vba::Form> form;
    try {
        // The first element whose name matches without regard to case decides; if it is a stream,
        // OpenStorage is not tried on it.
        const bool isStorage = [&] {
            for (const Platform::CompoundElement& element : root.Elements())
                if (Utils::EqualsNoCase(element.name, name))
                    return element.isStorage;
            return false;
        }();
        if (!isStorage)
            return false;
        const ComUtils::Storage storage = ComUtils::OpenStorage(root, name);
        if (!ComUtils::HasElement(storage, DesignerStream))
            return false;
        const std::u16string text = DecodeText(ReadAll(storage, DesignerStream), codePage);
        if (text.empty() || !NamesFormsDesigner(text))
            return false;
        form = SharedPtr<Vba::Form>::Adopt(Factory::Current().CreateForm());
        project.Forms().Insert(form);
        ParseDesignerText(text, *form);
        // The form needs a class name because BindOwner finds it by that name and WriteDesigners
        // names its storage after it.
        if (form->ClassName().empty())
            form->SetClassName(name);
        DesignerLoader(codePage, failures, name).LoadContainer(*form, storage, nullptr);
    } catch (const ComUtils::CError&) {
        failures.push_back(name);
    }
    return static_cast<bool>(form);
}

// Empties each storage before writing, so substorages of controls that have since been removed do
// not linger. The text is encoded with the project's code page, the one ReadDesigner decodes with.
// Null entries are passed over.
void WriteDesigners(const ComUtils::Storage& root, const Spreadsheet::Vba::Project& project)
{
    using namespace designer_detail;
    const unsigned codePage = project.Settings().codePage;
    for (const SharedPtr<Vba::Form>& form : project.Forms()) {
        if (!form)
            continue;
        const ComUtils::Storage storage = ComUtils::OpenOrCreateStorage(root, form->ClassName());
        ComUtils::ClearStorage(storage);
        const std::string text = EncodeText(DesignerText(*form), codePage);
        ComUtils::WriteStream(storage, DesignerStream, std::vector<std::uint8_t>(text.begin(), text.end()));
        SaveContainer(*form, storage, nullptr, codePage);
        ComUtils::Commit(storage);
    }
}

} // namespace VbStg::Impl
