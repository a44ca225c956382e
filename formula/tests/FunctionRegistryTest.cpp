/*
 * Checks that a function registry turns names into 16-bit identifiers and back, both for the names
 * it holds from construction and for names added later. Register stores a name under a given or
 * the next free identifier, FindFunctionID looks it up without regard to ASCII case, and NameById
 * returns the spelling. An unknown name gives 0xFFFF and an unknown identifier an empty name. Each
 * test builds its own registry, so names added in one are not seen in another.
 */
#include "formula/FunctionRegistry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using FunctionFactory::CRegistry;

TEST(FunctionRegistry, NamesHaveTheirFixedIdentifiers)
{
    CRegistry registry;
    // SU and SUMM make sure that only the whole name matches, not a part or an extension of SUM.
    // The prefix _xlfn. does not lead to an operator: "+" is 1, but "_xlfn.+" is unknown.
    const std::pair<const char*, uint16_t> cases[] = {
        {"sUm", 237},      {"SUM", 237},          {"+", 1},           {",", 16},      {" ", 15},
        {">=", 14},        {"CELL", 100},         {"HYPERLINK", 115}, {"MMULT", 247}, {"_xlfn.STDEV.S", 320},
        {"STDEV.S", 320},  {"ceiling.math", 248}, {"FREQUENCY", 342}, {"DAYS", 416},  {"HEX2DEC", 521},
        {"IF", 600},       {"_xlfn.xor", 608},    {"EFFECT", 719},    {"TYPE", 807},  {"DAVERAGE", 900},
        {"N", 901},        {"NA", 902},           {"_xludf.NA", 903}, {"SU", 0xFFFF}, {"SUMM", 0xFFFF},
        {"", 0xFFFF},
        // Calls the older file format stores under a prefix are the same functions.
        {"_xlfn.IFERROR", 601}, {"_XLFN.iferror", 601}, {"_xlfn.NOSUCH", 0xFFFF}, {"_xlfn.+", 0xFFFF},
        {"_xlfn.", 0xFFFF},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(registry.FindFunctionID(name), id) << name;
}

TEST(FunctionRegistry, SharedIdentifiersNameTheLastRegistration)
{
    CRegistry registry;
    // Two spellings can share an identifier, yet only one comes back: 320 is found from STDEV.S
    // and _xlfn.STDEV.S and gives the former, while 416 gives the prefixed _xlfn.DAYS.
    const std::pair<uint16_t, const char*> cases[] = {
        {204, "CEILING"},       {212, "FLOOR"},          {319, "STDEV.P"},         {320, "STDEV.S"},
        {322, "_xlfn.VAR.P"},   {323, "_xlfn.VAR.S"},    {327, "_xlfn.MODE.SNGL"}, {328, "_xlfn.MODE.MULT"},
        {416, "_xlfn.DAYS"},    {607, "IFNA"},           {608, "_xlfn.XOR"},       {804, "ISNA"},
        {237, "SUM"},           {999, ""},               {0, ""},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(registry.NameById(id), name) << id;
}

TEST(FunctionRegistry, RegisterTakesTheNextFreeIdentifier)
{
    CRegistry registry;
    EXPECT_EQ(registry.Register("MYFUNC", nullptr), 904);
    EXPECT_EQ(registry.FindFunctionID("myfunc"), 904);
    // Registering a known name again moves it: MYFUNC now leads to 950 and no longer to 904.
    EXPECT_EQ(registry.Register("MYFUNC", nullptr, 950), 950);
    EXPECT_EQ(registry.FindFunctionID("MYFUNC"), 950);
    EXPECT_EQ(registry.NameById(950), "MYFUNC");
    // A null handler still leaves the name registered, so finding an identifier does not mean that
    // it can be called.
    EXPECT_FALSE(registry.HasHandler(950));
    EXPECT_FALSE(registry.HasHandler(0xFFFF));
    // Names of any length are found in any case.
    const std::string longName = "my." + std::string(80, 'x');
    std::string upper = longName;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(registry.Register(longName, nullptr, 960), 960);
    EXPECT_EQ(registry.FindFunctionID(upper), 960);
    EXPECT_EQ(registry.FindFunctionID(upper + "X"), 0xFFFF);
    EXPECT_EQ(registry.NameById(960), longName);
}

// A name is found whatever the case of its ASCII letters, at every length
// (short names are upper-cased in a fixed buffer, longer ones elsewhere),
// while other bytes are matched as they are.
TEST(FunctionRegistry, NamesOfEveryLengthAreFoundInAnyCase)
{
    CRegistry registry;
    // The two forms differ in the case of every letter, and each mixes both cases: length 6 gives
    // my.DeF and MY.dEf. Lengths below 3 would still return the three-character start.
    const auto name = [](size_t length, bool upper) {
        std::string text = upper ? "MY." : "my.";
        for (size_t i = text.size(); i < length; ++i)
            text += static_cast<char>((i % 2 == 0) == upper ? 'A' + i % 26 : 'a' + i % 26);
        return text;
    };
    uint16_t id = 970;
    for (const size_t length : {size_t{4}, size_t{63}, size_t{64}, size_t{65}, size_t{200}}) {
        ASSERT_NE(name(length, false), name(length, true));
        EXPECT_EQ(registry.Register(name(length, false), nullptr, id), id);
        EXPECT_EQ(registry.FindFunctionID(name(length, true)), id) << length;
        EXPECT_EQ(registry.FindFunctionID(name(length, false)), id) << length;
        // One character too many or too few must fail, so long names are compared over their whole
        // length.
        EXPECT_EQ(registry.FindFunctionID(name(length, true) + "x"), 0xFFFF) << length;
        EXPECT_EQ(registry.FindFunctionID(name(length, true).substr(1)), 0xFFFF) << length;
        ++id;
    }
    // Registered again in another case: found under both, named as last given.
    EXPECT_EQ(registry.Register(name(65, true), nullptr, 990), 990);
    EXPECT_EQ(registry.FindFunctionID(name(65, false)), 990);
    EXPECT_EQ(registry.NameById(990), name(65, true));
    // The lengths took 970 to 974 in turn, so 972 is the name of length 64, which the new
    // registration must leave alone.
    EXPECT_EQ(registry.NameById(972), name(64, false));
    // Letters outside ASCII are not folded: their bytes must match.
    EXPECT_EQ(registry.Register("\xC3\xA9t\xC3\xA9.x", nullptr, 995), 995);
    // The t and x fold while the two bytes of each accented letter stay equal. The capital letter
    // below has 89 instead of A9 as its second byte and is not found.
    EXPECT_EQ(registry.FindFunctionID("\xC3\xA9T\xC3\xA9.X"), 995);
    EXPECT_EQ(registry.FindFunctionID("\xC3\x89T\xC3\x89.X"), 0xFFFF);
}

} // namespace
