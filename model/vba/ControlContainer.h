#pragma once
// A control that holds an ordered collection of child controls: attaches
// them, numbers them inside a designed form, keeps the modified state of the
// tree consistent and announces additions and removals.

#include "model/vba/Control.h"
#include "model/vba/DesignExtender.h"

namespace Spreadsheet::Vba {

class ControlContainer : public Control,
                         public Spreadsheet::ObjectCollection<Control, Spreadsheet::SharedPtr<Control>> {
public:
    using Children = Spreadsheet::ObjectCollection<Control, Spreadsheet::SharedPtr<Control>>;

    explicit ControlContainer(std::int32_t kind);
    // Clones every child of the source, in order, into the copy.
    ControlContainer(const ControlContainer& other);
    ~ControlContainer() override;

    static unsigned TypeId() { return Spreadsheet::Cast::TypeIdOf<ControlContainer>(); }
    const void* Cast(std::uint32_t typeId) const override;
    void* Cast(std::uint32_t typeId) override;

    void OnModified() override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) const override;
    void Accept(Spreadsheet::Visitors::Vba::Control& visitor) override;
    // Removes every child, each with its removal notices, then announces
    // ControlContainer_ControlsChanged once.
    void ClearControls() override;
    void SetValue(const _st_variant& value) override;
    _st_variant Value() const override;

    // Notices that climb from a container to the top of the tree.
    virtual void OnControlAdded(Control* control);
    virtual void OnControlRemoved(Control* control);
    virtual void OnBeforeControlRemoved(Control* control, std::uint32_t index);

    // The largest identifier in the tree, at least 1.
    std::uint32_t MaxControlId() const;

    std::uint32_t PictureAlignment() const { return m_pictureAlignment; }
    std::uint8_t PictureSizeMode() const { return m_pictureSizeMode; }
    bool PictureTiling() const { return m_pictureTiling; }
    bool SelectFirstChild() const { return m_selectFirstChild; }
    std::uint32_t ShapeCookie() const { return m_shapeCookie; }
    void SetSelectFirstChild(bool selectFirstChild);
    // Plain stores for the loaders.
    void LoadPicture(std::uint32_t alignment, std::uint8_t sizeMode, bool tiling)
    {
        m_pictureAlignment = alignment;
        m_pictureSizeMode = sizeMode;
        m_pictureTiling = tiling;
    }
    void LoadShapeCookie(std::uint32_t cookie) { m_shapeCookie = cookie; }
    // Stored values the designer keeps; nothing here draws with them.
    std::uint32_t DrawBuffer() const { return m_drawBuffer; }
    void LoadDrawBuffer(std::uint32_t drawBuffer) { m_drawBuffer = drawBuffer; }
    // Null when the container has none; a copy of the container gets its own.
    const DesignExtender* GetDesignExtender() const { return m_designExtender.Get(); }
    void SetDesignExtender(const DesignExtender* extender);

protected:
    void OnInserted(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t index) override;
    void OnBeforeRemove(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t index) override;
    void OnRemoved(const Spreadsheet::SharedPtr<Control>& control, std::uint32_t index) override;

private:
    void AssignIdentifiers(Control& child);

    std::uint32_t m_value = 0; // carried and copied; nothing reads it
    std::uint32_t m_pictureAlignment = 2;
    std::uint8_t m_pictureSizeMode = 0;
    bool m_pictureTiling = false;
    bool m_selectFirstChild = true;
    std::uint32_t m_shapeCookie = 0;
    std::uint32_t m_drawBuffer = 0;
    Spreadsheet::SharedPtr<DesignExtender> m_designExtender;
};

} // namespace Spreadsheet::Vba
