#pragma once
// The book's number-format table with its parsed formats: formatting by
// identifier and by code, the kind of a format, and the increase-decimal and
// decrease-decimal commands.

#include "workbook/formats/FormatCode.h"
#include "workbook/formats/FormatValue.h"
#include "workbook/formats/TextFunction.h"

#include "foundation/Cast.h"
#include "model/FormattedValue.h"
#include "model/NumberFormats.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace FormatProcessor {

// Kinds of a format, as FormatKind answers them.
enum EFormatKind : std::uint8_t {
    KindGeneral = 0,
    KindNumber = 1,
    KindCurrency = 2,
    KindAccounting = 3,
    KindDate = 4,
    KindTime = 5,
    KindPercentage = 6,
    KindText = 7,
    KindCustom = 8,
};

// "General", "Number", ... "Custom"; empty for other values.
std::u16string_view FormatKindName(std::uint8_t kind);

// The kind of a parsed format (the identifier's fixed kinds aside).
std::uint8_t ClassifyFormat(const CParsedFormat& format);
// Whether a date section shows a day or a year (a date) or only time parts.
bool ShowsDate(const CDateFormat& format);

// The code with one decimal place more or less in every section of digits;
// the code itself when nothing changes or it would not fit 4096 characters.
std::u16string ChangeDecimals(std::u16string_view code, bool increase);

namespace NumberFormats {

// What the book's layers reach through the table's cast.
class CImpl {
public:
    using Id = Spreadsheet::NumberFormats::Id;
    // The parsed format of an identifier (its stored or built-in code); null
    // when the identifier has none.
    virtual CParsedFormat ParsedFormat(Id id) const = 0;
    virtual Id DecreaseDecimals(Id id) = 0;
    virtual Id IncreaseDecimals(Id id) = 0;
    // The book that tests the formats' conditions; null for the numeric test.
    virtual void SetConditionEvaluator(const IConditionEvaluator* evaluator) = 0;

protected:
    ~CImpl() = default;
};

} // namespace NumberFormats

// The parsed formats of one table, by identifier: stored codes when they are
// added, built-in codes on first use.
class CFormatCache {
public:
    using Id = Spreadsheet::NumberFormats::Id;

    explicit CFormatCache(const Spreadsheet::NumberFormats& table) : m_table(table) {}

    void Added(Id id);
    CParsedFormat Find(Id id) const;
    void FormatById(Spreadsheet::FormattedValue& out, Id id, const _st_variant& value) const;
    std::uint8_t Kind(Id id) const;
    // The code of an identifier: the table's own text, else the built-in code.
    std::u16string Code(Id id) const;
    // The table's book counts its dates from 1904.
    bool UsesDate1904() const;

    const IConditionEvaluator* evaluator = nullptr;

private:
    struct CEntry {
        CParsedFormat parsed;
        bool stored = false;  // parsed from the table's own text, not a built-in code
    };
    // The cached entry of an identifier; a stored code the table no longer
    // holds (the table was cleared) is dropped.
    const CEntry* Cached(Id id) const;

    const Spreadsheet::NumberFormats& m_table;
    mutable std::map<Id, CEntry> m_parsed;
};

// The table layer over the model's table type.
template <class Base>
class CNumberFormats : public Base, public NumberFormats::CImpl {
public:
    using Id = Spreadsheet::NumberFormats::Id;

    // A book with this table formats TEXT() results with the same engine.
    CNumberFormats() : m_cache(std::make_unique<CFormatCache>(*this)) { InstallTextFunction(); }

    const void* Cast(unsigned typeId) const override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<NumberFormats::CImpl>())
            return static_cast<const NumberFormats::CImpl*>(this);
        return Base::Cast(typeId);
    }
    void* Cast(unsigned typeId) override
    {
        if (typeId == Spreadsheet::Cast::TypeIdOf<NumberFormats::CImpl>())
            return static_cast<NumberFormats::CImpl*>(this);
        return Base::Cast(typeId);
    }

    void OnFormatAdded(Id id) override { m_cache->Added(id); }
    void FormatByText(Spreadsheet::FormattedValue& out, const std::u16string& code, const _st_variant& value,
                      bool date1904) const override
    {
        FormatByCode(out, code, value, m_cache->evaluator, date1904);
    }
    void FormatById(Spreadsheet::FormattedValue& out, Id id, const _st_variant& value) const override
    {
        m_cache->FormatById(out, id, value);
    }
    std::uint8_t FormatKind(Id id) const override { return m_cache->Kind(id); }
    // The model keeps the book; the layer has nothing more to record.
    void AttachBook() override {}
    // The model's hooks are const, but the commands store the new code.
    Id DerivedFormat(Id id) const override { return const_cast<CNumberFormats*>(this)->DecreaseDecimals(id); }
    Id DerivedFormatAlt(Id id) const override { return const_cast<CNumberFormats*>(this)->IncreaseDecimals(id); }

    CParsedFormat ParsedFormat(Id id) const override { return m_cache->Find(id); }
    Id DecreaseDecimals(Id id) override { return ChangeDecimals(id, false); }
    Id IncreaseDecimals(Id id) override { return ChangeDecimals(id, true); }
    void SetConditionEvaluator(const IConditionEvaluator* evaluator) override { m_cache->evaluator = evaluator; }

private:
    Id ChangeDecimals(Id id, bool increase)
    {
        const std::uint8_t kind = m_cache->Kind(id);
        if (id == Spreadsheet::NumberFormats::None ||
            (kind != KindNumber && kind != KindCurrency && kind != KindAccounting && kind != KindPercentage))
            return id;
        const std::u16string code = m_cache->Code(id);
        if (code.empty())
            return id;
        const std::u16string changed = FormatProcessor::ChangeDecimals(code, increase);
        if (changed == code)
            return id;
        return this->Add(changed);
    }

    std::unique_ptr<CFormatCache> m_cache;
};

} // namespace FormatProcessor
