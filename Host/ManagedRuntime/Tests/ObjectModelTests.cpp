/*
 * Fixes the object model that managed classes written in C++ must follow: where fields, array
 * elements, boxed data and interface tables lie, what the metadata reports, and when objects are
 * freed. Layout tests compare the offsets stated by the metadata with the raw bytes of live
 * objects. Lifetime tests compare live object counts around a scope, so their inner braces matter:
 * the references must be gone before the second count is read. Failures raised by the runtime are
 * turned into "class: message" text and compared whole, so changing the wording of a message
 * breaks tests here.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

using namespace managed;

namespace managedtest
{

namespace
{
// A class that forgets to describe one of its members.
class UndescribedMember : public Object
{
    MANAGED_CLASS(UndescribedMember, Object)

public:
    int32_t m_Described = 0;
    // Lies between two described fields on purpose. m_Described ends at 20, this field is aligned
    // to 24 and ends at 32, where m_AlsoDescribed starts. The audit therefore sees 12 unexplained
    // bytes, 4 of padding and 8 of this field, which is more than alignment can account for.
    int64_t m_Forgotten = 0;
    int32_t m_AlsoDescribed = 0;
};

void UndescribedMember::Describe(ClassBuilder<UndescribedMember>& d)
{
    // The namespace matters: the test that audits every described class skips
    // "ManagedTests.Broken", and would fail on this class otherwise.
    d.Name("ManagedTests.Broken", "UndescribedMember", kTestAssembly);
    d.Field("m_Described", &UndescribedMember::m_Described, kFieldPublic);
    d.Field("m_AlsoDescribed", &UndescribedMember::m_AlsoDescribed, kFieldPublic);
}
MANAGED_CLASS_DEFINE(UndescribedMember)

const unsigned char* Bytes(const Object* object)
{
    // Raw view of an object from its first byte, so that tests can read at fixed offsets without
    // going through the typed accessors they check. The tests copy values out with memcpy, which
    // avoids reading through a pointer of the wrong type.
    return reinterpret_cast<const unsigned char*>(object);
}
} // namespace

class ObjectModelTest : public ManagedTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it starts the runtime, which must be up before an assembly is
        // loaded. It also records the live object count, so managed objects that loading left
        // alive would be counted against the test.
        ManagedTest::SetUp();
        // Runs before each test, so loading has to cope with an assembly name it has already seen.
        LoadAssembly(AssemblyRegistration{kTestAssembly, &RegisterTestClasses});
    }
};

// The offset is checked twice, in the metadata and by reading the bytes at 16 of a live object.
TEST_F(ObjectModelTest, EngineObjectWrapperHasItsFirstFieldAt16WithPublicFlags)
{
    const Field* field = TestEngineObject::StaticClass()->FindField("m_CachedPtr");
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(16, field->GetOffset());
    EXPECT_EQ(static_cast<uint32_t>(kFieldPublic), field->GetFlags() & kFieldAccessMask);
    EXPECT_EQ(ClassOf<void*>::Get(), field->GetFieldClass());
    EXPECT_STREQ("IntPtr", field->GetFieldClass()->GetName());

    Ref<TestEngineObject> wrapper = New<TestEngineObject>();
    // An arbitrary number that is only stored and compared, never dereferenced.
    wrapper->m_CachedPtr = reinterpret_cast<void*>(uintptr_t(0x1234));
    void* stored;
    std::memcpy(&stored, Bytes(wrapper.Get()) + 16, sizeof(stored));
    EXPECT_EQ(wrapper->m_CachedPtr, stored);
}

// Native code may reach elements by offset alone, so the start at 32 and the spacing are fixed
// here along with the length field.
TEST_F(ObjectModelTest, IntArrayHasItsElementsAt32AndItsLength)
{
    Ref<Array<int32_t>> array = NewArray<int32_t>(3);
    (*array)[0] = 7;
    (*array)[1] = 8;
    (*array)[2] = 9;
    const unsigned char* bytes = Bytes(array.Get());
    int32_t length;
    std::memcpy(&length, bytes + ArrayBase::kLengthOffset, 4);
    EXPECT_EQ(3, length);
    EXPECT_EQ(3, array->GetLength());
    int32_t elements[3];
    std::memcpy(elements, bytes + 32, sizeof(elements));
    EXPECT_EQ(7, elements[0]);
    EXPECT_EQ(8, elements[1]);
    EXPECT_EQ(9, elements[2]);
    // Element 2 of 4-byte integers lies at 32 + 2 * 4 = 40 bytes from the start of the object.
    EXPECT_EQ(bytes + 32 + 2 * 4, static_cast<unsigned char*>(array->GetElementAddress(2)));
    EXPECT_STREQ("Int32[]", array->GetClass()->GetName());
    EXPECT_EQ(ClassOf<int32_t>::Get(), array->GetElementClass());
    EXPECT_EQ(kElementSzArray, array->GetClass()->GetKind());

    // An array made from its element class alone reads through the same view.
    Ref<ArrayBase> fromEngine = ArrayBase::Create(ClassOf<int32_t>::Get(), 2);
    *static_cast<int32_t*>(fromEngine->GetElementAddress(1)) = 12;
    // Works because both ways of making an array end in the same array class; the typed view is
    // just another type for the same object.
    Ref<Array<int32_t>> typed = Cast<Array<int32_t>>(fromEngine.Get());
    EXPECT_EQ(12, (*typed)[1]);
    // As answers a wrong class with null, where Cast raises InvalidCastException.
    EXPECT_EQ(nullptr, As<Array<float>>(fromEngine.Get()));
    EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'System.Int32[]' to type 'System.Single[]'.",
              CatchManaged([&] { Cast<Array<float>>(fromEngine.Get()); }));
}

TEST_F(ObjectModelTest, BoxedInt32HasItsDataAt16)
{
    Ref<Object> box = Box<int32_t>(0x01020304);
    int32_t value;
    std::memcpy(&value, Bytes(box.Get()) + 16, 4);
    EXPECT_EQ(0x01020304, value);
    EXPECT_EQ(ClassOf<int32_t>::Get(), box->GetClass());
    // The address points into the box itself and not at a copy of the value.
    EXPECT_EQ(UnboxAddress(box.Get()), Bytes(box.Get()) + 16);
    EXPECT_EQ(0x01020304, Unbox<int32_t>(box.Get()));

    int32_t fromEngine = 55;
    // The form for a type known only at run time: a class and the address of the value's bytes.
    Ref<Object> engineBox = BoxValue(ClassOf<int32_t>::Get(), &fromEngine);
    EXPECT_EQ(55, Unbox<int32_t>(engineBox.Get()));
}

TEST_F(ObjectModelTest, UnboxingChecksTheClass)
{
    // The value 2 is chosen so that the same box can be read as TestColor::Green further down.
    Ref<Object> box = Box<int32_t>(2);
    EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'System.Int32' to type 'System.Single'.",
              CatchManaged([&] { Unbox<float>(box.Get()); }));
    EXPECT_EQ("System.NullReferenceException: Object reference not set to an instance of an object.",
              CatchManaged([&] { Unbox<int32_t>(nullptr); }));
    // An enum and its underlying type unbox as each other.
    EXPECT_EQ(TestColor::Green, Unbox<TestColor>(box.Get()));
    // The other direction: the box has the enum's class, and yet it unboxes as the integer 1.
    Ref<Object> colorBox = Box(TestColor::Red);
    EXPECT_EQ(1, Unbox<int32_t>(colorBox.Get()));
    EXPECT_TRUE(colorBox->GetClass()->IsEnum());
    EXPECT_EQ(ClassOf<int32_t>::Get(), colorBox->GetClass()->GetEnumBaseClass());
}

// Classes are built on first use, so the generic instances and the array class have to be touched
// before the list is walked.
TEST_F(ObjectModelTest, EveryDescribedClassCoversItsInstanceWithOnlyAlignmentGaps)
{
    // Build every test class, generic instances and arrays included.
    TestHolder<TestPlayer>::StaticClass();
    TestHolder<String>::StaticClass();
    ClassOf<Array<TestEntry>>::Get();
    size_t audited = 0;
    for (const Class* klass : GetDescribedClasses())
    {
        if (std::strcmp(klass->GetNamespace(), "ManagedTests.Broken") == 0)
            continue;
        core::string problems;
        EXPECT_TRUE(AuditClassLayout(klass, &problems)) << problems.c_str();
        ++audited;
    }
    // Keeps the test from passing on an empty or nearly empty list, where the loop would check
    // next to nothing.
    EXPECT_GT(audited, 40u);
}

TEST_F(ObjectModelTest, LayoutAuditFindsAnUndescribedMember)
{
    core::string problems;
    EXPECT_FALSE(AuditClassLayout(UndescribedMember::StaticClass(), &problems));
    EXPECT_STREQ("ManagedTests.Broken.UndescribedMember: 12 bytes before m_AlsoDescribed at 32 are not described\n", problems.c_str());
}

// The first field starts at 16 and the interface's table pointer at 24, behind the fields of the
// base class TestSquareFields.
TEST_F(ObjectModelTest, InterfaceTablePointerFollowsTheFields)
{
    const Class* square = TestSquare::StaticClass();
    ASSERT_EQ(1u, square->GetInterfaces().size());
    EXPECT_EQ(ITestShape::StaticClass(), square->GetInterfaces()[0].interfaceClass);
    EXPECT_EQ(24, square->GetInterfaces()[0].offset);
    EXPECT_EQ(16, TestSquareFields::StaticClass()->FindField("m_Side")->GetOffset());

    Ref<TestSquare> object = New<TestSquare>();
    Ref<ITestShape> shape = object;
    // The interface part lies 24 bytes into the object, yet both references must lead back to the
    // same object.
    EXPECT_EQ(object.GetObject(), shape.GetObject());
    EXPECT_EQ(4, shape->CountCorners());
}

TEST_F(ObjectModelTest, ClassMetadataStatesNamesFlagsAndAttributes)
{
    const Class* player = TestPlayer::StaticClass();
    EXPECT_STREQ("Player", player->GetName());
    EXPECT_STREQ("ManagedTests", player->GetNamespace());
    // The assembly name has no ".dll", while the image is found by the full file name.
    EXPECT_STREQ("ManagedRuntimeTests", player->GetAssemblyName());
    EXPECT_EQ(FindImage(kTestAssembly), player->GetImage());
    EXPECT_EQ(player, FindImage(kTestAssembly)->FindClass("ManagedTests", "Player"));
    // Class lookup is case-sensitive: "player" does not find "Player".
    EXPECT_EQ(nullptr, FindImage(kTestAssembly)->FindClass("ManagedTests", "player"));
    EXPECT_EQ(String::StaticClass(), GetCorlibImage()->FindClass("System", "String"));
    EXPECT_EQ(TestEngineObject::StaticClass(), player->GetParent());
    EXPECT_EQ(Object::StaticClass(), player->GetParent()->GetParent());
    EXPECT_EQ(static_cast<uint32_t>(kTypeSerializable), player->GetFlags() & kTypeSerializable);
    EXPECT_EQ(kElementClass, player->GetKind());
    // The C++ type is the instance layout, so the two sizes have to agree.
    EXPECT_EQ(sizeof(TestPlayer), player->GetInstanceSize());

    const Field* health = player->FindField("m_Health");
    ASSERT_NE(nullptr, health);
    // The base's 8-byte m_CachedPtr takes 16 to 24, and the derived class's fields begin right
    // after it.
    EXPECT_EQ(24, health->GetOffset());
    EXPECT_EQ(static_cast<uint32_t>(kFieldPrivate), health->GetFlags() & kFieldAccessMask);
    EXPECT_TRUE(health->HasAttribute(SerializeFieldAttribute::StaticClass()));
    const CustomAttribute* former = health->FindAttribute(FormerlySerializedAsAttribute::StaticClass());
    ASSERT_NE(nullptr, former);
    EXPECT_STREQ("health", former->text);
    EXPECT_FALSE(player->FindField("m_Speed")->HasAttribute(SerializeFieldAttribute::StaticClass()));
    EXPECT_EQ(kElementString, player->FindField("m_Name")->GetKind());
    // A field of the class's own type names the class itself.
    EXPECT_EQ(player, player->FindField("m_Friend")->GetFieldClass());
    EXPECT_EQ(nullptr, player->FindField("m_CachedPtr")) << "inherited fields belong to the base";

    // Methods are looked up by name and parameter count; asking for "Heal" with 2 parameters finds
    // nothing.
    const Method* heal = player->FindMethod("Heal", 1);
    ASSERT_NE(nullptr, heal);
    EXPECT_TRUE(heal->IsInstance());
    EXPECT_EQ(ClassOf<int32_t>::Get(), heal->GetReturnType().klass);
    EXPECT_EQ(ClassOf<int32_t>::Get(), heal->GetParameterType(0).klass);
    EXPECT_STREQ("amount", heal->GetParameterName(0));
    EXPECT_FALSE(player->FindMethod("Twice", 1)->IsInstance());
    EXPECT_EQ(nullptr, player->FindMethod("Heal", 2));
    // FindMethod sees only methods the class declares itself; FindMethodInHierarchy goes on to the
    // base classes and finds Object's.
    EXPECT_EQ(player->FindMethod("ToString"), nullptr);
    EXPECT_EQ(Object::StaticClass()->FindMethod("ToString"), player->FindMethodInHierarchy("ToString"));
}

TEST_F(ObjectModelTest, ValueTypesEnumsAndInterfacesDescribeThemselves)
{
    const Class* vector = TestVector::StaticClass();
    EXPECT_TRUE(vector->IsValueType());
    EXPECT_EQ(kElementValueType, vector->GetKind());
    EXPECT_EQ(12u, vector->GetValueSize());
    // The boxed size: 16 bytes in front of the data plus 12 bytes of value make 28.
    EXPECT_EQ(28u, vector->GetInstanceSize());
    EXPECT_EQ(12u, vector->GetArrayElementSize());
    // Offsets in value types also count from the start of the box, so y is at 16 + 4 = 20. Code
    // holding the bare value must subtract the 16.
    EXPECT_EQ(20, vector->FindField("y")->GetOffset());
    EXPECT_EQ(GetValueTypeClass(), vector->GetParent());

    const Class* color = ClassOf<TestColor>::Get();
    EXPECT_TRUE(color->IsEnum());
    EXPECT_EQ(GetEnumClass(), color->GetParent());
    // The enum's number is described as an ordinary field, at the place where boxed data begins.
    EXPECT_EQ(16, color->FindField("value__")->GetOffset());

    const Class* shape = ITestShape::StaticClass();
    EXPECT_TRUE(shape->IsInterface());
    EXPECT_TRUE(shape->IsAbstract());
    EXPECT_TRUE(TestSquare::StaticClass()->IsSubclassOf(shape));
    // HasParent follows base classes only, while IsSubclassOf also accepts implemented interfaces.
    EXPECT_FALSE(TestSquare::StaticClass()->HasParent(shape));
    EXPECT_TRUE(TestSquare::StaticClass()->HasParent(TestSquareFields::StaticClass()));
    // A class that cannot be instantiated gives null here and raises nothing.
    EXPECT_EQ(nullptr, shape->CreateInstance());

    // Elements of a reference class are pointers, 8 bytes each however large the objects are.
    EXPECT_EQ(8u, TestPlayer::StaticClass()->GetArrayElementSize());
    EXPECT_EQ(kElementBoolean, ClassOf<bool>::Get()->GetKind());
    EXPECT_EQ(kElementR4, ClassOf<float>::Get()->GetKind());
    EXPECT_EQ(kElementObject, Object::StaticClass()->GetKind());
}

// Each set of type arguments gets one class, made when first asked for and returned again
// afterwards, so classes can be compared by address.
TEST_F(ObjectModelTest, GenericInstancesGetTheirClassOnFirstUse)
{
    const Class* definition = GetTestHolderDefinition();
    EXPECT_TRUE(definition->IsGenericDefinition());
    EXPECT_EQ(definition, FindImage(kTestAssembly)->FindClass("ManagedTests", "Holder`1"));

    const Class* ofPlayer = TestHolder<TestPlayer>::StaticClass();
    const Class* ofString = TestHolder<String>::StaticClass();
    EXPECT_NE(ofPlayer, ofString);
    EXPECT_EQ(ofPlayer, TestHolder<TestPlayer>::StaticClass());
    EXPECT_TRUE(ofPlayer->IsInflated());
    // An instance keeps the name of its definition; the type arguments are what tells two
    // instances apart.
    EXPECT_STREQ("Holder`1", ofPlayer->GetName());
    EXPECT_EQ(kElementGenericInst, ofPlayer->GetKind());
    EXPECT_EQ(definition, ofPlayer->GetGenericDefinition());
    ASSERT_EQ(1u, ofPlayer->GetGenericArguments().size());
    EXPECT_EQ(TestPlayer::StaticClass(), ofPlayer->GetGenericArguments()[0]);
    EXPECT_EQ(TestPlayer::StaticClass(), ofPlayer->FindField("m_Value")->GetFieldClass());
    EXPECT_EQ(16, ofPlayer->FindField("m_Value")->GetOffset());
    // m_Value is an 8-byte reference at 16, so m_Version follows at 24.
    EXPECT_EQ(24, ofPlayer->FindField("m_Version")->GetOffset());
}

TEST_F(ObjectModelTest, ObjectsAreFreedWithTheirLastReference)
{
    size_t before = ObjectHeap::GetLiveObjectCount();
    {
        Ref<TestPlayer> player = New<TestPlayer>();
        EXPECT_EQ(1, player->GetRefCount());
        player->m_Name = String::Create("Ann");
        player->m_Friend = New<TestPlayer>();
        // Three new objects: the player, its name string and its friend.
        EXPECT_EQ(before + 3, ObjectHeap::GetLiveObjectCount());
        // Copying a Ref adds a reference to the same player and makes no new object.
        Ref<TestPlayer> copy = player;
        EXPECT_EQ(2, player->GetRefCount());
    }
    EXPECT_EQ(before, ObjectHeap::GetLiveObjectCount());
}

// Freeing the head releases the next player, and so on down 200,001 objects. One nested call per
// link would exhaust the stack, so the heap has to free such chains iteratively.
TEST_F(ObjectModelTest, LongChainsAreFreedWithoutDeepRecursion)
{
    size_t before = ObjectHeap::GetLiveObjectCount();
    {
        Ref<TestPlayer> head = New<TestPlayer>();
        // A plain pointer is enough, since each player is owned by the one before it and the first
        // by `head`.
        TestPlayer* tail = head.Get();
        for (int i = 0; i < 200000; ++i)
        {
            // The new player is stored in the chain before `tail` moves on, so it has an owner
            // from the start.
            tail->m_Friend = New<TestPlayer>();
            tail = tail->m_Friend.Get();
        }
    }
    EXPECT_EQ(before, ObjectHeap::GetLiveObjectCount());
}

// The check sits in the arrow operator of Ref, for class and interface references alike, and turns
// a null into a managed exception instead of a crash.
TEST_F(ObjectModelTest, NullRefDereferenceRaisesNullReferenceException)
{
    Ref<TestPlayer> nobody;
    EXPECT_EQ("System.NullReferenceException: Object reference not set to an instance of an object.",
              CatchManaged([&] { nobody->Heal(1); }));
    Ref<ITestShape> noShape;
    EXPECT_EQ("System.NullReferenceException: Object reference not set to an instance of an object.",
              CatchManaged([&] { noShape->CountCorners(); }));
}

TEST_F(ObjectModelTest, ArraysHoldReferencesAndValuesWithReferences)
{
    size_t before = ObjectHeap::GetLiveObjectCount();
    {
        Ref<Array<Ref<String>>> names = NewArray<Ref<String>>(2);
        EXPECT_EQ(8u, names->GetElementSize());
        (*names)[0] = String::Create("a");
        EXPECT_EQ(nullptr, (*names)[1]);
        EXPECT_EQ((*names)[0].GetObject(), names->GetReference(0));

        Ref<Array<TestEntry>> entries = NewArray<TestEntry>(3);
        EXPECT_EQ(16u, entries->GetElementSize());
        (*entries)[2].key = 5;
        (*entries)[2].value = New<TestPlayer>();
        // Four new objects: the two arrays, the string "a" and the player. The values in `entries`
        // are stored inside the array and are not objects themselves.
        EXPECT_EQ(before + 4, ObjectHeap::GetLiveObjectCount());

        Ref<ArrayBase> players = ArrayBase::Create(TestPlayer::StaticClass(), 1);
        // The temporary Ref ends with this statement, so the array has to take a reference of its
        // own.
        players->SetReference(0, New<TestPlayer>().Get());
        // SetReference checks the class at run time, because an ArrayBase does not know its
        // element type at compile time.
        Ref<String> text = String::Create("not a player");
        EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'System.String' to type 'ManagedTests.Player'.",
                  CatchManaged([&] { players->SetReference(0, text.Get()); }));
        // The valid indices are 0 and 1, so an index equal to the length is already out of range.
        EXPECT_EQ("System.IndexOutOfRangeException: Index was outside the bounds of the array.", CatchManaged([&] { (*names)[2]; }));
        EXPECT_EQ("System.IndexOutOfRangeException: Index was outside the bounds of the array.", CatchManaged([&] { (*names)[-1]; }));
        EXPECT_EQ("System.OverflowException: Arithmetic operation resulted in an overflow.", CatchManaged([] { NewArray<int32_t>(-1); }));
        // 0x7FFFFFFF doubles need 17,179,869,176 bytes, a size that does not fit in 32 bits. It
        // must be refused and not wrap round to a small allocation.
        EXPECT_EQ("System.OutOfMemoryException: Insufficient memory to continue the execution of the program.",
                  CatchManaged([] { NewArray<double>(0x7FFFFFFF); }));
    }
    // Also covers the failed operations above, which must leave neither a partial array nor an
    // exception object behind.
    EXPECT_EQ(before, ObjectHeap::GetLiveObjectCount());
}

TEST_F(ObjectModelTest, ExceptionsCarryMessagesAndDefaults)
{
    // Without a message of its own, an exception builds one from its class name.
    Ref<Exception> plain = New<Exception>();
    EXPECT_STREQ("Exception of type 'System.Exception' was thrown.", String::ToUTF8(plain->GetMessage().Get()).c_str());
    // The single string is the parameter name, not the message, which stays at the class's
    // default.
    Ref<ArgumentNullException> missing = New<ArgumentNullException>(String::Create("target").Get());
    EXPECT_STREQ("Value cannot be null.", String::ToUTF8(missing->GetMessage().Get()).c_str());
    EXPECT_STREQ("target", String::ToUTF8(missing->GetParamName().Get()).c_str());
    EXPECT_TRUE(missing->GetClass()->HasParent(ArgumentException::StaticClass()));
    // An empty message counts as given and is not replaced by the default text.
    Ref<NullReferenceException> empty = CreateException<NullReferenceException>("");
    EXPECT_STREQ("", String::ToUTF8(empty->GetMessage().Get()).c_str());
    Ref<Exception> outer = New<Exception>(String::Create("outer").Get(), plain.Get());
    EXPECT_EQ(plain, outer->GetInnerException());
    // The text has the class and message of the outer exception only; the inner one does not
    // appear.
    EXPECT_STREQ("System.Exception: outer", String::ToUTF8(outer->ToString().Get()).c_str());
    EXPECT_EQ("System.MissingMethodException: Game.Thing::Do(System.Int32)",
              CatchManaged([] { RaiseMissingMethodException("Game.Thing::Do(System.Int32)"); }));
}

TEST_F(ObjectModelTest, ObjectMethodsGiveIdentityAndClassName)
{
    Ref<TestPlayer> a = New<TestPlayer>();
    Ref<TestPlayer> b = New<TestPlayer>();
    EXPECT_TRUE(a->Equals(a.Get()));
    EXPECT_FALSE(a->Equals(b.Get()));
    // Two calls on the same object must agree; the test does not ask that different objects have
    // different codes.
    EXPECT_EQ(a->GetHashCode(), a->GetHashCode());
    EXPECT_STREQ("ManagedTests.Player", String::ToUTF8(a->ToString().Get()).c_str());
    Ref<Object> made = TestPlayer::StaticClass()->CreateInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(TestPlayer::StaticClass(), made->GetClass());
    // Strings cannot be made this way, and the result is null and not an empty string.
    EXPECT_EQ(nullptr, String::StaticClass()->CreateInstance());
    // For a value type the new instance is a box whose data is all zero.
    Ref<Object> zeroVector = TestVector::StaticClass()->CreateInstance();
    EXPECT_EQ(0.0f, Unbox<TestVector>(zeroVector.Get()).y);
}

} // namespace managedtest
