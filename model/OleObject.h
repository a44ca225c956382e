#pragma once
// Embedded documents of other programs. The model keeps each as the bytes it
// was read with, so saving writes them back unchanged; nothing here, or on
// this platform, opens or runs them.

#include "foundation/Collection.h"
#include "foundation/EventReceiver.h"
#include "foundation/EventSender.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Spreadsheet {

class Sheet;

class OleObject : public Object {
public:
    static constexpr std::int32_t NoShape = -1;

    const std::vector<std::uint8_t>& Data() const noexcept { return m_data; }
    void SetData(std::vector<std::uint8_t> data) { m_data = std::move(data); }
    const std::u16string& FileName() const noexcept { return m_fileName; }
    void SetFileName(const std::u16string& name) { m_fileName = name; }
    const std::u16string& ProgId() const noexcept { return m_progId; }
    void SetProgId(const std::u16string& progId) { m_progId = progId; }
    std::int32_t ShapeId() const noexcept { return m_shapeId; }
    void SetShapeId(std::int32_t id) { m_shapeId = id; }
    // Shows the embedded document. The model keeps only its bytes, so its
    // own does nothing; the application opens what it can.
    virtual void Open() {}
    // The sheet whose list holds the object; null while in none.
    Sheet* GetSheet() const noexcept { return m_sheet; }
    void SetSheet(Sheet* sheet) { m_sheet = sheet; }

private:
    std::vector<std::uint8_t> m_data;
    std::u16string m_fileName;
    std::u16string m_progId;
    std::int32_t m_shapeId = NoShape;
    Sheet* m_sheet = nullptr;
};

class OleObjects : public Object,
                   public Collection<SharedPtr<OleObject>>,
                   public EventService::CReceiver,
                   public EventService::CSender {
public:
    explicit OleObjects(Sheet* sheet) : m_sheet(sheet) {}
    Sheet* GetSheet() const noexcept { return m_sheet; }

protected:
    void OnInserted(const SharedPtr<OleObject>& object) override
    {
        if (object)
            object->SetSheet(m_sheet);
    }
    void OnRemoved(const SharedPtr<OleObject>& object) override
    {
        if (object)
            object->SetSheet(nullptr);
    }

private:
    Sheet* m_sheet;
};

} // namespace Spreadsheet
