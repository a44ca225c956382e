#include "vba/objects/SheetProtection.h"

#include "vba/objects/Range.h"

#include "vba/ValueReaders.h"

#include "foundation/CharCase.h"
#include "foundation/Checksum.h"
#include "foundation/CodePages.h"
#include "model/Application.h"
#include "model/ClipboardModel.h"
#include "model/Datasheet.h"
#include "model/ProtectionOptions.h"
#include "platform/IteratedPasswordHash.h"

#include <cmath>

namespace VBE {

namespace protection_members_detail {

namespace P = Spreadsheet::Protection;

// The longest password the verifier covers, in ANSI bytes.
constexpr std::size_t MaxPasswordBytes = 255;

// xlNoSelection: neither locked nor unlocked cells may be selected.
constexpr std::int32_t NoSelection = -4142;

void RaiseProtectionError(const Spreadsheet::Sheet& sheet, const std::u16string& message)
{
    RaiseMemberError(u"[Sheet '" + sheet.Name() + u"']: " + message);
}

// The model gives every sheet options from the start, so removing them
// puts back the fresh ones of the sheet's kind: unprotected, no password,
// no selection rule.
void RemoveProtectionOptions(Spreadsheet::Sheet& sheet)
{
    if (Spreadsheet::Cast::To<Spreadsheet::Datasheet>(&sheet))
        sheet.SetProtection(Spreadsheet::MakeShared<P::OptionsDatasheet>());
    else
        sheet.SetProtection(Spreadsheet::MakeShared<P::Options>());
}

// A pending copy marquee ends when protection changes.
void EndClipboardSource() { Spreadsheet::Application::Instance().GetClipboard().Clear(); }

struct CProtectFlag {
    std::uint32_t bit;
    bool fallback;
};

void ProtectSheet(Spreadsheet::Sheet& sheet, const CArguments& arguments)
{
    static const std::vector<std::u16string> names{
        u"password",           u"drawingobjects",         u"contents",
        u"scenarios",          u"userinterfaceonly",      u"allowformattingcells",
        u"allowformattingcolumns", u"allowformattingrows", u"allowinsertingcolumns",
        u"allowinsertingrows", u"allowinsertinghyperlinks", u"allowdeletingcolumns",
        u"allowdeletingrows",  u"allowsorting",           u"allowfiltering",
        u"allowusingpivottables"};
    // In the order of the names after the password.
    static const CProtectFlag flags[] = {
        {P::DrawingObjects, true},       {P::Contents, true},           {P::Scenarios, true},
        {P::UserInterfaceOnly, false},   {P::FormattingCells, false},   {P::FormattingColumns, false},
        {P::FormattingRows, false},      {P::InsertingColumns, false},  {P::InsertingRows, false},
        {P::InsertingHyperlinks, false}, {P::DeletingColumns, false},   {P::DeletingRows, false},
        {P::Sorting, false},             {P::Filtering, false},         {P::UsingPivotTables, false}};
    std::vector<_st_variant*> slots;
    arguments.MapByName(names, slots);

    std::uint16_t verifier = 0;
    if (slots[0] && !SheetPasswordVerifier(ResolveValue(slots[0], true).ToString(), verifier))
        // A verifier of 0 would protect the sheet without any password.
        return RaiseProtectionError(sheet, u"Protect: Password is too long");

    auto options = Spreadsheet::MakeShared<P::OptionsDatasheet>();
    options->SetFlag(P::On, true);
    options->SetPasswordHash(verifier);
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        if (const _st_variant* value = slots[i + 1])
            options->SetFlag(flags[i].bit, ArgumentAs<bool>(value, flags[i].fallback, VariantType::Boolean));
    }
    sheet.SetProtection(options);
    EndClipboardSource();
}

// A sheet protected by the package format's newer scheme alone has the
// verifier 0 and its password only in the salted hash.
bool HasPassword(const P::Options& options) { return options.PasswordHash() != 0 || !options.hashValue.empty(); }

// The password opens the options only when it matches every hash they hold:
// the verifier and, where the file gave one, the salted hash (which an
// algorithm this program does not know never matches). The verifier alone
// is easily forged, so a matching verifier does not stand in for the hash.
bool PasswordOpens(const P::Options& options, std::u16string_view password)
{
    std::uint16_t verifier = 0;
    if (!SheetPasswordVerifier(password, verifier))
        return false;
    if (options.hashValue.empty())
        return verifier == options.PasswordHash();
    return (options.PasswordHash() == 0 || verifier == options.PasswordHash()) &&
           Platform::MatchesIteratedHash(password, options.AlgorithmName(), options.hashValue, options.saltValue,
                                         options.spinCount);
}

void UnprotectSheet(Spreadsheet::Sheet& sheet, const CArguments& arguments)
{
    P::Options& options = sheet.GetProtection();
    if (arguments.Count() == 0 && !HasPassword(options)) {
        RemoveProtectionOptions(sheet);
    } else if (options.HasFlag(P::On)) {
        // A missing password is the empty text, which matches no password.
        const _st_variant* given = arguments.Value(0);
        if (!PasswordOpens(options, given && given->IsString() ? given->GetString() : u""))
            return RaiseProtectionError(sheet, u"Unprotect method failed.");
        options.SetFlag(P::On, false);
        options.SetPasswordHash(0);
        options.SetAlgorithmName({});
        options.hashValue.clear();
        options.saltValue.clear();
        options.spinCount = 0;
    }
    EndClipboardSource();
}

void SetSelectionRestriction(Spreadsheet::Datasheet& sheet, const _st_variant& value)
{
    const _st_variant read = ResolveValue(&value, true);
    if (!read.IsNumber())
        return RaiseProtectionError(sheet, u"EnableSelection: Invalid type");
    const double number = std::trunc(read.ToDouble());
    bool locked = false;
    bool unlocked = false;
    if (number == 1) {
        locked = true;
    } else if (number == NoSelection) {
        locked = unlocked = true;
    } else if (number != 0) {
        return RaiseProtectionError(sheet, u"EnableSelection: Invalid argument");
    }
    P::Options& options = sheet.GetProtection();
    options.SetFlag(P::SelectingLockedCells, locked);
    options.SetFlag(P::SelectingUnlockedCells, unlocked);
}

double SelectionRestriction(const Spreadsheet::Sheet& sheet)
{
    const P::Options& options = sheet.GetProtection();
    if (!dynamic_cast<const P::OptionsDatasheet*>(&options) || !options.HasFlag(P::SelectingLockedCells))
        return 0;
    return options.HasFlag(P::SelectingUnlockedCells) ? NoSelection : 1;
}

} // namespace protection_members_detail

using namespace protection_members_detail;

bool SheetPasswordVerifier(std::u16string_view password, std::uint16_t& verifier)
{
    char ansi[MaxPasswordBytes + 2];
    const std::size_t length = Utils::CopyToAnsiBuffer(password, ansi, sizeof ansi);
    if (length > MaxPasswordBytes)
        return false;
    verifier = Utils::PasswordVerifier(std::string_view(ansi, length));
    return true;
}

bool InvokeSheetProtection(Spreadsheet::Sheet& sheet, const std::u16string& name, const CArguments& arguments)
{
    if (Utils::EqualsNoCase(name, u"Unprotect")) {
        UnprotectSheet(sheet, arguments);
        return true;
    }
    if (Utils::EqualsNoCase(name, u"Protect") && Spreadsheet::Cast::To<Spreadsheet::Datasheet>(&sheet)) {
        ProtectSheet(sheet, arguments);
        return true;
    }
    return false;
}

bool GetSheetProtection(Spreadsheet::Sheet& sheet, const std::u16string& name, _st_variant& result)
{
    if (!Utils::EqualsNoCase(name, u"EnableSelection") || !Spreadsheet::Cast::To<Spreadsheet::Datasheet>(&sheet))
        return false;
    result = SelectionRestriction(sheet);
    return true;
}

bool SetSheetProtection(Spreadsheet::Sheet& sheet, const std::u16string& name, const _st_variant& value)
{
    auto* worksheet = Spreadsheet::Cast::To<Spreadsheet::Datasheet>(&sheet);
    if (!Utils::EqualsNoCase(name, u"EnableSelection") || !worksheet)
        return false;
    SetSelectionRestriction(*worksheet, value);
    return true;
}

} // namespace VBE
