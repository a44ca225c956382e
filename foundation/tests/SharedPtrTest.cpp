/*
 * Exercises two shared pointers that differ in where the count lives: SharedPtr uses the count
 * inside the model object, CstSharedPtr a separate block. Both are led through copying, resetting
 * and walking a chain in which each node owns the next. The test objects add to a counter in their
 * destructors, so a lost or doubled release shows as a wrong total.
 */
#include "foundation/CstSharedPtr.h"
#include "foundation/Object.h"
#include "foundation/SharedPtr.h"

#include <gtest/gtest.h>

using Spreadsheet::MakeShared;
using Spreadsheet::SharedPtr;
namespace Cast = Spreadsheet::Cast;

namespace {

// A chain of model objects: each may hold the only reference to the next.
class Node : public Spreadsheet::Object {
public:
    explicit Node(int* destroyed) : m_destroyed(destroyed) {}
    ~Node() override { ++*m_destroyed; }
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Node>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : nullptr; }
    void* Cast(unsigned id) override { return id == TypeId() ? this : nullptr; }

    SharedPtr<Node> next;

private:
    int* m_destroyed;
};

// A plain record for the counter-block pointer.
struct Leaf {
    explicit Leaf(int* destroyed) : destroyed(destroyed) {}
    ~Leaf() { ++*destroyed; }
    int* destroyed;
    CstSharedPtr<Leaf> next;
};

} // namespace

TEST(SharedPtr, CountsReferencesAndReleasesTheLast)
{
    int destroyed = 0;
    // A new object starts with one reference that belongs to its creator, so this test must give
    // it back with Release at the end.
    auto* raw = new Node(&destroyed);
    {
        SharedPtr<Node> a(raw); // takes its own reference next to the creator's
        EXPECT_EQ(raw->RefCount(), 2u);
        SharedPtr<Node> b = a;
        EXPECT_EQ(raw->RefCount(), 3u);
        b = a; // same object: nothing happens
        EXPECT_EQ(raw->RefCount(), 3u);
        SharedPtr<Node> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(raw->RefCount(), 3u);
        c.Reset();
        EXPECT_EQ(raw->RefCount(), 2u);
    }
    EXPECT_EQ(raw->RefCount(), 1u);
    raw->Release();
    EXPECT_EQ(destroyed, 1);

    // MakeShared takes over the creator's reference, so the count is 1, not the 2 that wrapping a
    // raw new gives above.
    SharedPtr<Node> made = MakeShared<Node>(&destroyed);
    EXPECT_EQ(made->RefCount(), 1u);
    EXPECT_EQ(made->ReferenceWord(), 0x40000001u);
    made = nullptr;
    EXPECT_EQ(destroyed, 2);
}

TEST(SharedPtr, AssigningAnObjectOnlyTheOldOneKeepsAlive)
{
    int destroyed = 0;
    SharedPtr<Node> head = MakeShared<Node>(&destroyed);
    head->next = MakeShared<Node>(&destroyed);
    head->next->next = MakeShared<Node>(&destroyed);
    // Walking the chain drops each node while its successor is taken.
    head = head->next;
    // The successor's only reference sits in the node being dropped. The assignment must take its
    // own reference before releasing the old node, or the successor would die with it.
    EXPECT_EQ(destroyed, 1);
    head = head->next;
    EXPECT_EQ(destroyed, 2);
    ASSERT_TRUE(head);
    // The dropped node's reference is gone as well, leaving head as the only owner.
    EXPECT_EQ(head->RefCount(), 1u);
    head.Reset();
    EXPECT_EQ(destroyed, 3);
}

TEST(SharedPtr, CastsTheObjectItHolds)
{
    int destroyed = 0;
    SharedPtr<Spreadsheet::Object> object = MakeShared<Node>(&destroyed);
    // Node answers the cast through its own TypeId, so the base-typed pointer yields the same
    // object.
    EXPECT_EQ(Cast::To<Node>(object), object.Get());
    EXPECT_EQ(Cast::To<Node>(SharedPtr<Node>()), nullptr);
}

TEST(CstSharedPtr, SharesOneBlockAndDestroysOnce)
{
    int destroyed = 0;
    CstSharedPtr<Leaf> a(new Leaf(&destroyed));
    EXPECT_EQ(a.UseCount(), 1);
    {
        CstSharedPtr<Leaf> b = a;
        EXPECT_EQ(a.UseCount(), 2);
        b = a; // same object: the count is unchanged
        EXPECT_EQ(a.UseCount(), 2);
        EXPECT_TRUE(b == a);
    }
    EXPECT_EQ(a.UseCount(), 1);
    a.Reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(a.UseCount(), 0);
    a.Reset(); // an empty handle stays empty
    EXPECT_EQ(destroyed, 1);
}

TEST(CstSharedPtr, NullObjectHasABlockAndEqualsEmpty)
{
    CstSharedPtr<Leaf> null(nullptr);
    // A handle built from a null pointer still counts its users, unlike an emptied one, whose
    // count is 0.
    EXPECT_EQ(null.UseCount(), 1);
    CstSharedPtr<Leaf> empty;
    EXPECT_TRUE(null == empty);
    CstSharedPtr<Leaf> copy = null;
    EXPECT_EQ(null.UseCount(), 2);
    copy = empty; // both hold null: nothing happens
    // Assignment compares the objects held, not the blocks, so copy keeps its share of the first
    // block; switching to empty's state would drop this count to 1.
    EXPECT_EQ(null.UseCount(), 2);
}

TEST(CstSharedPtr, AssigningAnObjectOnlyTheOldOneKeepsAlive)
{
    int destroyed = 0;
    CstSharedPtr<Leaf> head(new Leaf(&destroyed));
    head->next = CstSharedPtr<Leaf>(new Leaf(&destroyed));
    // The right-hand side is a member of the very Leaf this assignment destroys, so it must not be
    // read after the old object is released.
    head = head->next;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(head.UseCount(), 1);
    head.Reset();
    EXPECT_EQ(destroyed, 2);
}
