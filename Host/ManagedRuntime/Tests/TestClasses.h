/*
 * Declares one small type for each shape the runtime has to handle: a base and derived class,
 * structs with and without a reference, an enum, an interface with an implementer, and a generic
 * class. The descriptions of the plain types are compiled once in the source file, whereas the
 * generic one is defined at the end here so that it can be instantiated for any T a test picks.
 */
#pragma once

// Managed classes shared by the runtime's tests.

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{
class Image;
}

namespace managedtest
{

// The shape of an engine-object wrapper: one public native pointer.
class TestEngineObject : public managed::Object
{
    MANAGED_CLASS(TestEngineObject, managed::Object)

public:
    void* m_CachedPtr = nullptr;
};

class TestPlayer : public TestEngineObject
{
    MANAGED_CLASS(TestPlayer, TestEngineObject)

public:
    // Returns the new total: from 0, Heal(5) gives 5 and Heal(3) then gives 8. Nothing is clamped,
    // so a negative amount lowers it.
    int32_t Heal(int32_t amount)
    {
        m_Health += amount;
        return m_Health;
    }
    void Rename(managed::String* name) { m_Name = name; }
    static int32_t Twice(int32_t value) { return value * 2; }
    void Fail();

    int32_t m_Health = 0;
    float m_Speed = 0;
    managed::Ref<managed::String> m_Name;
    // A reference to its own type, so two players can point at each other and form a cycle.
    managed::Ref<TestPlayer> m_Friend;
};

struct TestVector
{
    MANAGED_STRUCT(TestVector)
    float x, y, z;
};

// A value type holding a reference.
struct TestEntry
{
    MANAGED_STRUCT(TestEntry)
    int32_t key;
    managed::Ref<managed::Object> value;
};

enum class TestColor : int32_t
{
    // Values start at 1, so a zeroed TestColor equals neither name.
    Red = 1,
    Green = 2,
};

class ITestShape : public managed::Interface
{
    MANAGED_INTERFACE(ITestShape)
    virtual int32_t CountCorners() = 0;
};

// Fields first, so that the interface's table pointer comes after them.
class TestSquareFields : public managed::Object
{
    MANAGED_CLASS(TestSquareFields, managed::Object)

public:
    int32_t m_Side = 0;
};

class TestSquare : public TestSquareFields, public ITestShape
{
    // Only the class base is named here; the interface is added by Implements in Describe.
    MANAGED_CLASS(TestSquare, TestSquareFields)

public:
    int32_t CountCorners() override { return 4; }
};

// A generic class; each instance gets its class on first use.
template <class T> class TestHolder : public managed::Object
{
    MANAGED_CLASS(TestHolder, managed::Object)

public:
    managed::Ref<T> m_Value;
    int32_t m_Version = 0;
};

void RegisterTestClasses(managed::Image& image);

} // namespace managedtest

MANAGED_ENUM(managedtest::TestColor)

#include "Host/ManagedRuntime/Describe.h"

namespace managedtest
{
const managed::Class* GetTestHolderDefinition();

template <class T> const managed::Class* TestHolder<T>::StaticClass()
{
    // A static in a template member exists once per T, so each instantiation keeps its own class
    // while sharing one generic definition.
    static managed::ClassSlot s_Slot;
    return s_Slot.Get(&managed::BuildClass<TestHolder<T>>);
}

template <class T> void TestHolder<T>::Describe(managed::ClassBuilder<TestHolder<T>>& d)
{
    // T needs a ClassOf of its own, and the single argument matches the definition's count of 1.
    d.GenericInstanceOf(GetTestHolderDefinition(), {managed::ClassOf<T>::Get()});
    d.Field("m_Value", &TestHolder::m_Value, managed::kFieldPublic);
    d.Field("m_Version", &TestHolder::m_Version, managed::kFieldPrivate);
}
} // namespace managedtest
