#pragma once
// The common base of a book's sheets: tab and code names, the sheet index that
// references and cells carry, visibility and activation, and what every sheet
// carries for printing, protection, OLE objects and shapes.

#include "foundation/EventReceiver.h"
#include "foundation/CellReference.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"
#include "model/Color.h"
#include "model/Names.h"
#include "model/PrintSettings.h"
#include "model/SheetVisitor.h"
#include "model/vba/Module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {

class BookServices;
class OleObjects;
class ShapeList;
class SheetHeaders;
class Sheets;
namespace Protection {
class Options;
}
namespace Print {
class Options;
}
namespace Shapes {
class Shape;
}

class Sheet : public Object, public EventService::CReceiver, public Vba::ModuleOwner {
public:
    static constexpr uint32_t DatasheetKind = 1002;

    // The sheet index never changes; the code name starts as "Sheet<index>".
    Sheet(BookServices* book, uint32_t sheetIndex);
    ~Sheet() override;

    const void* Cast(unsigned /*typeId*/) const override { return nullptr; }
    void* Cast(unsigned /*typeId*/) override { return nullptr; }
    const Book* GetBook() const override;
    Book* GetBook() override;
    virtual void Accept(Visitors::Sheet& visitor) { visitor.Visit(*this); }
    virtual void Accept(Visitors::Sheet& visitor) const { visitor.Visit(*this); }
    // As the owner of its document module.
    void Accept(Visitors::Vba::ModuleOwner& visitor) override;
    void Accept(Visitors::Vba::ModuleOwner& visitor) const override;

    virtual void OnActivation(bool activate) { FireActivation(activate); }
    // Makes the sheet the active sheet of its book's active window.
    virtual void Activate();
    // Set: marks the book modified too. Cleared: clears the shapes' marks.
    virtual void MarkModified(bool modified);
    virtual uint32_t SheetKind() const { return 0; }
    // Called by the shape list when a shape of this sheet joins or leaves it,
    // and by a shape of this sheet whose cell changed.
    virtual void OnShapeAdded(Shapes::Shape& /*shape*/) {}
    virtual void OnShapeRemoved(Shapes::Shape& /*shape*/) {}
    virtual void OnShapeCellChanged(Shapes::Shape& /*shape*/, int32_t /*oldRow*/, int32_t /*oldColumn*/) {}
    // Sends Sheet_Activate or Sheet_Deactivate.
    virtual void FireActivation(bool activate);

    BookServices* Owner() const { return m_book; }
    bool Modified() const { return m_modified != 0; }
    uint16_t SheetIndex() const { return static_cast<uint16_t>(m_sheetIndex); }
    const std::u16string& Name() const { return m_name; }
    const std::u16string& CodeName() const { return m_codeName; }
    uint8_t Visibility() const { return m_visibility; }
    bool IsVisible() const { return m_visibility == 0; }

    // Ignores an empty text and a change of letter case alone; an empty code
    // name takes the tab name too.
    void SetName(const std::u16string& name);
    // Renames the sheet's document module too; throws Spreadsheet::Exception
    // when another module of the project has that name.
    void SetCodeName(const std::u16string& codeName);
    // The tab position in the book, all ones when in none.
    uint32_t Index() const;
    // Whether a book's sheets hold the sheet: false once it is removed.
    bool IsInBook() const { return m_sheets != nullptr; }
    // 0 shows the sheet, any other value hides it. Answers true when refused:
    // the last visible sheet of an opened book stays visible.
    bool SetVisibility(uint8_t visibility);

    // The reference a text names; a text that names no sheet means this one.
    _st_ref ResolveReference(const std::u16string& text) const;

    const EventService::CSender& Sender() const { return m_sender; }
    // The names local to the sheet.
    Names& GetNames() const { return *m_names; }
    // The shapes drawn over the sheet, in drawing order.
    ShapeList& GetShapes() const { return *m_shapes; }
    OleObjects& GetOleObjects() const { return *m_oleObjects; }
    SheetHeaders& GetHeaders() const { return *m_headers; }
    PageSetup& GetPageSetup() const { return *m_pageSetup; }
    const Print::PageSettings& GetPageSettings() const { return m_pageSettings; }
    // Copies the record and sends Sheet_PageSettingsChanged.
    void SetPageSettings(const Print::PageSettings& settings);
    Protection::Options& GetProtection() const { return *m_protection; }
    // Replaces the options and sends Sheet_ProtectionChanged.
    void SetProtection(SharedPtr<Protection::Options> options);
    const Color& TabColor() const { return m_tabColor; }
    void SetTabColor(const Color& color) { m_tabColor = color; }
    // The picture drawn behind the cells, as stored; empty for none.
    const std::vector<std::uint8_t>& BackgroundPicture() const { return m_backgroundPicture; }
    void SetBackgroundPicture(std::vector<std::uint8_t> bytes) { m_backgroundPicture = std::move(bytes); }
    // Hands the sheet and the options to the application's PrintOut.
    void PrintOut(const Print::Options& options);

    // Protection changes become Sheet_ProtectionChanged; page-setup and
    // shape-list changes are passed on.
    void OnEventFired(const EventService::CEvent& event) override;

protected:
    EventService::CSender m_sender;

private:
    friend class Sheets;
    void LeaveBook();

    BookServices* m_book;
    // The collection that finds this sheet by name, told of renames.
    Sheets* m_sheets = nullptr;
    uint8_t m_modified = 0;
    std::u16string m_codeName;
    SharedPtr<SheetHeaders> m_headers;
    uint32_t m_sheetIndex;
    std::u16string m_name;
    uint8_t m_visibility = 0;
    SharedPtr<Names> m_names;
    SharedPtr<OleObjects> m_oleObjects;
    Print::PageSettings m_pageSettings;
    SharedPtr<PageSetup> m_pageSetup;
    SharedPtr<Protection::Options> m_protection;
    Color m_tabColor;
    std::vector<std::uint8_t> m_backgroundPicture;
    // Last: its shapes let go of the sheet's channel before it closes.
    SharedPtr<ShapeList> m_shapes;
};

} // namespace Spreadsheet
