#pragma once
// The model object base: an intrusive reference count with two flag bits, the
// owning book and a change hook.

#include "foundation/Cast.h"

#include <cstdint>

namespace Spreadsheet {

class Book;

class Object : public Cast::Object {
public:
    // Reference word layout.
    static constexpr std::uint32_t CountMask = 0x3FFFFFFFu;
    static constexpr std::uint32_t NewObjectBit = 0x40000000u;
    static constexpr std::uint32_t ModifiedBit = 0x80000000u;
    static constexpr std::uint32_t FlagMask = NewObjectBit | ModifiedBit;
    // Count 1 (owned by the creator), new-object mark set, not modified.
    static constexpr std::uint32_t InitialWord = NewObjectBit | 1u;

    Object() noexcept = default;
    // A copy is a new object: the count and flags are never copied, so that
    // assigning one format record to another leaves both owners' counts intact.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }

    virtual const Book* GetBook() const { return nullptr; }
    virtual Book* GetBook() { return nullptr; }
    // Called by SetModified while change tracking is on.
    virtual void OnModified() {}

    void AddRef() noexcept { m_word = (m_word & FlagMask) | ((m_word + 1) & CountMask); }

    // Destroys the object when this was its last reference.
    void Release() noexcept
    {
        if ((m_word & CountMask) == 1) {
            delete this;
            return;
        }
        m_word = (m_word & FlagMask) | ((m_word - 1) & CountMask);
    }

    void SetModified(bool modified)
    {
        if (!s_changeTracking)
            return;
        m_word = modified ? (m_word | ModifiedBit) : (m_word & ~ModifiedBit);
        OnModified();
    }

    std::uint32_t ReferenceWord() const noexcept { return m_word; }
    std::uint32_t RefCount() const noexcept { return m_word & CountMask; }
    bool IsModified() const noexcept { return (m_word & ModifiedBit) != 0; }
    bool IsNewObject() const noexcept { return (m_word & NewObjectBit) != 0; }
    // For the book loader only: a sheet read from the book itself is not new.
    void ClearNewObjectMark() noexcept { m_word &= ~NewObjectBit; }

    // The modified flag alone, without OnModified: for an owner that has
    // done what OnModified would do for many objects at once.
    void ClearModifiedMark() noexcept { m_word &= ~ModifiedBit; }

    // The application's change-tracking switch; SetModified does nothing while
    // it is off.
    static void SetChangeTracking(bool on) noexcept { s_changeTracking = on; }
    static bool ChangeTracking() noexcept { return s_changeTracking; }

private:
    static inline bool s_changeTracking = false;
    std::uint32_t m_word = InitialWord;
};

} // namespace Spreadsheet
