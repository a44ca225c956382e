#pragma once
// A cell comment: its author and text, the cell it belongs to and the note
// shape that shows it.

#include "foundation/SharedPtr.h"
#include "model/RichText.h"
#include "model/vba/ControlData.h"

#include <cstdint>
#include <string>

namespace Spreadsheet {

class Cell;
namespace Shapes {
class Note;
}

class Comment : public Vba::ControlData {
public:
    Comment() : m_text(MakeShared<RichText::Text>()) {}
    Comment(const Comment&) = delete;
    Comment& operator=(const Comment&) = delete;
    ~Comment() override;
    static unsigned TypeId() { return Cast::TypeIdOf<Comment>(); }
    const void* Cast(unsigned typeId) const override { return typeId == TypeId() ? this : ControlData::Cast(typeId); }
    void* Cast(unsigned typeId) override { return typeId == TypeId() ? this : ControlData::Cast(typeId); }

    const std::u16string& Author() const { return m_author; }
    void SetAuthor(const std::u16string& author) { m_author = author; }
    const SharedPtr<RichText::Text>& GetText() const { return m_text; }

    // Kept by the loaders as read.
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;

    Cell* GetCell() const { return m_cell; }
    void SetCell(Cell* cell) { m_cell = cell; }
    Shapes::Note* GetNote() const { return m_note; }
    // Also tells the notes: a note that goes lets go of the comments it
    // shows without a walk of its sheet's comments.
    void SetNote(Shapes::Note* note);

private:
    std::u16string m_author;
    SharedPtr<RichText::Text> m_text;
    Cell* m_cell = nullptr;          // not counted: the sheet owns both
    Shapes::Note* m_note = nullptr;  // not counted: the sheet's shape list owns it

    friend class Shapes::Note;
};

} // namespace Spreadsheet
