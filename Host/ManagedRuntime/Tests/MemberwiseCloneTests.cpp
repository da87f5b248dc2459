/*
 * Checks that a member-wise copy of a managed object duplicates its fields, shares what its
 * references point to and is refused for objects that hold native data. Some tests look the method
 * up in the metadata and invoke it, others call the C++ function directly. The classes declared
 * here supply the awkward cases: fields in a base class, a reference inside a value, an interface,
 * and a native pointer kept as an integer. Exact reference counts are compared before and after
 * copies die, so a reference taken or dropped once too often shows up at once.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/MemberwiseClone.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

using namespace managed;

namespace managedtest
{
namespace
{
// A base with fields of its own, so that the copy must walk the base classes.
class CopiedBase : public Object
{
    MANAGED_CLASS(CopiedBase, Object)

public:
    int64_t m_Serial = 0;
    Ref<String> m_Label;
};

void CopiedBase::Describe(ClassBuilder<CopiedBase>& d)
{
    d.Name("ManagedTests.Copies", "CopiedBase", kTestAssembly);
    d.Field("m_Serial", &CopiedBase::m_Serial, kFieldPublic);
    d.Field("m_Label", &CopiedBase::m_Label, kFieldPublic);
}
MANAGED_CLASS_DEFINE(CopiedBase)

// Plain values, references, a value holding a reference, and a constructor
// that fills a reference field of its own: the copy must end with the
// source's object there, the constructor's released.
class Copied : public CopiedBase, public ITestShape
{
    MANAGED_CLASS(Copied, CopiedBase)

public:
    Copied() : m_Made(NewArray<int32_t>(3)) {}
    int32_t CountCorners() override { return m_Corners; }

    int32_t m_Corners = 0;
    float m_Scale = 0;
    // A reference inside a plain value: the copy must count it as well, or the object it names
    // would be released once too often when both copies die.
    TestEntry m_Entry{};
    Ref<Object> m_Shared;
    Ref<Array<int32_t>> m_Made;
};

void Copied::Describe(ClassBuilder<Copied>& d)
{
    d.Name("ManagedTests.Copies", "Copied", kTestAssembly).Implements<ITestShape>();
    d.Field("m_Corners", &Copied::m_Corners, kFieldPublic);
    d.Field("m_Scale", &Copied::m_Scale, kFieldPublic);
    d.Field("m_Entry", &Copied::m_Entry, kFieldPublic);
    d.Field("m_Shared", &Copied::m_Shared, kFieldPublic);
    d.Field("m_Made", &Copied::m_Made, kFieldPublic);
}
MANAGED_CLASS_DEFINE(Copied)

// The shape of a class whose finalizer gives back native data it keeps as a
// 64-bit integer.
class HoldsNativeData : public CopiedBase
{
    MANAGED_CLASS(HoldsNativeData, CopiedBase)

public:
    // Only clears the field, since the test stores a plain number here and there is nothing to
    // release.
    void Finalize() override { m_Ptr = 0; }

    intptr_t m_Ptr = 0;
};

void HoldsNativeData::Describe(ClassBuilder<HoldsNativeData>& d)
{
    d.Name("ManagedTests.Copies", "HoldsNativeData", kTestAssembly);
    d.Field("m_Ptr", &HoldsNativeData::m_Ptr, kFieldAssembly);
}
MANAGED_CLASS_DEFINE(HoldsNativeData)

class DerivedFromNativeData : public HoldsNativeData
{
    MANAGED_CLASS(DerivedFromNativeData, HoldsNativeData)

public:
    // Adds no native data, so a refusal for this class can only come from its base; the expected
    // message names that base after "through".
    int32_t m_Extra = 0;
};

void DerivedFromNativeData::Describe(ClassBuilder<DerivedFromNativeData>& d)
{
    d.Name("ManagedTests.Copies", "DerivedFromNativeData", kTestAssembly);
    d.Field("m_Extra", &DerivedFromNativeData::m_Extra, kFieldPublic);
}
MANAGED_CLASS_DEFINE(DerivedFromNativeData)

// System.Object::MemberwiseClone called as managed code calls it.
Ref<Object> CallMemberwiseClone(Object* target, Ref<Exception>* exception)
{
    // Found by name and parameter count; with no parameters, the argument list given to Invoke can
    // be null.
    const Method* method = Object::StaticClass()->FindMethod("MemberwiseClone", 0);
    // EXPECT rather than ASSERT, because the fatal GoogleTest macros need a function that returns
    // void.
    EXPECT_NE(nullptr, method);
    // Callers must look at `exception` before they use the result: a raised managed exception
    // arrives there, with a null object returned.
    return Invoke(method, target, nullptr, exception);
}

// Gives "class: message" for the exception that copying `target` raised, or "" when there was
// none, in the same form as CatchManaged. The exception is held only by a local reference, so it
// is released before the caller compares live object counts.
std::string RaisedBy(Object* target)
{
    Ref<Exception> exception;
    Ref<Object> copy = CallMemberwiseClone(target, &exception);
    EXPECT_EQ(nullptr, copy.Get());
    if (exception == nullptr)
        return "";
    std::string text = exception->GetClass()->GetFullName().c_str();
    text += ": ";
    text += String::ToUTF8(exception->GetMessage().Get()).c_str();
    return text;
}
} // namespace

class MemberwiseCloneTest : public ManagedTest
{
};

// Looks at the metadata alone, without a call: the method must be an instance method with family
// access that returns System.Object.
TEST_F(MemberwiseCloneTest, SystemObjectOffersItToDerivedClassesOnly)
{
    const Method* method = Object::StaticClass()->FindMethod("MemberwiseClone", 0);
    ASSERT_NE(nullptr, method);
    // The mask leaves just the access bits, so other method flags may change without failing this
    // check.
    EXPECT_EQ(static_cast<uint32_t>(kMethodFamily), method->GetFlags() & kMethodAccessMask);
    EXPECT_TRUE(method->IsInstance());
    EXPECT_EQ(Object::StaticClass(), method->GetReturnType().klass);
}

// Copies an object with one field of each kind, then changes and frees the copy to show that the
// source is unaffected.
TEST_F(MemberwiseCloneTest, TheCopyIsANewObjectOfTheClassWithEveryFieldOfTheSource)
{
    Ref<Copied> source = New<Copied>();
    Ref<Object> shared = New<Object>();
    Ref<Object> inEntry = New<Object>();
    // A second reference to the array the constructor made, which brings its count to 2 before the
    // copy and 3 after it.
    Ref<Array<int32_t>> sourceArray = source->m_Made;
    // All eight bytes differ, so a value copied only in part or shifted would not compare equal.
    source->m_Serial = 0x1122334455667788;
    source->m_Label = String::Create("left hand");
    source->m_Corners = 5;
    source->m_Scale = 2.5f;
    source->m_Entry.key = 42;
    source->m_Entry.value = inEntry;
    source->m_Shared = shared;

    Ref<Exception> exception;
    Ref<Object> made = CallMemberwiseClone(source.Get(), &exception);
    // Fatal, because everything below dereferences the copy.
    ASSERT_EQ(nullptr, exception.Get());
    Ref<Copied> copy = As<Copied>(made.Get());
    ASSERT_NE(nullptr, copy.Get());
    EXPECT_NE(source.Get(), copy.Get());
    EXPECT_EQ(Copied::StaticClass(), copy->GetClass());

    EXPECT_EQ(0x1122334455667788, copy->m_Serial);
    EXPECT_EQ(source->m_Label.Get(), copy->m_Label.Get());
    EXPECT_EQ(5, copy->m_Corners);
    EXPECT_EQ(2.5f, copy->m_Scale);
    EXPECT_EQ(42, copy->m_Entry.key);
    // References are shared, not copied: the source's objects, counted once more.
    EXPECT_EQ(inEntry.Get(), copy->m_Entry.value.Get());
    EXPECT_EQ(shared.Get(), copy->m_Shared.Get());
    EXPECT_EQ(sourceArray.Get(), copy->m_Made.Get());
    // Three holders: the local, the source's field and the copy's field. The same sum holds for
    // the two counts below.
    EXPECT_EQ(3, shared->GetRefCount());
    EXPECT_EQ(3, inEntry->GetRefCount());
    EXPECT_EQ(3, sourceArray->GetRefCount());
    // The copy keeps its own interface table.
    ITestShape* shape = InterfaceOf<ITestShape>(copy.Get());
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(5, shape->CountCorners());

    // The two objects go their own ways afterwards.
    copy->m_Corners = 7;
    // Dropping the copy's reference takes the count from 3 to 2; the source must still hold its
    // own.
    copy->m_Shared = nullptr;
    EXPECT_EQ(5, source->m_Corners);
    EXPECT_EQ(shared.Get(), source->m_Shared.Get());
    EXPECT_EQ(2, shared->GetRefCount());
    // `copy` and `made` refer to the same object, so both must be cleared before it is freed and
    // gives back its references.
    copy = nullptr;
    made = nullptr;
    EXPECT_EQ(2, inEntry->GetRefCount());
    EXPECT_EQ(2, sourceArray->GetRefCount());
}

// Covers objects whose contents are not described fields of a C++ class: a boxed value, arrays of
// references and of values that hold references, and a string.
TEST_F(MemberwiseCloneTest, BoxesArraysAndStringsCopyTheirContents)
{
    Ref<Object> box = Box<int32_t>(17);
    Ref<Object> boxCopy = MemberwiseClone(box.Get());
    EXPECT_NE(box.Get(), boxCopy.Get());
    EXPECT_EQ(17, Unbox<int32_t>(boxCopy.Get()));

    Ref<Array<Ref<Object>>> references = NewArray<Ref<Object>>(2);
    Ref<Object> element = New<Object>();
    (*references)[1] = element;
    Ref<Object> referencesCopy = MemberwiseClone(references.Get());
    ASSERT_NE(nullptr, referencesCopy.Get());
    EXPECT_NE(references.Get(), referencesCopy.Get());
    auto* referencesView = static_cast<Array<Ref<Object>>*>(referencesCopy.Get());
    EXPECT_EQ(2, referencesView->GetLength());
    EXPECT_EQ(nullptr, (*referencesView)[0].Get());
    EXPECT_EQ(element.Get(), (*referencesView)[1].Get());
    // Held by the local, by the source array and by the copied array. A raw copy of the element
    // bytes would leave this at 2 and release the element too early.
    EXPECT_EQ(3, element->GetRefCount());

    Ref<Array<TestEntry>> entries = NewArray<TestEntry>(2);
    (*entries)[0].key = 9;
    (*entries)[0].value = element;
    Ref<Object> entriesCopy = MemberwiseClone(entries.Get());
    auto* entriesView = static_cast<Array<TestEntry>*>(entriesCopy.Get());
    EXPECT_EQ(9, (*entriesView)[0].key);
    EXPECT_EQ(element.Get(), (*entriesView)[0].value.Get());
    // Storing the element in `entries` made it 4, and copying that array makes it 5, so references
    // inside value elements are counted too.
    EXPECT_EQ(5, element->GetRefCount());

    Ref<String> text = String::Create("pose");
    Ref<Object> textCopy = MemberwiseClone(text.Get());
    EXPECT_NE(text.Get(), textCopy.Get());
    EXPECT_STREQ("pose", String::ToUTF8(static_cast<String*>(textCopy.Get())).c_str());

    referencesCopy = nullptr;
    entriesCopy = nullptr;
    // Freeing the two copied arrays gives back one reference each, 5 down to 3, leaving the local
    // and the two source arrays.
    EXPECT_EQ(3, element->GetRefCount());
}

// A copy would hold the same native data as its source, and both finalizers would then give it
// back, hence the refusal.
TEST_F(MemberwiseCloneTest, ObjectsHoldingNativeDataOfTheirOwnAreRefused)
{
    Ref<HoldsNativeData> holder = New<HoldsNativeData>();
    // Only this object gets a pointer value. `derived` keeps 0 and is refused all the same, so the
    // class decides and not the current value.
    holder->m_Ptr = 0x1000;
    Ref<DerivedFromNativeData> derived = New<DerivedFromNativeData>();
    Ref<TestPlayer> wrapper = New<TestPlayer>();
    Ref<FileStream> stream = New<FileStream>();
    const struct
    {
        // A plain pointer, so that the table adds no reference and the count of 1 checked in the
        // loop stays true. The Refs above keep the objects alive.
        Object* target;
        const char* raised;
    } cases[] = {
        {holder.Get(), "System.NotSupportedException: Objects of class ManagedTests.Copies.HoldsNativeData hold native data of their "
                       "own and cannot be copied member-wise."},
        {derived.Get(), "System.NotSupportedException: Objects of class ManagedTests.Copies.DerivedFromNativeData hold native data of "
                        "their own (through ManagedTests.Copies.HoldsNativeData) and cannot be copied member-wise."},
        {wrapper.Get(), "System.NotSupportedException: Objects of class ManagedTests.Player hold native data of their own "
                        "(through ManagedTests.EngineObject) and cannot be copied member-wise."},
        {stream.Get(), "System.NotSupportedException: Objects of class System.IO.FileStream hold native data of their own and cannot "
                       "be copied member-wise."},
    };
    // Taken after the objects under test exist, so only something left behind by a refused copy
    // can raise the number.
    const size_t liveBefore = ObjectHeap::GetLiveObjectCount();
    for (const auto& c : cases)
    {
        // Names the class in the failure message, since the cases share the same checks.
        SCOPED_TRACE(c.target->GetClass()->GetFullName().c_str());
        EXPECT_EQ(c.raised, RaisedBy(c.target));
        // The refusal must not keep a reference to its target.
        EXPECT_EQ(1, c.target->GetRefCount());
    }
    // Nothing half-made is left behind (the exceptions are gone with their calls).
    EXPECT_EQ(liveBefore, ObjectHeap::GetLiveObjectCount());
}

// The direct C++ call throws a ManagedException here instead of filling an out parameter, so the
// catching helper is used.
TEST_F(MemberwiseCloneTest, ANullTargetRaisesNullReference)
{
    EXPECT_EQ("System.NullReferenceException", CatchManagedClass([] { MemberwiseClone(nullptr); }));
}

} // namespace managedtest
