#include "foundation/Object.h"

#include <gtest/gtest.h>

using Spreadsheet::Object;
namespace Cast = Spreadsheet::Cast;

namespace {

// A model object that records its destruction and its change-hook calls.
class Probe : public Object {
public:
    explicit Probe(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Probe() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void OnModified() override { ++hookCalls; }

    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Probe>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : nullptr; }
    void* Cast(unsigned id) override { return id == TypeId() ? this : nullptr; }

    int hookCalls = 0;

private:
    int* m_destroyed;
};

class Other : public Object {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Other>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : nullptr; }
    void* Cast(unsigned id) override { return id == TypeId() ? this : nullptr; }
};

// An interface that a template layer adds; it is deliberately not the first
// base, so its sub-object lives at another address than the object.
struct IExtra {
    virtual ~IExtra() = default;
    int extraValue = 42;
};

// A template layer over a model class: answers for its own class and for its
// interface, and passes every other request to the layer below.
template <class Base>
class Layer : public Base, public IExtra {
public:
    using Base::Base;
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<Layer>(); }
    const void* Cast(unsigned id) const override
    {
        if (id == TypeId())
            return this;
        if (id == Cast::TypeIdOf<IExtra>())
            return static_cast<const IExtra*>(this);
        return Base::Cast(id);
    }
    void* Cast(unsigned id) override
    {
        return const_cast<void*>(static_cast<const Layer*>(this)->Cast(id));
    }
};

// A second layer above, adding behaviour but no interface.
template <class Base>
class TopLayer : public Base {
public:
    static unsigned TypeId() noexcept { return Cast::TypeIdOf<TopLayer>(); }
    const void* Cast(unsigned id) const override { return id == TypeId() ? this : Base::Cast(id); }
    void* Cast(unsigned id) override { return id == TypeId() ? this : Base::Cast(id); }
};

class ChangeTrackingOn {
public:
    ChangeTrackingOn() { Object::SetChangeTracking(true); }
    ~ChangeTrackingOn() { Object::SetChangeTracking(false); }
};

} // namespace

TEST(Object, NewObjectHasCountOneAndNewMark)
{
    Probe probe;
    EXPECT_EQ(probe.ReferenceWord(), 0x40000001u);
    EXPECT_EQ(probe.RefCount(), 1u);
    EXPECT_TRUE(probe.IsNewObject());
    EXPECT_FALSE(probe.IsModified());
}

TEST(Object, AddRefAndReleaseKeepBothFlagBits)
{
    ChangeTrackingOn tracking;
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    probe->SetModified(true);
    probe->AddRef();
    probe->AddRef();
    EXPECT_EQ(probe->ReferenceWord(), 0xC0000003u);
    probe->Release();
    probe->Release();
    EXPECT_EQ(probe->ReferenceWord(), 0xC0000001u);
    EXPECT_EQ(destroyed, 0);

    probe->ClearNewObjectMark();
    probe->AddRef();
    EXPECT_EQ(probe->ReferenceWord(), 0x80000002u);
    probe->Release();
    probe->Release();
    EXPECT_EQ(destroyed, 1); // exactly once; ASan catches a second delete
}

TEST(Object, CopiesAreNewObjectsAndKeepTheirOwnWord)
{
    Probe a;
    Probe b;
    b.ClearNewObjectMark();
    b = a;
    EXPECT_EQ(b.ReferenceWord(), 0x00000001u);
    Probe d(b);
    EXPECT_EQ(d.ReferenceWord(), 0x40000001u);
}

TEST(Object, SetModifiedSetsBitAndCallsHookEveryTime)
{
    ChangeTrackingOn tracking;
    Probe probe;
    probe.SetModified(true);
    probe.SetModified(true);
    EXPECT_TRUE(probe.IsModified());
    EXPECT_EQ(probe.hookCalls, 2);
    probe.SetModified(false);
    EXPECT_FALSE(probe.IsModified());
    EXPECT_EQ(probe.hookCalls, 3);
    EXPECT_EQ(probe.RefCount(), 1u);
    EXPECT_TRUE(probe.IsNewObject());
}

TEST(Object, SetModifiedWithTrackingOffTouchesNothing)
{
    Object::SetChangeTracking(false);
    Probe probe;
    probe.SetModified(true);
    EXPECT_EQ(probe.ReferenceWord(), 0x40000001u);
    EXPECT_EQ(probe.hookCalls, 0);
}

TEST(Cast, NullAndOtherClassesGiveNull)
{
    Probe* none = nullptr;
    EXPECT_EQ(Cast::To<Probe>(none), nullptr);
    EXPECT_EQ(Cast::To<IExtra>(static_cast<const Object*>(nullptr)), nullptr);

    Other other;
    Object* asObject = &other;
    EXPECT_EQ(Cast::To<Probe>(asObject), nullptr);
    EXPECT_EQ(Cast::To<Other>(asObject), &other);
    // The object base itself answers for nothing.
    EXPECT_EQ(Cast::To<Object>(asObject), nullptr);
}

TEST(Cast, LayeredObjectAnswersForEveryLayerAndItsInterfaces)
{
    TopLayer<Layer<Probe>> layered;
    Object* object = &layered;
    EXPECT_EQ(Cast::To<TopLayer<Layer<Probe>>>(object), &layered);
    EXPECT_EQ(Cast::To<Layer<Probe>>(object), static_cast<Layer<Probe>*>(&layered));
    EXPECT_EQ(Cast::To<Probe>(object), static_cast<Probe*>(&layered));

    // The interface of a layer is a sub-object at its own address.
    IExtra* extra = Cast::To<IExtra>(object);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra, static_cast<IExtra*>(&layered));
    EXPECT_NE(static_cast<void*>(extra), static_cast<void*>(object));
    EXPECT_EQ(extra->extraValue, 42);

    // A const pointer asks the const Cast and gives a const result.
    const Object* constObject = object;
    const Probe* probe = Cast::To<Probe>(constObject);
    EXPECT_EQ(probe, static_cast<const Probe*>(&layered));

    EXPECT_EQ(Cast::To<Other>(object), nullptr);
}

TEST(Cast, TypeIdsAreDistinctAndStable)
{
    struct First {};
    struct Second {};
    const unsigned second = Cast::TypeIdOf<Second>();
    const unsigned first = Cast::TypeIdOf<First>();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(Cast::TypeIdOf<const First>(), first);
    EXPECT_EQ(Cast::TypeIdOf<Second>(), second);
}
