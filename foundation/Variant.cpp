#include "foundation/Assert.h"
#include "foundation/Invalid.h"
#include "foundation/Object.h"
#include "foundation/Utf.h"
#include "foundation/VariantArray.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

// A string payload: its length, room and holder count, then the characters
// and a terminating zero, in one allocation. Copies of a string value share
// the block (a loaded book's string cells hold one block per distinct text);
// only AppendText changes a string once built, and it copies a shared block
// first.
struct _st_variant::StringBlock {
    uint32_t length;
    // Characters the block has room for, its terminator not counted.
    uint32_t capacity;
    // The values holding the block. Atomic: values may be copied on more
    // than one thread, and two copies of a shared text must not lose a count.
    mutable std::atomic<uint32_t> holders;

    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
    static const StringBlock* Make(std::u16string_view text);
    // One more holder of the block.
    static const StringBlock* Share(const StringBlock* block);
    // One holder less; the last one frees the block.
    static void Free(const StringBlock* block);
    bool Shared() const { return holders.load(std::memory_order_acquire) > 1; }

    // The empty string is shared: blank cells allocate nothing.
    struct Empty;
    static const Empty kEmpty;
};

struct _st_variant::StringBlock::Empty {
    StringBlock header;
    char16_t terminator;
};

// Never counted: the shared empty block is told apart by its address.
const _st_variant::StringBlock::Empty _st_variant::StringBlock::kEmpty = {{0, 0, {1}}, u'\0'};

const _st_variant::StringBlock* _st_variant::StringBlock::Make(std::u16string_view text)
{
    if (text.empty())
        return &kEmpty.header;
    Utils::Assert(text.size() < UINT32_MAX / sizeof(char16_t) - sizeof(StringBlock), u"Variant: String too long");
    void* memory = std::malloc(sizeof(StringBlock) + (text.size() + 1) * sizeof(char16_t));
    if (!memory)
        throw std::bad_alloc();
    auto* block =
        new (memory) StringBlock{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()), {1}};
    auto* chars = reinterpret_cast<char16_t*>(block + 1);
    text.copy(chars, text.size());
    chars[text.size()] = u'\0';
    return block;
}

namespace {

// The parts a long text is decoded in, so that its caller can let each one
// go before the next is decoded.
constexpr std::size_t kDecodedPartBytes = std::size_t{1} << 20;

// Where a part may end at or a few bytes before `end` without changing the
// decode: before a byte that no sequence reaching back over it can own, a
// lead or plain byte, or after three continuation bytes in a row, which no
// sequence reaches past.
std::size_t PartEnd(std::string_view bytes, std::size_t end)
{
    if (end >= bytes.size())
        return bytes.size();
    for (std::size_t back = 0; back < 4; ++back)
        if ((static_cast<unsigned char>(bytes[end - back]) & 0xC0) != 0x80)
            return end - back;
    return end;
}

// Out of line, so that releasing a string or an object (most releases)
// saves no registers for the element loop of an array.
[[gnu::noinline]] void DeleteArray(_st_variant::Array* array) noexcept { delete array; }

} // namespace

_st_variant _st_variant::FromUtf8(std::string_view bytes) { return FromUtf8(bytes, nullptr, nullptr); }

// Decoded straight into the value's own block: a long text read from a file
// is not held twice on its way in.
_st_variant _st_variant::FromUtf8(std::string_view bytes, DecodedPart decoded, void* context)
{
    // Part by part when someone waits for the parts of a long text, else in
    // one go (and without allocating for the parts).
    std::vector<std::string_view> parts;
    std::vector<std::size_t> lengths;
    std::size_t length = 0;
    if (decoded && bytes.size() > kDecodedPartBytes) {
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = PartEnd(bytes, start + kDecodedPartBytes);
            parts.push_back(bytes.substr(start, end - start));
            length += lengths.emplace_back(Utils::DecodedUtf8Length(parts.back()));
            start = end;
        }
    } else {
        length = Utils::DecodedUtf8Length(bytes);
    }
    _st_variant value;
    value.m_type = VariantType::String;
    if (length == 0) {
        value.m_payload.string = &StringBlock::kEmpty.header;
        if (decoded)
            decoded(context, bytes);
        return value;
    }
    Utils::Assert(length < UINT32_MAX / sizeof(char16_t) - sizeof(StringBlock), u"Variant: String too long");
    void* memory = std::malloc(sizeof(StringBlock) + (length + 1) * sizeof(char16_t));
    if (!memory)
        throw std::bad_alloc();
    auto* block = new (memory) StringBlock{static_cast<uint32_t>(length), static_cast<uint32_t>(length), {1}};
    value.m_payload.string = block;
    auto* chars = reinterpret_cast<char16_t*>(block + 1);
    chars[length] = u'\0';
    if (parts.empty()) {
        Utils::DecodeUtf8Into(bytes, chars);
        if (decoded)
            decoded(context, bytes);
        return value;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Utils::DecodeUtf8Into(parts[i], chars);
        chars += lengths[i];
        decoded(context, parts[i]);
    }
    return value;
}

void _st_variant::AppendText(std::u16string_view text)
{
    _st_variant& target = Target();
    Utils::Assert(target.m_type == VariantType::String, u"AppendText: not a string");
    if (text.empty())
        return;
    const StringBlock* old = target.m_payload.string;
    const std::size_t length = std::size_t{old->length} + text.size();
    Utils::Assert(length < UINT32_MAX / sizeof(char16_t) - sizeof(StringBlock), u"Variant: String too long");
    if (old != &StringBlock::kEmpty.header && length <= old->capacity && !old->Shared()) {
        auto* block = const_cast<StringBlock*>(old);
        auto* chars = reinterpret_cast<char16_t*>(block + 1);
        text.copy(chars + block->length, text.size());
        chars[length] = u'\0';
        block->length = static_cast<uint32_t>(length);
        return;
    }
    // Room grows by half again, so a text built piece by piece is copied a
    // bounded number of times per character.
    const std::size_t capacity = std::min<std::size_t>(std::max(length, length + length / 2),
                                                       UINT32_MAX / sizeof(char16_t) - sizeof(StringBlock) - 1);
    // Blocks are malloc'ed so that growing can extend one in place.
    const std::size_t bytes = sizeof(StringBlock) + (capacity + 1) * sizeof(char16_t);
    // The empty block and a block other values hold stay as they are: the
    // text grows in a new block.
    const bool shared = old == &StringBlock::kEmpty.header || old->Shared();
    const std::size_t oldLength = old->length;
    // A piece taken from this very text moves with the block.
    const char16_t* oldChars = old->Text();
    const std::less_equal<const char16_t*> before;
    const bool inside = !shared && before(oldChars, text.data()) && before(text.data(), oldChars + oldLength);
    const std::size_t offset = inside ? static_cast<std::size_t>(text.data() - oldChars) : 0;
    void* memory = shared ? std::malloc(bytes) : std::realloc(const_cast<StringBlock*>(old), bytes);
    if (!memory)
        throw std::bad_alloc();
    if (shared) {
        auto* block =
            new (memory) StringBlock{static_cast<uint32_t>(length), static_cast<uint32_t>(capacity), {1}};
        auto* chars = reinterpret_cast<char16_t*>(block + 1);
        std::copy_n(old->Text(), oldLength, chars);
        // A piece of the old text is still there: the old block lives on.
        std::copy_n(inside ? old->Text() + offset : text.data(), text.size(), chars + oldLength);
        chars[length] = u'\0';
        StringBlock::Free(old);
        target.m_payload.string = block;
        return;
    }
    // realloc moved the bytes; the header is rewritten over them in place.
    auto* block = static_cast<StringBlock*>(memory);
    block->length = static_cast<uint32_t>(length);
    block->capacity = static_cast<uint32_t>(capacity);
    auto* chars = reinterpret_cast<char16_t*>(block + 1);
    std::copy_n(inside ? chars + offset : text.data(), text.size(), chars + oldLength);
    chars[length] = u'\0';
    target.m_payload.string = block;
}

const _st_variant::StringBlock* _st_variant::StringBlock::Share(const StringBlock* block)
{
    if (block != &kEmpty.header)
        block->holders.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void _st_variant::StringBlock::Free(const StringBlock* block)
{
    if (block == &kEmpty.header || block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    block->~StringBlock();
    std::free(const_cast<StringBlock*>(block));
}

const _st_variant& _st_variant::Empty()
{
    static const _st_variant empty;
    return empty;
}

_st_variant::_st_variant(double value, VariantType numberOrDate) : _st_variant(value)
{
    // Any other tag would read the double as a pointer.
    Utils::Assert(numberOrDate == VariantType::Number || numberOrDate == VariantType::Date,
                  u"Variant: Invalid number type");
    m_type = numberOrDate;
}

_st_variant::_st_variant(std::u16string_view text) : m_type(VariantType::String)
{
    m_payload.string = StringBlock::Make(text);
}

_st_variant::_st_variant(const _st_ref& ref) : m_type(VariantType::Reference) { m_payload.ref = new _st_ref(ref); }


_st_variant _st_variant::Error(uint32_t code) noexcept
{
    _st_variant v;
    v.SetError(code);
    return v;
}


void _st_variant::ReplaceOwned(VariantType type, Payload payload) noexcept
{
    const VariantType oldType = m_type;
    const Payload old = m_payload;
    m_type = type;
    m_payload = payload;
    switch (oldType) {
    case VariantType::String:
        StringBlock::Free(old.string);
        break;
    case VariantType::Reference:
        delete old.ref;
        break;
    case VariantType::Array:
        if (old.array->Lent())
            old.array->m_lending.dropped = true;
        else
            DeleteArray(old.array);
        break;
    case VariantType::Object:
        if (old.object)
            old.object->Release();
        break;
    default:
        break;
    }
}

// Builds a copy of the source's payload into this empty value. Inline values
// allocate nothing.
void _st_variant::CopyFrom(const _st_variant& source)
{
    switch (source.m_type) {
    case VariantType::String:
        m_payload.string = StringBlock::Share(source.m_payload.string);
        break;
    case VariantType::Reference:
        m_payload.ref = new _st_ref(*source.m_payload.ref);
        break;
    case VariantType::Array:
        m_payload.array = new Array(*source.m_payload.array);
        break;
    case VariantType::Object:
        m_payload.object = source.m_payload.object;
        if (m_payload.object)
            m_payload.object->AddRef();
        break;
    default:
        m_payload = source.m_payload;
        break;
    }
    m_type = source.m_type;
}

void _st_variant::TakeFrom(_st_variant& source) noexcept
{
    const VariantType type = source.m_type;
    const Payload payload = source.m_payload;
    source.m_type = VariantType::Empty;
    source.m_payload.number = 0;
    // Most moves go into a value that owns nothing: no call then.
    if (OwnsPayload()) {
        ReplaceOwned(type, payload);
        return;
    }
    m_type = type;
    m_payload = payload;
}

_st_variant& _st_variant::operator=(const _st_variant& other)
{
    const _st_variant& source = other.Target();
    _st_variant& target = Target();
    if (&source == &target)
        return *this;
    if (!source.OwnsPayload() && !target.OwnsPayload()) {
        target.CopyPlain(source);
        return *this;
    }
    if (target.m_type == VariantType::Reference && source.m_type == VariantType::Reference) {
        *target.m_payload.ref = *source.m_payload.ref;
        return *this;
    }
    // A target that owns nothing (a new cell taking a text) has no payload
    // the source may live in: the copy goes straight in, and a throwing
    // copy leaves the target as it was.
    if (!target.OwnsPayload()) {
        target.CopyFrom(source);
        return *this;
    }
    // An object over one (a loop's variable taking the next item): its
    // reference is taken before the old payload goes, which may hold the
    // source.
    if (source.m_type == VariantType::Object) {
        Payload object = source.m_payload;
        if (object.object)
            object.object->AddRef();
        target.ReplaceOwned(VariantType::Object, object);
        return *this;
    }
    // The copy is made before the old payload goes: the source may live
    // inside it (an element of this value's own array).
    _st_variant copy;
    copy.CopyFrom(source);
    target.TakeFrom(copy);
    return *this;
}

_st_variant& _st_variant::operator=(_st_variant&& other)
{
    if (other.IsAlias() || IsAlias())
        return *this = static_cast<const _st_variant&>(other);
    if (&other != this) {
        _st_variant taken(std::move(other));
        TakeFrom(taken);
    }
    return *this;
}

_st_variant& _st_variant::operator=(bool value)
{
    Payload boolean;
    boolean.number = 0;
    boolean.boolean = value;
    Target().Replace(VariantType::Boolean, boolean);
    return *this;
}

_st_variant& _st_variant::operator=(Spreadsheet::ErrorCode code)
{
    Target().SetError(code);
    return *this;
}

_st_variant& _st_variant::operator=(std::u16string_view text)
{
    // The text may be this value's own string.
    Payload block;
    block.string = StringBlock::Make(text);
    _st_variant& target = Target();
    if (target.OwnsPayload()) {
        target.ReplaceOwned(VariantType::String, block);
        return *this;
    }
    target.m_type = VariantType::String;
    target.m_payload = block;
    return *this;
}

_st_variant& _st_variant::operator=(const _st_ref& ref)
{
    _st_variant& target = Target();
    if (target.m_type == VariantType::Reference) {
        *target.m_payload.ref = ref;
        return *this;
    }
    Payload copy;
    copy.ref = new _st_ref(ref);
    target.Replace(VariantType::Reference, copy);
    return *this;
}

void _st_variant::SetError(uint32_t code) noexcept
{
    Payload error;
    error.number = 0;
    error.error = code;
    Replace(VariantType::Error, error);
}

void _st_variant::SetObject(Spreadsheet::Object* object, bool addRef)
{
    if (object && addRef)
        object->AddRef();
    Payload held;
    held.object = object;
    Replace(VariantType::Object, held);
}

_st_variant::Array& _st_variant::SetArray(uint32_t rows, uint32_t columns)
{
    Utils::Assert(rows <= INT32_MAX && columns <= INT32_MAX, u"SetArray: Invalid size");
    auto* array = new Array;
    array->lastRow = static_cast<int32_t>(rows) - 1;
    array->lastColumn = static_cast<int32_t>(columns) - 1;
    try {
        array->elements.resize(static_cast<size_t>(rows) * columns);
    } catch (...) {
        delete array;
        throw;
    }
    Payload made;
    made.array = array;
    Replace(VariantType::Array, made);
    return *array;
}

void _st_variant::RefuseSelfAlias() { throw CAssertException(u"SetIndirect: A value cannot stand for itself"); }

bool _st_variant::IsBlank() const noexcept
{
    const _st_variant& v = Target();
    switch (v.m_type) {
    case VariantType::Empty:
        return true;
    case VariantType::Number:
        return v.m_payload.number == 0;
    case VariantType::String:
        return v.m_payload.string->length == 0;
    default:
        return false;
    }
}

std::u16string_view _st_variant::GetString() const noexcept
{
    const _st_variant& v = Target();
    if (v.m_type != VariantType::String)
        return {StringBlock::kEmpty.header.Text(), size_t{0}};
    return {v.m_payload.string->Text(), v.m_payload.string->length};
}

bool _st_variant::IsTextShared() const noexcept
{
    const _st_variant& v = Target();
    if (v.m_type != VariantType::String)
        return false;
    return v.m_payload.string == &StringBlock::kEmpty.header || v.m_payload.string->Shared();
}

const _st_ref* _st_variant::GetRef() const noexcept
{
    const _st_variant& v = Target();
    return v.m_type == VariantType::Reference ? v.m_payload.ref : nullptr;
}

_st_ref* _st_variant::GetRef() noexcept
{
    _st_variant& v = Target();
    return v.m_type == VariantType::Reference ? v.m_payload.ref : nullptr;
}

const _st_variant::Array* _st_variant::GetArray() const noexcept
{
    const _st_variant& v = Target();
    if (v.m_type != VariantType::Array)
        return nullptr;
    // The array object is never const itself: storing the tail changes how
    // it is held, not the value.
    if (v.m_payload.array->hasTail) [[unlikely]]
        v.m_payload.array->StoreTail();
    return v.m_payload.array;
}

_st_variant::Array* _st_variant::GetArray() noexcept
{
    return const_cast<Array*>(static_cast<const _st_variant&>(*this).GetArray());
}

const _st_variant::Array* _st_variant::GetShortArray() const noexcept
{
    const _st_variant& v = Target();
    return v.m_type == VariantType::Array ? v.m_payload.array : nullptr;
}

void _st_variant::Array::StoreTail() noexcept
{
    if (!hasTail)
        return;
    hasTail = false;
    try {
        elements.resize(size_t{Rows()} * Columns(), tail);
    } catch (...) {
        // No room for the rows it stands for: the array is the error an
        // array too large to make gives, not a program that stops.
        elements.resize(1);
        elements[0] = Spreadsheet::ErrorNum;
        lastRow = firstRow;
        lastColumn = firstColumn;
    }
    storedRows = Rows();
    tail.Clear();
}

uint32_t _st_variant::GetError() const noexcept
{
    const _st_variant& v = Target();
    return v.m_type == VariantType::Error ? v.m_payload.error : Utils::Invalid<uint32_t>;
}

Spreadsheet::Object* _st_variant::GetObject() const noexcept
{
    const _st_variant& v = Target();
    return v.m_type == VariantType::Object ? v.m_payload.object : nullptr;
}

void _st_variant::Array::GiveBack(Array* array) noexcept
{
    if (--array->m_lending.count == 0 && array->m_lending.dropped)
        delete array;
}

_st_variant& _st_variant::Array::At(int32_t row, int32_t column)
{
    return const_cast<_st_variant&>(static_cast<const Array&>(*this).At(row, column));
}

const _st_variant& _st_variant::Array::At(int32_t row, int32_t column) const
{
    Utils::Assert(row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn,
                  u"Array::At: Index out of range");
    const size_t index = static_cast<size_t>(row - firstRow) * Columns() + static_cast<size_t>(column - firstColumn);
    Utils::Assert(index < elements.size(), u"Array::At: Bounds do not match the elements");
    return elements[index];
}
