#pragma once
// What stays allowed while a sheet or book is protected, and the password
// hash. Enforcing it belongs to the user interface.

#include "foundation/EventSender.h"
#include "foundation/Object.h"

#include <cstdint>
#include <string>

namespace Spreadsheet::Protection {
class Options;
class OptionsDatasheet;
} // namespace Spreadsheet::Protection

namespace Spreadsheet::Visitors::Protection {
class Options {
public:
    virtual ~Options() = default;
    virtual void Visit(Spreadsheet::Protection::OptionsDatasheet&) {}
    virtual void Visit(Spreadsheet::Protection::Options&) {}
    virtual void Visit(const Spreadsheet::Protection::OptionsDatasheet&) {}
    virtual void Visit(const Spreadsheet::Protection::Options&) {}
};
} // namespace Spreadsheet::Visitors::Protection

namespace Spreadsheet::Protection {

// Flag bits, named after the protect arguments they map to.
enum Flag : std::uint32_t {
    Contents = 0x00001,
    DrawingObjects = 0x00002,
    On = 0x00004,
    Scenarios = 0x00008,
    UserInterfaceOnly = 0x00010,
    FormattingCells = 0x00020,
    FormattingColumns = 0x00040,
    FormattingRows = 0x00080,
    InsertingColumns = 0x00100,
    InsertingRows = 0x00200,
    InsertingHyperlinks = 0x00400,
    DeletingColumns = 0x00800,
    DeletingRows = 0x01000,
    Sorting = 0x02000,
    Filtering = 0x04000,
    UsingPivotTables = 0x08000,
    SelectingLockedCells = 0x10000,
    SelectingUnlockedCells = 0x20000,
};

class Options : public Spreadsheet::Object, public EventService::CSender {
public:
    Options() = default;

    virtual void Accept(Visitors::Protection::Options& visitor) const { visitor.Visit(*this); }
    virtual void Accept(Visitors::Protection::Options& visitor) { visitor.Visit(*this); }

    std::uint32_t Flags() const noexcept { return m_flags; }
    // The bits count as set when any of them is. When that already matches
    // on, nothing changes; otherwise all of them are set or cleared and
    // Protection_Changed is sent.
    void SetFlag(std::uint32_t bits, bool on);
    bool HasFlag(std::uint32_t bits) const noexcept { return (m_flags & bits) != 0; }
    // The whole bit set as a file stores it; sends nothing.
    void SetFlags(std::uint32_t flags) noexcept { m_flags = flags; }
    std::uint16_t PasswordHash() const noexcept { return m_passwordHash; }
    // Sends Protection_PasswordChanged when the hash changes.
    void SetPasswordHash(std::uint16_t hash);
    const std::u16string& AlgorithmName() const noexcept { return m_algorithmName; }
    void SetAlgorithmName(const std::u16string& name) { m_algorithmName = name; }
    // The salted hash of the newer scheme beside its algorithm: hash and
    // salt as the file gives them (base64) and the iteration count, kept so
    // that an unprotect can verify a password against them.
    std::u16string hashValue;
    std::u16string saltValue;
    std::uint32_t spinCount = 0;

protected:
    void SetInitialFlag(std::uint32_t bits) { m_flags |= bits; }

private:
    std::u16string m_algorithmName;
    std::uint32_t m_flags = Contents | DrawingObjects;
    std::uint16_t m_passwordHash = 0;
};

// A worksheet's options, which also protect scenarios from the start.
class OptionsDatasheet : public Options {
public:
    OptionsDatasheet() { SetInitialFlag(Scenarios); }
    void Accept(Visitors::Protection::Options& visitor) const override { visitor.Visit(*this); }
    void Accept(Visitors::Protection::Options& visitor) override { visitor.Visit(*this); }
};

} // namespace Spreadsheet::Protection
