/*
 * Tests a sparse array indexed over the whole unsigned range, and an owning object collection.
 * Stored values are addresses into one static array, so a pointer read back or passed to a hook
 * can be turned into a small number again. The Table subclass logs hook calls as text, and its two
 * readers, one stepping with FindNext and one using ForEach, yield contents that tests compare
 * with a std::map. A test edits the table, then checks contents and log; the log keeps growing
 * until a test clears it. The last test follows ownership by counting live objects.
 */
#include "foundation/BlockArray.h"
#include "foundation/SharedPtr.h"
#include "foundation/SpreadObjectCollection.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Only the addresses matter; the integers are not read. V(0) is a real address, so a value stored
// at index 0 still differs from an empty entry.
int g_values[64];
int* V(int n) { return &g_values[n]; }
// Undoes V by pointer subtraction, which is defined only for pointers into g_values.
int N(const int* value) { return static_cast<int>(value - g_values); }

// Records the moved and emptied hooks as text.
class Table : public Common::CBlockArray<int*> {
public:
    std::vector<std::string> log;

    std::map<unsigned, int*> Entries() const
    {
        std::map<unsigned, int*> entries;
        unsigned index = 0;
        for (unsigned cursor = 0; FindNext(cursor, index);) {
            entries[index] = Item(index);
            // At the top index, index + 1 would wrap to 0 and the search would start over without
            // end.
            if (index == LastIndex)
                break;
            cursor = index + 1;
        }
        return entries;
    }

    // The same through the single walk, in the order it visits.
    std::vector<std::pair<unsigned, int*>> Walk() const
    {
        // A vector keeps the visiting order and would show an index visited twice, which a map
        // would hide.
        std::vector<std::pair<unsigned, int*>> entries;
        ForEach([&](unsigned index, int* value) { entries.emplace_back(index, value); });
        return entries;
    }

protected:
    void OnBeforeInsert(unsigned first, unsigned count) override { Note("before-insert", first, count); }
    void OnAfterInsert(unsigned first, unsigned count) override { Note("after-insert", first, count); }
    void OnBeforeRemove(unsigned first, unsigned count) override { Note("before-remove", first, count); }
    void OnAfterRemove(unsigned first, unsigned count) override { Note("after-remove", first, count); }
    void OnEntryEmptied(int* old) override { log.push_back("emptied " + std::to_string(N(old))); }
    void OnEntryMoved(int* value, unsigned to) override
    {
        log.push_back("moved " + std::to_string(N(value)) + " to " + std::to_string(to));
    }

private:
    // Numbers are logged in decimal, so 0xFFFFFFF0 appears in expected logs as 4294967280.
    void Note(const char* hook, unsigned first, unsigned count)
    {
        log.push_back(std::string(hook) + " " + std::to_string(first) + " " + std::to_string(count));
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST(BlockArray, LookupsOfMissingIndexesGiveTheEmptyValue)
{
    Table table;
    EXPECT_EQ(table.Item(0), nullptr);
    EXPECT_EQ(table.Item(0xFFFFFFFF), nullptr);
    table.Set(0x01020304, V(1), false);
    table.Set(0xFFFFFFFF, V(2), false);
    EXPECT_EQ(table.Item(0x01020304), V(1));
    // The neighbours differ from the stored index in the lowest byte here and in the highest byte
    // on the next line, so a lookup that ignored part of the index would be caught.
    EXPECT_EQ(table.Item(0x01020305), nullptr);
    EXPECT_EQ(table.Item(0x02020304), nullptr);
    EXPECT_EQ(table.Item(0xFFFFFFFF), V(2));
    EXPECT_EQ(table.Item(0x00FFFFFF), nullptr);

    unsigned found = 0;
    EXPECT_TRUE(table.FindNext(0, found));
    EXPECT_EQ(found, 0x01020304u);
    EXPECT_TRUE(table.FindNext(0x01020305, found));
    EXPECT_EQ(found, 0xFFFFFFFFu);
    // The search starts one below the stored top entry, so it has to cross the whole gap down to
    // 0x01020304.
    EXPECT_TRUE(table.FindPrevious(0xFFFFFFFE, found));
    EXPECT_EQ(found, 0x01020304u);
    EXPECT_FALSE(table.FindPrevious(0x01020303, found));

    // Emptying keeps the nodes; the entry reads empty again.
    table.Set(0x01020304, nullptr, true);
    EXPECT_EQ(table.Item(0x01020304), nullptr);
    // Comparing the whole log also shows that the two earlier stores into empty entries logged
    // nothing.
    EXPECT_EQ(table.log, Strings{"emptied 1"});
    table.Set(0x01020304, nullptr, true); // already empty: no hook
    EXPECT_EQ(table.log.size(), 1u);
}

// Every table starts from the same empty nodes: a store must make nodes of
// its own, never write through to another table or to a table made later.
TEST(BlockArray, StoresStayInTheirOwnTable)
{
    // Most of these come in pairs on both sides of a power of two, such as 1023 and 1024, where an
    // index may start to need another node or level.
    const unsigned indexes[] = {0, 31, 32, 63, 64, 1023, 1024, 4095, 4096, 32767, 32768, 262143, 262144, 1048575, 1048576, 0x12345678, 0xFFFFFFFF};
    Table first, second;
    for (unsigned index : indexes)
        first.Set(index, V(1), false);
    for (unsigned index : indexes)
        second.Set(index, V(2), false);
    Table fresh;
    unsigned found = 0;
    EXPECT_FALSE(fresh.FindNext(0, found));
    EXPECT_FALSE(fresh.FindPrevious(0xFFFFFFFF, found));
    EXPECT_TRUE(fresh.Walk().empty());
    for (unsigned index : indexes) {
        EXPECT_EQ(first.Item(index), V(1)) << index;
        EXPECT_EQ(second.Item(index), V(2)) << index;
        EXPECT_EQ(fresh.Item(index), nullptr) << index;
    }
    // Both tables hold this index, so emptying it in one would show in the other if they shared a
    // node.
    second.Set(0x12345678, nullptr, false);
    EXPECT_EQ(first.Item(0x12345678), V(1));
}

// A table is only as tall as its highest index needs: indexes past that
// reach must read empty and bound the searches, not wrap round onto the
// entries it holds. The probes sit at an entry's offset past every power of
// two a table's reach may be.
TEST(BlockArray, IndexesPastASmallTablesReachAreEmpty)
{
    const std::vector<std::vector<unsigned>> tables = {{3}, {3, 40}, {3, 5000}, {3, 70000}, {3, 1048575}};
    for (const auto& stored : tables) {
        Table table;
        std::map<unsigned, int*> model;
        for (unsigned index : stored) {
            table.Set(index, V(1), false);
            model[index] = V(1);
        }
        std::vector<unsigned> probes = {0xFFFFFFFF};
        // The shift runs from 32 to 2^31 and then drops the bit, giving 0 and ending the loop.
        // With {3, 40} stored, reach 32 gives probe 35: Item must be empty, FindNext must give 40
        // and FindPrevious 3.
        for (unsigned reach = 32; reach != 0; reach <<= 1)
            for (unsigned index : stored)
                probes.push_back(reach + index);
        for (unsigned probe : probes) {
            EXPECT_EQ(table.Item(probe), model.count(probe) ? V(1) : nullptr) << probe;
            // lower_bound is the first entry at or after the probe, so FindNext is expected to
            // count its starting index.
            const auto next = model.lower_bound(probe);
            unsigned found = 0;
            ASSERT_EQ(table.FindNext(probe, found), next != model.end()) << probe;
            if (next != model.end())
                EXPECT_EQ(found, next->first) << probe;
            // upper_bound lies just past the probe, so the entry before it is the last one at or
            // below the probe. When it equals begin() there is none, and std::prev must not be
            // called.
            const auto after = model.upper_bound(probe);
            ASSERT_EQ(table.FindPrevious(probe, found), after != model.begin()) << probe;
            if (after != model.begin())
                EXPECT_EQ(found, std::prev(after)->first) << probe;
        }
    }
}

TEST(BlockArray, InsertRangeMovesTheHighestFirst)
{
    Table table;
    for (int n : {3, 5, 9})
        table.Set(n, V(n), false);
    // Index 3 lies below the insert and stays without a log line. Highest first matters when
    // entries lie close: with 5 and 7 stored, moving 5 to 7 first would overwrite the entry still
    // waiting there.
    table.InsertRange(5, 2);
    EXPECT_EQ(table.Entries(), (std::map<unsigned, int*>{{3, V(3)}, {7, V(5)}, {11, V(9)}}));
    EXPECT_EQ(table.log, (Strings{"before-insert 5 2", "moved 9 to 11", "moved 5 to 7", "after-insert 5 2"}));
}

TEST(BlockArray, RemoveRangeEmptiesThenMovesTheLowestFirst)
{
    Table table;
    for (int n : {3, 5, 6, 9, 12})
        table.Set(n, V(n), false);
    // Entries 5 and 6 go before anything moves, then 9 and 12 drop by two. The order is the
    // reverse of an insert: with 9 and 11 stored, moving 11 first would overwrite 9.
    table.RemoveRange(5, 2);
    EXPECT_EQ(table.Entries(), (std::map<unsigned, int*>{{3, V(3)}, {7, V(9)}, {10, V(12)}}));
    EXPECT_EQ(table.log, (Strings{"before-remove 5 2", "emptied 5", "emptied 6", "moved 9 to 7", "moved 12 to 10",
                                  "after-remove 5 2"}));
}

TEST(BlockArray, RangesAtTheTopOfTheIndexSpaceDoNotWrap)
{
    Table table;
    table.Set(0, V(0), false);
    table.Set(0xFFFFFFF0, V(1), false);
    table.Set(0xFFFFFFFE, V(2), false);
    // 0xFFFFFFFE + 4 is 0x100000002, which cut to 32 bits would be index 2. The entry must be
    // dropped instead, while 0xFFFFFFF0 still fits at 0xFFFFFFF4.
    table.InsertRange(0xFFFFFFF0, 4); // entry 2 would pass the last index
    EXPECT_EQ(table.Entries(), (std::map<unsigned, int*>{{0, V(0)}, {0xFFFFFFF4, V(1)}}));
    // log[0] is the before-insert line, so the entry that falls off the top is reported first, in
    // line with the highest-first order.
    EXPECT_EQ(table.log[1], "emptied 2");

    table.log.clear();
    // The end would be 0x100000010, or 0x10 in 32 bits, which is below the start. The range has to
    // stop at the top index, entry 0 must stay, and the hooks still receive the full count of 32.
    table.RemoveRange(0xFFFFFFF0, 0x20); // runs past the last index
    EXPECT_EQ(table.Entries(), (std::map<unsigned, int*>{{0, V(0)}}));
    EXPECT_EQ(table.log, (Strings{"before-remove 4294967280 32", "emptied 1", "after-remove 4294967280 32"}));
}

// A small table grows taller while an insert moves its highest entries past
// its reach; the lower entries must still be found and moved, in order, and
// a removal must bring them back.
TEST(BlockArray, InsertRangeThatGrowsTheTreeMovesEveryEntry)
{
    struct Case {
        std::vector<unsigned> indexes;
        unsigned first, count;
    };
    const Case cases[] = {
        {{1, 40, 63}, 0, 5000},                // one leaf, grows to three levels
        {{1, 70, 4000}, 0, 1u << 20},          // two levels, grows to four
        {{0, 64, 4095, 4096}, 64, 0xFFFFF000}, // grows to the top; the highest passes the last index
    };
    for (const Case& test : cases) {
        Table table;
        std::map<unsigned, int*> moved;
        Strings expected{"before-insert " + std::to_string(test.first) + " " + std::to_string(test.count)};
        for (size_t i = 0; i < test.indexes.size(); ++i)
            table.Set(test.indexes[i], V(static_cast<int>(i)), false);
        // Walks down from the last entry to build the log in highest-first order, so each case
        // must list its indexes in ascending order.
        for (size_t i = test.indexes.size(); i-- > 0;) {
            const unsigned at = test.indexes[i];
            const std::uint64_t to = at >= test.first ? std::uint64_t{at} + test.count : at;
            // In the third case 4095 + 0xFFFFF000 is exactly 0xFFFFFFFF and still fits, while 4096
            // lands one past it and is emptied. The sum is 64-bit so that this shows.
            if (to > 0xFFFFFFFF) {
                expected.push_back("emptied " + std::to_string(i));
                continue;
            }
            moved[static_cast<unsigned>(to)] = V(static_cast<int>(i));
            if (at >= test.first)
                expected.push_back("moved " + std::to_string(i) + " to " + std::to_string(to));
        }
        expected.push_back("after-insert " + std::to_string(test.first) + " " + std::to_string(test.count));
        table.InsertRange(test.first, test.count);
        EXPECT_EQ(table.Entries(), moved) << test.count;
        EXPECT_EQ(table.log, expected) << test.count;

        // Removes exactly the gap the insert opened, so the survivors return to their first
        // indexes. Only an entry pushed off the top, such as 4096 in the third case, stays lost.
        table.RemoveRange(test.first, test.count);
        std::map<unsigned, int*> back;
        for (size_t i = 0; i < test.indexes.size(); ++i)
            if (std::uint64_t{test.indexes[i]} + (test.indexes[i] >= test.first ? test.count : 0) <= 0xFFFFFFFF)
                back[test.indexes[i]] = V(static_cast<int>(i));
        EXPECT_EQ(table.Entries(), back) << test.count;
    }
}

// Random stores, inserts and removals against a plain map: catches any slip in
// the node bounds that the searches and the whole-table walk rely on.
TEST(BlockArray, MatchesAMapUnderRandomEdits)
{
    Table table;
    std::map<unsigned, int*> model;
    // The fixed seed repeats the same edits on each run, so a reported step number can be
    // reproduced.
    std::mt19937 random(12345);
    // Indexes cluster in a few nodes and across node borders.
    const unsigned bases[] = {0, 250, 0xFF00, 0x01FFFF00, 0xFFFFFF00};
    // From the last base the sum may wrap: 0xFFFFFF00 + 256 is 0. Picks there cover both the top
    // of the index space and its start.
    auto pick = [&] { return bases[random() % 5] + static_cast<unsigned>(random() % 600); };
    for (int step = 0; step < 3000; ++step) {
        // Values 0 to 5 store, 6 and 7 insert, 8 and 9 remove.
        const unsigned op = random() % 10;
        const unsigned index = pick();
        if (op < 6) {
            // About a quarter of the stores write null, which must erase the model's entry because
            // Entries reports only non-empty ones.
            int* value = (random() % 4 == 0) ? nullptr : V(static_cast<int>(random() % 64));
            table.Set(index, value, true);
            if (value)
                model[index] = value;
            else
                model.erase(index);
        } else {
            const unsigned count = 1 + static_cast<unsigned>(random() % 300);
            // The shifted model is built apart, since changing keys in place could collide with
            // entries not yet visited.
            std::map<unsigned, int*> next;
            for (auto [at, value] : model) {
                if (op < 8) { // insert
                    const std::uint64_t to = at >= index ? std::uint64_t{at} + count : at;
                    if (to <= 0xFFFFFFFF)
                        next[static_cast<unsigned>(to)] = value;
                } else if (at < index) {
                    next[at] = value;
                } else if (std::uint64_t{at} >= std::uint64_t{index} + count) {
                    // Entries inside the removed range match no branch and so vanish. The 64-bit
                    // end matters near the top: 0xFFFFFFF0 + 300 would wrap to 284.
                    next[at - count] = value;
                }
            }
            if (op < 8)
                table.InsertRange(index, count);
            else
                table.RemoveRange(index, count);
            model = next;
        }
        // ASSERT stops at the first mismatch, as later steps would only build on a wrong table.
        ASSERT_EQ(table.Entries(), model) << "step " << step;
        // The map iterates in ascending order, so this also requires ForEach to visit indexes in
        // that order.
        ASSERT_EQ(table.Walk(), (std::vector<std::pair<unsigned, int*>>(model.begin(), model.end()))) << "step " << step;
        const unsigned probe = pick();
        const auto stored = model.find(probe);
        ASSERT_EQ(table.Item(probe), stored == model.end() ? nullptr : stored->second) << "step " << step;
        const auto next = model.lower_bound(probe);
        unsigned following = 0;
        ASSERT_EQ(table.FindNext(probe, following), next != model.end()) << "step " << step;
        if (next != model.end())
            ASSERT_EQ(following, next->first) << "step " << step;
        const auto after = model.upper_bound(probe);
        unsigned previous = 0;
        ASSERT_EQ(table.FindPrevious(probe, previous), after != model.begin()) << "step " << step;
        if (after != model.begin())
            ASSERT_EQ(previous, std::prev(after)->first) << "step " << step;
        table.log.clear();
    }
}

namespace {

// Counts itself in and out through the caller's counter, which must outlive the row. The number
// keeps the index given at creation and does not follow later moves.
class Row : public Spreadsheet::Object {
public:
    Row(unsigned number, int* alive) : number(number), m_alive(alive) { ++*m_alive; }
    ~Row() override { --*m_alive; }
    unsigned number;

private:
    int* m_alive;
};

class Rows : public Spreadsheet::SpreadObjectCollection<Row> {
public:
    explicit Rows(int* alive) : m_alive(alive) {}

protected:
    // Hands a new object to the collection, which is then expected to release it; the test checks
    // this through the counter.
    Row* CreateItem(unsigned index) override { return new Row(index, m_alive); }

private:
    int* m_alive;
};

} // namespace

TEST(SpreadObjectCollection, OwnsTheObjectsItCreates)
{
    int alive = 0;
    // Declared outside the block so it can outlive the collection, and after the counter so it is
    // destroyed before it.
    Spreadsheet::SharedPtr<Row> held;
    {
        Rows rows(&alive);
        Row* row = rows.GetOrCreate(5);
        EXPECT_EQ(row->number, 5u);
        EXPECT_EQ(rows.GetOrCreate(5), row);
        EXPECT_EQ(rows.Item(5), row);
        rows.GetOrCreate(6);
        rows.GetOrCreate(1000000);
        EXPECT_EQ(alive, 3);

        held = Spreadsheet::SharedPtr<Row>(rows.Item(6));
        rows.RemoveRange(5, 2); // row 6 survives while it is held elsewhere
        // Of three rows only row 5 dies. Row 1000000 has moved down by two but keeps its number.
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(rows.Item(999998)->number, 1000000u);
        EXPECT_EQ(held->RefCount(), 1u);
    }
    EXPECT_EQ(alive, 1); // the table released what it still held
    held.Reset();
    EXPECT_EQ(alive, 0);
}
