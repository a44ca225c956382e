#pragma once
// The one value type of cells, formula operands and results, defined names,
// controls and VBA: a tag and a typed payload. Numbers, dates, Booleans,
// errors and empty values live inline; copies of a string share its text
// until one changes; references and arrays are owned and copied deeply. An
// alias stands for another value: reads and typed writes pass through to it.

#include "foundation/CellReference.h"
#include "foundation/ErrorCode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Spreadsheet {
class Object;
}

enum class VariantType : uint8_t {
    Number = 1,
    String = 2,
    Boolean = 3,
    Date = 4,  // a serial date and time, held as a double
    Reference = 5,
    Array = 6,
    Error = 7,
    Empty = 8,
    Object = 9,
    Alias = 10,
};

class _st_variant {
public:
    struct Array;  // foundation/VariantArray.h

    _st_variant() noexcept { m_payload.number = 0; }
    // A process-wide empty value.
    static const _st_variant& Empty();

    _st_variant(double value) noexcept : m_type(VariantType::Number) { m_payload.number = value; }
    // A double held as a number or as a date.
    _st_variant(double value, VariantType numberOrDate);
    _st_variant(int32_t value) noexcept : _st_variant(static_cast<double>(value)) {}
    _st_variant(uint32_t value) noexcept : _st_variant(static_cast<double>(value)) {}
    _st_variant(uint8_t value) noexcept : _st_variant(static_cast<double>(value)) {}
    _st_variant(bool value) noexcept : m_type(VariantType::Boolean) { m_payload.boolean = value; }
    _st_variant(Spreadsheet::ErrorCode code) noexcept : m_type(VariantType::Error) { m_payload.error = code; }
    _st_variant(std::u16string_view text);
    _st_variant(const char16_t* text) : _st_variant(std::u16string_view(text)) {}
    _st_variant(const std::u16string& text) : _st_variant(std::u16string_view(text)) {}
    _st_variant(const _st_ref& ref);
    // A one-cell area reference.
    explicit _st_variant(const _st_address& address) : _st_variant(_st_ref(address)) {}
    // Narrow text has its own constructor (FromUtf8), and no pointer may
    // quietly become a Boolean.
    _st_variant(const char*) = delete;
    _st_variant(const void*) = delete;

    static _st_variant FromUtf8(std::string_view bytes);
    // The same for a long text whose bytes the caller can let go as they are
    // decoded: `decoded(context, part)` is called for each leading part of
    // `bytes`, in order, once its characters are written and the decode no
    // longer looks at it.
    using DecodedPart = void (*)(void* context, std::string_view part);
    static _st_variant FromUtf8(std::string_view bytes, DecodedPart decoded, void* context);
    static _st_variant Error(uint32_t code) noexcept;

    // A copy of an alias is a copy of the value it stands for.
    _st_variant(const _st_variant& other)
    {
        const _st_variant& source = other.Target();
        if (source.OwnsPayload())
            CopyFrom(source);
        else
            CopyPlain(source);
    }
    // Moving relocates the payload as it is: a moved alias stays an alias.
    _st_variant(_st_variant&& other) noexcept : m_type(other.m_type), m_payload(other.m_payload)
    {
        other.m_type = VariantType::Empty;
    }
    ~_st_variant()
    {
        if (OwnsPayload())
            Clear();
    }

    // Deep copy. From an alias the target's value is copied; into an alias
    // the value goes to its target.
    _st_variant& operator=(const _st_variant& other);
    _st_variant& operator=(_st_variant&& other);

    // Typed assignments go through an alias to its target. Kept inline:
    // interpreters store numbers on every step.
    [[gnu::always_inline]] _st_variant& operator=(double value)
    {
        _st_variant& target = Target();
        if (target.OwnsPayload()) [[unlikely]] {
            Payload number;
            number.number = value;
            target.ReplaceOwned(VariantType::Number, number);
            return *this;
        }
        target.m_type = VariantType::Number;
        target.m_payload.number = value;
        return *this;
    }
    _st_variant& operator=(int32_t value) { return *this = static_cast<double>(value); }
    _st_variant& operator=(uint32_t value) { return *this = static_cast<double>(value); }
    _st_variant& operator=(uint8_t value) { return *this = static_cast<double>(value); }
    _st_variant& operator=(bool value);
    _st_variant& operator=(Spreadsheet::ErrorCode code);
    _st_variant& operator=(std::u16string_view text);
    _st_variant& operator=(const char16_t* text) { return *this = std::u16string_view(text); }
    _st_variant& operator=(const std::u16string& text) { return *this = std::u16string_view(text); }
    _st_variant& operator=(const _st_ref& ref);
    _st_variant& operator=(const char*) = delete;
    _st_variant& operator=(const void*) = delete;

    // Appends to a string value (through an alias, to its target) in place,
    // keeping room to grow; the value must hold a string.
    void AppendText(std::u16string_view text);

    // These act on this value itself: an alias loses its link first.
    void SetError(uint32_t code) noexcept;
    // The value holds one reference of the object: AddRef is called when
    // asked, otherwise the caller hands over a reference it holds.
    void SetObject(Spreadsheet::Object* object, bool addRef);
    // rows x columns empty elements over rows 0..rows-1, columns 0..columns-1.
    Array& SetArray(uint32_t rows, uint32_t columns);
    // Makes this value stand for the target (for the target's own target when
    // the target is an alias). The target must outlive this value. Inline:
    // every call binds its by-reference arguments and shared variables so.
    void SetIndirect(_st_variant& target)
    {
        _st_variant& final = target.Target();
        if (&final == this) [[unlikely]]
            RefuseSelfAlias();
        Payload link;
        link.alias = &final;
        if (OwnsPayload()) [[unlikely]] {
            ReplaceOwned(VariantType::Alias, link);
            return;
        }
        m_type = VariantType::Alias;
        m_payload = link;
    }
    // Frees the payload and leaves an empty value; an alias only drops its link.
    void Clear() noexcept
    {
        Payload zero;
        zero.number = 0;
        if (OwnsPayload()) [[unlikely]] {
            ReplaceOwned(VariantType::Empty, zero);
            return;
        }
        m_type = VariantType::Empty;
        m_payload = zero;
    }

    // Reading follows an alias; Type is never Alias.
    VariantType Type() const noexcept { return Target().m_type; }
    bool IsAlias() const noexcept { return m_type == VariantType::Alias; }
    // A number or a date.
    bool IsNumber() const noexcept { return Type() == VariantType::Number || Type() == VariantType::Date; }
    bool IsString() const noexcept { return Type() == VariantType::String; }
    bool IsEmpty() const noexcept { return Type() == VariantType::Empty; }
    bool IsError() const noexcept { return Type() == VariantType::Error; }
    // Empty, the number 0 or the empty string.
    bool IsBlank() const noexcept;

    // Numbers and dates; the number a string starts with (0 when none);
    // TRUE 1; anything else 0.
    [[gnu::always_inline]] double ToDouble() const noexcept
    {
        const _st_variant& value = Target();
        return value.m_type == VariantType::Number || value.m_type == VariantType::Date ? value.m_payload.number
                                                                                         : value.ConvertToDouble();
    }
    // A Boolean; a number (not a date) other than 0; the string "true" in any
    // case; anything else false.
    bool ToBool() const noexcept;
    // The text of a string value (zero-terminated), empty for other values.
    // Valid until the value changes.
    std::u16string_view GetString() const noexcept;
    // Whether the text of a string value may be held by another value too
    // (a copy, or the empty text all values share); false for a text only
    // this value holds, and for other values.
    bool IsTextShared() const noexcept;
    // The typed payloads; null, or Invalid for the error code, when the value
    // holds something else.
    const _st_ref* GetRef() const noexcept;
    _st_ref* GetRef() noexcept;
    // An array with a tail (see Array::hasTail) is stored in full first.
    const Array* GetArray() const noexcept;
    Array* GetArray() noexcept;
    // The array as held, tail and all; for the readers that walk the tail
    // once instead of element by element.
    const Array* GetShortArray() const noexcept;
    uint32_t GetError() const noexcept;
    Spreadsheet::Object* GetObject() const noexcept;

    // Numbers as "%.12f" without trailing zeros, strings as they are, TRUE,
    // FALSE, references in A1 (or R1C1) style, arrays as {1,"a";2,"b"},
    // errors as their text; empty and objects give "".
    std::u16string ToString() const;
    void AppendTo(std::u16string& out, bool r1c1 = false) const;

    // Different types are never equal; numbers and dates within 1e-7; strings
    // ignoring case; arrays element by element; objects are never equal.
    friend bool operator==(const _st_variant& a, const _st_variant& b);
    // Types in tag order first; then numbers, strings ignoring case, FALSE
    // before TRUE; other types are not ordered.
    friend bool operator<(const _st_variant& a, const _st_variant& b);
    friend bool operator<=(const _st_variant& a, const _st_variant& b) { return a < b || a == b; }
    // As == but numbers and dates must be equal to the last bit.
    bool IsExactlyEqual(const _st_variant& other) const;
    // The loose test that tells whether a cell really changed: equal values,
    // 0 against FALSE, or blank against empty.
    bool IsEquivalent(const _st_variant& other) const;

    // Seven bytes beside the tag that belong to the holder of this value
    // object, not to the value: copies, moves and assignments neither read
    // nor write them, and a new value object starts them at zero. A holder
    // made by the million (a cell) keeps its narrow fields here instead of
    // in padding.
    uint8_t& HostByte() noexcept { return m_hostByte; }
    uint8_t HostByte() const noexcept { return m_hostByte; }
    uint16_t& HostWord(unsigned i) noexcept { return m_hostWords[i]; }
    uint16_t HostWord(unsigned i) const noexcept { return m_hostWords[i]; }

private:
    struct StringBlock;
    union Payload {
        double number;
        bool boolean;
        uint32_t error;
        const StringBlock* string;
        _st_ref* ref;
        Array* array;
        Spreadsheet::Object* object;
        _st_variant* alias;
    };

    const _st_variant& Target() const noexcept { return m_type == VariantType::Alias ? *m_payload.alias : *this; }
    _st_variant& Target() noexcept { return m_type == VariantType::Alias ? *m_payload.alias : *this; }
    void CopyFrom(const _st_variant& source);
    [[noreturn]] static void RefuseSelfAlias();
    // Gives this value its new tag and payload first and only then lets the
    // old payload go. Releasing an object may run program code (a class's
    // terminate handler) that reads or writes this very value: it must find
    // the value whole and already new, and what it stores must stay. A value
    // owning nothing takes the new one inline.
    void Replace(VariantType type, Payload payload) noexcept
    {
        if (OwnsPayload()) [[unlikely]] {
            ReplaceOwned(type, payload);
            return;
        }
        m_type = type;
        m_payload = payload;
    }
    // Replace for a value that owns its payload, out of line: the inline
    // stores that tested the tag already call it without a second test, and
    // stay short where nothing is released.
    void ReplaceOwned(VariantType type, Payload payload) noexcept;
    // ToDouble of the values that are no number or date.
    double ConvertToDouble() const noexcept;
    // Numbers, Booleans, errors, dates and Empty own nothing: copies and
    // destruction of them stay inline. Frames of calls clear every slot on
    // return, most of them aliases: written as comparisons, the compilers
    // make one range check (which turns an alias away at once) and a bit
    // test; a mask shifted by the tag costs every slot the same, aliases too.
    bool OwnsPayload() const noexcept
    {
        return m_type == VariantType::String || m_type == VariantType::Reference || m_type == VariantType::Array ||
               m_type == VariantType::Object;
    }
    void CopyPlain(const _st_variant& source) noexcept
    {
        m_type = source.m_type;
        m_payload = source.m_payload;
    }
    void TakeFrom(_st_variant& source) noexcept;

    VariantType m_type = VariantType::Empty;
    uint8_t m_hostByte = 0;
    uint16_t m_hostWords[3] = {0, 0, 0};
    Payload m_payload;
};
