#pragma once
// Worksheet functions and operators by name and by 16-bit identifier. The
// identifiers are stored in packed formulas, so each name keeps its number.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace FunctionFactory {

class CCallContext;

// Reads its arguments from the context and writes its result there; the
// returned byte is ignored by callers.
using Handler = uint8_t (*)(CCallContext& context);

// Bands of one hundred identifiers by family.
enum FunctionId : uint16_t {
    OpPlus = 1, OpMinus, OpMultiply, OpDivide, OpPower, OpPercent, OpRange, OpConcat,
    OpEqual, OpNotEqual, OpLess, OpLessEqual, OpGreater, OpGreaterEqual, OpIntersect, OpUnion,
    FnIf = 600,
    FnIfError = 601,
    FnIfNA = 607,
    FnChoose = 101,
    FnSumProduct = 240,
    FnMmult = 247,
    FnLookup = 107,
};

class CRegistry {
public:
    // Registers every built-in name with its fixed identifier.
    CRegistry();
    CRegistry(const CRegistry&) = delete;
    // The built-in functions, made once for the process: books only read
    // them, and a new book should not pay for building the tables again.
    static const CRegistry& BuiltIns();
    CRegistry& operator=(const CRegistry&) = delete;

    // With id 0xFFFF the identifier is the next free slot of the handler table.
    // Returns the identifier used.
    uint16_t Register(std::string_view name, Handler handler, uint16_t id = 0xFFFF);

    // Ignores letter case; 0xFFFF for an unknown name.
    uint16_t FindFunctionID(std::string_view name) const;
    // The name registered last for the identifier; empty when none.
    std::string_view NameById(uint16_t id) const;
    bool HasHandler(uint16_t id) const;
    // Does nothing for an identifier without a handler.
    void CallById(uint16_t id, CCallContext& context) const;

private:
    struct NoCaseLess {
        bool operator()(std::string_view a, std::string_view b) const;
    };

    void RegisterAll();

    std::deque<std::string> m_names;  // stable storage for the views below
    // By the name in upper case, as every formula compiled looks up each of
    // its functions (a search of an ordered table of case-blind comparisons
    // cost hundreds of instructions a name).
    std::unordered_map<std::string_view, uint16_t> m_ids;
    // The name registered last for each identifier, by identifier.
    std::vector<std::string_view> m_namesById;
    std::vector<Handler> m_handlers;
    // The operators are one-character names, looked up for every operator of
    // every formula compiled: held by (upper-case) character as well.
    std::array<uint16_t, 256> m_oneCharacterIds;
};

} // namespace FunctionFactory
