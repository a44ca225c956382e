/*
 * Checks how the ordered collections place, move, remove and find their items, and what their
 * hooks report. Subclasses override the hooks to write text logs, so a test can compare both the
 * remaining contents and the order of the notifications. Small cases with results worked out by
 * hand come first for each rule. Random edits then run on a collection and a plain vector side by
 * side, with the vector's expected log written by the test itself.
 */
#include "foundation/Collection.h"
#include "foundation/CstSharedPtr.h"
#include "foundation/NamedCollection.h"
#include "foundation/Object.h"
#include "foundation/ObjectCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using Spreadsheet::MakeShared;
using Spreadsheet::SharedPtr;

namespace {

// Passed as a position it means "append"; returned from IndexOf it means "not found".
constexpr unsigned None = Utils::Invalid<unsigned>;

class Entry : public Spreadsheet::Object {
public:
    explicit Entry(std::string name, std::vector<std::string>* log = nullptr)
        : name(std::move(name)), m_log(log)
    {
    }
    // Reports the destruction only when a log was given. That log must outlive the entry, because
    // the pointer is used here.
    ~Entry() override
    {
        if (m_log)
            m_log->push_back("destroyed " + name);
    }
    std::string name;

private:
    std::vector<std::string>* m_log;
};

// Records every hook as "hook item index".
template <class P>
class Recording : public Spreadsheet::ObjectCollection<Entry, P> {
public:
    std::vector<std::string> log;
    // Hooks write through this pointer, so a test can send them to a log shared with the entries'
    // destructors. Copying a Recording copies the pointer as it stands, so the copy keeps writing
    // to the source's log until it is redirected.
    std::vector<std::string>* sink = &log;

protected:
    // An empty place is noted as "-", since there is no item to take a name from.
    void Note(const char* hook, const P& item, unsigned index)
    {
        sink->push_back(std::string(hook) + " " + (item ? item->name : "-") + " " + std::to_string(index));
    }
    void OnInserted(const P& item, unsigned index) override { Note("inserted", item, index); }
    void OnMoved(const P& item, unsigned index) override { Note("moved", item, index); }
    void OnRemoved(const P& item, unsigned index) override { Note("removed", item, index); }
    void OnBeforeMove(const P& item, unsigned index) override { Note("before-move", item, index); }
    void OnBeforeRemove(const P& item, unsigned index) override { Note("before-remove", item, index); }
};

using Objects = Recording<SharedPtr<Entry>>;

std::string Names(const Objects& objects)
{
    std::string names;
    for (const auto& item : objects)
        names += item ? item->name : "-";
    return names;
}

} // namespace

TEST(ObjectCollection, InsertionRule)
{
    Objects objects;
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("a"), None), 0u);
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("b")), 1u);
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("c"), 0), 0u);    // before an element
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("d"), 3), 3u);    // at the count: appends
    // With four items held, position 6 first adds empty places 4 and 5, so the count becomes 7.
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("e"), 6), 6u);    // past the end: grows
    EXPECT_EQ(Names(objects), "cabd--e");
    EXPECT_FALSE(objects.Item(4));
    EXPECT_EQ(objects.Item(6)->name, "e");
    // An index past the end gives an empty pointer, just as an empty place does.
    EXPECT_FALSE(objects.Item(7));
    EXPECT_EQ(objects.log.back(), "inserted e 6");
    // Five insertions give five entries: the empty places added on the way fire no hook.
    EXPECT_EQ(objects.log.size(), 5u);
}

TEST(ObjectCollection, InsertPastTheEndLeavesEmptyPlaces)
{
    Objects objects;
    objects.Insert(MakeShared<Entry>("a"));
    objects.Insert(MakeShared<Entry>("b"));
    // Two items are held, so places 2, 3 and 4 are filled with empty pointers before c lands at 5.
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("c"), 5), 5u);
    EXPECT_EQ(objects.Count(), 6u);
    EXPECT_EQ(Names(objects), "ab---c");

    // A position far past the end is refused, not allocated.
    EXPECT_THROW(objects.Insert(MakeShared<Entry>("d"), 0xFFFFFFF0u), CAssertException);
    EXPECT_EQ(objects.Count(), 6u);
}

TEST(ObjectCollection, IndexOfFindsTheSameObject)
{
    Objects objects;
    auto a = MakeShared<Entry>("a");
    auto twin = MakeShared<Entry>("a");
    objects.Insert(a);
    // The same object may be held twice; the search then gives its first place.
    objects.Insert(a);
    EXPECT_EQ(objects.IndexOf(a.Get()), 0u);
    // The twin has an equal name but is another object: the search compares addresses, not
    // contents.
    EXPECT_EQ(objects.IndexOf(twin.Get()), None);
}

TEST(ObjectCollection, MoveFiresHooksAroundTheMove)
{
    Objects objects;
    for (const char* name : {"a", "b", "c", "d"})
        objects.Insert(MakeShared<Entry>(name));
    auto b = objects.Item(1);
    auto outside = MakeShared<Entry>("x");
    objects.log.clear();

    objects.Move(b.Get(), 1);       // its own index
    // Unlike an insertion, a move never grows the collection: index 4 equals the count and is
    // ignored.
    objects.Move(b.Get(), 4);       // past the end
    objects.Move(outside.Get(), 0); // not in the collection
    EXPECT_TRUE(objects.log.empty());
    EXPECT_EQ(Names(objects), "abcd");

    // The target index counts after the item has been taken out: "abcd" without b is "acd", and b
    // at 3 gives "acdb".
    objects.Move(b.Get(), 3);
    EXPECT_EQ(Names(objects), "acdb");
    objects.Move(b.Get(), 0);
    EXPECT_EQ(Names(objects), "bacd");
    // Both hooks report the index the item goes to, not the one it leaves.
    EXPECT_EQ(objects.log, (std::vector<std::string>{"before-move b 3", "moved b 3", "before-move b 0", "moved b 0"}));
    // One reference is held by the collection and one by b, so the moves neither leaked nor
    // dropped any.
    EXPECT_EQ(b->RefCount(), 2u);
}

TEST(ObjectCollection, RemoveAtDestroysTheLastHolderAfterTheHook)
{
    // Declared outside the block, as the entries still write to it while the collection is being
    // destroyed.
    std::vector<std::string> log;
    {
        Recording<SharedPtr<Entry>> objects;
        objects.Insert(SharedPtr<Entry>::Adopt(new Entry("a", &log)));
        objects.Insert(SharedPtr<Entry>::Adopt(new Entry("b", &log)));
        // Redirected only after the insertions, so the log starts empty and then shows hooks and
        // destructions in one sequence.
        objects.sink = &log;
        objects.RemoveAt(2); // out of range
        EXPECT_TRUE(log.empty());
        objects.RemoveAt(0);
        // The item is still alive during the second hook, although it has already left the
        // collection, and is destroyed only afterwards.
        EXPECT_EQ(log, (std::vector<std::string>{"before-remove a 0", "removed a 0", "destroyed a"}));
        log.clear();
    }
    // Destroying the collection releases its items without firing the removal hooks.
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed b"})); // the collection owns its elements
}

TEST(ObjectCollection, WorksWithCounterBlockPointers)
{
    Recording<CstSharedPtr<Entry>> objects;
    CstSharedPtr<Entry> a(new Entry("a"));
    EXPECT_EQ(objects.Insert(a, 2), 2u);
    // The local pointer and the collection hold one use each; the empty places 0 and 1 add none.
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_EQ(objects.IndexOf(a.Get()), 2u);
    objects.Move(a.Get(), 0);
    EXPECT_EQ(objects.IndexOf(a.Get()), 0u);
    objects.RemoveAt(0);
    EXPECT_EQ(a.UseCount(), 1);
}

namespace {

// Hooks of the value collection receive the value without an index, so the log holds only a sign
// and the number.
class Values : public Spreadsheet::Collection<int> {
public:
    std::vector<std::string> log;

protected:
    void OnInserted(const int& item) override { log.push_back("+" + std::to_string(item)); }
    void OnRemoved(const int& item) override { log.push_back("-" + std::to_string(item)); }
};

} // namespace

TEST(Collection, InsertsByTheSameRuleAndReportsRemovals)
{
    Values values;
    EXPECT_EQ(values.Insert(7, None), 0u);
    EXPECT_EQ(values.Insert(9, 3), 3u);
    EXPECT_EQ(values.Insert(8, 1), 1u);
    // 9 at position 3 first gives 7 0 0 9; 8 at position 1 then pushes the zeros and the 9 back by
    // one.
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{7, 8, 0, 0, 9}));
    values.RemoveAt(1);
    // Out of range: nothing is removed and no hook fires.
    values.RemoveAt(10);
    values.Clear();
    // The zeros filled in were never reported as inserted, yet Clear reports them as removed. It
    // goes from the first value to the last.
    EXPECT_EQ(values.log, (std::vector<std::string>{"+7", "+9", "+8", "-8", "-7", "-0", "-0", "-9"}));
    EXPECT_EQ(values.Count(), 0u);
    // A value collection throws for a bad index, where an object collection returns an empty
    // pointer.
    EXPECT_THROW(values.Item(0), CAssertException);
}

namespace {

class Bars : public Spreadsheet::NamedCollection<SharedPtr<Entry>> {
protected:
    // Must accept empty places, since the search may pass over them before it finds a match.
    // Widening the name character by character is enough for the plain ASCII names used here.
    bool HasName(const SharedPtr<Entry>& item, std::u16string_view name) const override
    {
        return item && std::u16string(item->name.begin(), item->name.end()) == name;
    }
};

} // namespace

TEST(NamedCollection, FindsTheFirstItemByName)
{
    Bars bars;
    // Leaves place 0 empty, so the search has to get past an empty pointer; "tools" is then
    // appended at 2.
    bars.Insert(MakeShared<Entry>("menu"), 1);
    bars.Insert(MakeShared<Entry>("tools"));
    EXPECT_EQ(bars.IndexOf(u"tools"), 2u);
    EXPECT_EQ(bars.IndexOf(u"none"), None);
}

namespace {

// Moves every new item to the front before noting it, as a sorted list does.
class Reordering : public Objects {
protected:
    void OnInserted(const SharedPtr<Entry>& item, unsigned index) override
    {
        // Moving inside the hook changes what stands at the index while the insertion is still
        // being reported.
        Move(item.Get(), 0);
        Objects::OnInserted(item, index);
    }
};

} // namespace

TEST(ObjectCollection, InsertHookSeesItsOwnItemAfterReordering)
{
    Reordering objects;
    objects.Insert(MakeShared<Entry>("a"));
    objects.Insert(MakeShared<Entry>("b"));
    // After the move a stands at index 1, so a reference into the collection's own storage would
    // name a here. The item passed must therefore stay b, with the index it was inserted at.
    EXPECT_EQ(objects.log.back(), "inserted b 1");
    EXPECT_EQ(Names(objects), "ba");
}

// Items taken from the first leave their places behind until they are as
// many as the items left: every index, insertion, move and hook must still
// count from the first item held.
TEST(ObjectCollection, ItemsTakenFromTheFirstKeepEveryIndex)
{
    Objects objects;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        objects.Insert(MakeShared<Entry>(name));
    objects.log.clear();
    objects.RemoveAt(0);
    objects.RemoveAt(0);
    objects.RemoveAt(0);
    EXPECT_EQ(Names(objects), "defgh");
    EXPECT_EQ(objects.Item(0)->name, "d");
    EXPECT_EQ(objects.IndexOf(objects.Item(4).Get()), 4u);
    // Three places are left behind against five items held, so by the rule above they have not
    // been dropped when x goes in front.
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("x"), 0), 0u);
    // Six items are held, so places 6 and 7 become empty and y lands at 8.
    EXPECT_EQ(objects.Insert(MakeShared<Entry>("y"), 8), 8u);
    EXPECT_EQ(Names(objects), "xdefgh--y");
    // Takes the item by index rather than by pointer: h goes from 5 to the front.
    objects.MoveFrom(5, 0);
    EXPECT_EQ(Names(objects), "hxdefg--y");
    objects.RemoveAt(2);
    EXPECT_EQ(Names(objects), "hxefg--y");
    EXPECT_EQ(objects.log, (std::vector<std::string>{"before-remove a 0", "removed a 0", "before-remove b 0",
                                                     "removed b 0", "before-remove c 0", "removed c 0", "inserted x 0",
                                                     "inserted y 8", "before-move h 0", "moved h 0",
                                                     "before-remove d 2", "removed d 2"}));
    // Emptied from the first and filled again.
    while (!objects.Empty())
        objects.RemoveAt(0);
    // An emptied collection still answers index 0 with an empty pointer.
    EXPECT_EQ(objects.Item(0), SharedPtr<Entry>());
    objects.Insert(MakeShared<Entry>("z"));
    objects.Insert(MakeShared<Entry>("w"), 0);
    EXPECT_EQ(Names(objects), "wz");
    EXPECT_EQ(objects.Count(), 2u);
}

TEST(Collection, ValuesTakenFromTheFirstKeepEveryIndex)
{
    Values values;
    for (int value = 1; value <= 6; ++value)
        values.Insert(value);
    values.RemoveAt(0);
    values.RemoveAt(0);
    EXPECT_EQ(values.Item(0), 3);
    EXPECT_EQ(values.Insert(9, 1), 1u);
    EXPECT_EQ(values.Insert(8, 6), 6u);
    // 3 4 5 6 becomes 3 9 4 5 6; inserting 8 at 6 then fills place 5 with a zero.
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{3, 9, 4, 5, 6, 0, 8}));
    values.log.clear();
    values.Clear();
    EXPECT_EQ(values.log, (std::vector<std::string>{"-3", "-9", "-4", "-5", "-6", "-0", "-8"}));
}

namespace {

// Takes the first item again from inside the removal hook of an item whose
// name starts with '!', as a list that drops a dependent item does.
class CascadingObjects : public Objects {
public:
    void SortByName()
    {
        // Empty places compare as empty names, so they come before all named items and the
        // comparison never touches a null pointer.
        SortStably([](const SharedPtr<Entry>& a, const SharedPtr<Entry>& b) {
            return (a ? a->name : std::string()) < (b ? b->name : std::string());
        });
    }

protected:
    void OnRemoved(const SharedPtr<Entry>& item, unsigned index) override
    {
        // Noted before the nested removal, so the outer item's entries stand ahead of those it
        // causes. The chain ends at an item without '!' or when nothing is left.
        Objects::OnRemoved(item, index);
        if (item && item->name[0] == '!' && !Empty())
            RemoveAt(0);
    }
};

// Keeps the names apart, as those in the random test have several characters and would run
// together in one string.
std::vector<std::string> Listed(const Objects& objects)
{
    std::vector<std::string> names;
    for (const auto& item : objects)
        names.push_back(item ? item->name : "-");
    return names;
}

} // namespace

// Random inserts, removals (mostly from the first, so that the places left
// behind pile up and are dropped again), moves, sorts, copies and clears,
// checked after every step against a plain vector: the order, every index
// a hook reports, Item, IndexOf and a copy's independence.
TEST(ObjectCollection, RandomEditsMatchAPlainVector)
{
    // Fixed seeds make a failing run repeatable.
    for (const unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // The argument must not be zero; callers add at least one to a size that may be.
        const auto below = [&](std::size_t n) { return static_cast<unsigned>(random() % n); };
        CascadingObjects objects;
        std::vector<std::string> model, log;
        int made = 0;
        // Mirrors RemoveAt with the cascading hook: log, erase, log, then take the first item if
        // the name starts with '!'. The lambda receives itself as an argument because it cannot
        // refer to its own name.
        const auto removeInModel = [&](unsigned index, auto& self) -> void {
            const std::string name = model[index];
            log.push_back("before-remove " + name + " " + std::to_string(index));
            model.erase(model.begin() + index);
            log.push_back("removed " + name + " " + std::to_string(index));
            if (name[0] == '!' && !model.empty())
                self(0, self);
        };
        for (int step = 0; step < 3000; ++step) {
            const unsigned kind = below(100);
            const unsigned size = static_cast<unsigned>(model.size());
            if (kind < 35) {
                const std::string name = (below(8) == 0 ? "!" : "e") + std::to_string(made++);
                // A quarter of the insertions append; the others reach up to three places past the
                // end, so empty places keep appearing.
                const unsigned position = below(4) == 0 ? None : below(size + 4);
                const unsigned index = position == None ? size : position;
                if (index > size)
                    model.resize(index, "-");
                model.insert(model.begin() + index, name);
                log.push_back("inserted " + name + " " + std::to_string(index));
                ASSERT_EQ(objects.Insert(MakeShared<Entry>(name), position), index);
            } else if (kind < 75) {
                // Mostly the first item; otherwise the index may be the size or one more, where
                // the removal must do nothing.
                const unsigned index = below(3) != 0 ? 0u : below(size + 2);
                if (index < size)
                    removeInModel(index, removeInModel);
                objects.RemoveAt(index);
            } else if (kind < 88) {
                // Either index may equal the size, and such a move must change nothing and log
                // nothing. An empty place can be moved too, with "-" in its log lines.
                const unsigned from = below(size + 1), to = below(size + 1);
                if (from < size && to < size && from != to) {
                    const std::string name = model[from];
                    log.push_back("before-move " + name + " " + std::to_string(to));
                    model.erase(model.begin() + from);
                    model.insert(model.begin() + to, name);
                    log.push_back("moved " + name + " " + std::to_string(to));
                }
                objects.MoveFrom(from, to);
            } else if (kind < 92) {
                // Sorting fires no hook, so nothing is added to the expected log.
                objects.SortByName();
                std::stable_sort(model.begin(), model.end(), [](const std::string& a, const std::string& b) {
                    // The "-" of an empty place has to count as an empty name here as well;
                    // compared as a character it would sort after the names starting with '!'.
                    return (a == "-" ? std::string() : a) < (b == "-" ? std::string() : b);
                });
            } else if (kind < 98) {
                // A copy takes the items as they stand and goes its own way.
                CascadingObjects copy;
                copy = objects;
                // The assignment has also copied the pointer to the original's log. Without this
                // line the copy's removals would be written there and the log comparison below
                // would fail.
                copy.sink = &copy.log;
                ASSERT_EQ(Listed(copy), model);
                while (!copy.Empty())
                    copy.RemoveAt(0);
                copy.Insert(MakeShared<Entry>("copy"));
                ASSERT_EQ(Listed(copy), std::vector<std::string>{"copy"});
            } else {
                while (!model.empty())
                    removeInModel(0, removeInModel);
                // One call may remove several items through the cascade, so the loop asks for
                // emptiness instead of counting.
                while (!objects.Empty())
                    objects.RemoveAt(0);
            }
            ASSERT_EQ(Listed(objects), model) << "step " << step;
            ASSERT_EQ(objects.log, log) << "step " << step;
            ASSERT_EQ(objects.Count(), model.size());
            ASSERT_FALSE(objects.Item(static_cast<unsigned>(model.size())));
            for (unsigned k = 0; k < model.size(); ++k) {
                const SharedPtr<Entry> item = objects.Item(k);
                ASSERT_EQ(item ? item->name : "-", model[k]) << "step " << step << ", item " << k;
                // Each object is inserted only once, so the search must return exactly this index.
                // Empty places have no object to search for.
                if (item)
                    ASSERT_EQ(objects.IndexOf(item.Get()), k) << "step " << step;
            }
        }
    }
}

// The same for a collection of values: Item, iteration, the removal hook
// of RemoveAt and Clear.
TEST(Collection, RandomEditsMatchAPlainVector)
{
    for (const unsigned seed : {3u, 11u, 99u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto below = [&](std::size_t n) { return static_cast<unsigned>(random() % n); };
        Values values;
        std::vector<int> model;
        std::vector<std::string> log;
        for (int step = 0; step < 3000; ++step) {
            const unsigned kind = below(100);
            const unsigned size = static_cast<unsigned>(model.size());
            if (kind < 45) {
                // Never zero, so an inserted value cannot be mistaken for a filled-in place.
                const int value = step + 1;
                const unsigned position = below(4) == 0 ? None : below(size + 4);
                const unsigned index = position == None ? size : position;
                if (index > size)
                    model.resize(index, 0);
                model.insert(model.begin() + index, value);
                log.push_back("+" + std::to_string(value));
                ASSERT_EQ(values.Insert(value, position), index);
            } else if (kind < 97) {
                const unsigned index = below(3) != 0 ? 0u : below(size + 2);
                // The model skips indexes past the end, while RemoveAt is still called with them
                // and must ignore them.
                if (index < size) {
                    log.push_back("-" + std::to_string(model[index]));
                    model.erase(model.begin() + index);
                }
                values.RemoveAt(index);
            } else {
                // Clear is expected to report every value from first to last, filled-in zeros
                // included.
                for (const int value : model)
                    log.push_back("-" + std::to_string(value));
                model.clear();
                values.Clear();
            }
            ASSERT_EQ(std::vector<int>(values.begin(), values.end()), model) << "step " << step;
            ASSERT_EQ(values.log, log) << "step " << step;
            ASSERT_EQ(values.Count(), model.size());
            for (unsigned k = 0; k < model.size(); ++k)
                ASSERT_EQ(values.Item(k), model[k]);
        }
    }
}
