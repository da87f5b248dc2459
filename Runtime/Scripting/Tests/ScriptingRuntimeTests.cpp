/*
 * Checks the helpers that engine code uses to handle managed strings, arrays, objects and types.
 * Strings are built from raw UTF-16 units and converted to UTF-8, with a temp block counter and an
 * allocation count showing where the conversion ran; arrays are reached through computed element
 * addresses. Null strings and arrays count as empty. Exceptions from allocation or constructors do
 * not reach the caller as C++ exceptions, and those from constructors are logged. One test swaps
 * the class lookup services for an inner block.
 */
#include <cstring>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
using ScriptingRuntimeTest = ScriptingTest;

// Passes the length along with raw units, so unpaired surrogates reach the managed string as they
// are.
managed::Ref<managed::String> MakeUnits(const std::u16string& units)
{
    return managed::String::CreateFromUTF16(units.data(), static_cast<int32_t>(units.size()));
}

TEST_F(ScriptingRuntimeTest, StringConversionGivesEmptyForNullAndKeepsSurrogates)
{
    EXPECT_EQ(ScriptingStringToString(nullptr), "");
    EXPECT_EQ(ScriptingStringToString(nullptr).get_memory_label().identifier, kMemString.identifier);

    // The pair d83d de00 is 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600, four bytes in UTF-8.
    // Literals are split before b, since b is a hex digit and would join the escape.
    const struct
    {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"abc", "abc"},
        {u"\u00e9", "\xc3\xa9"},
        {u"\xd83d\xde00", "\xf0\x9f\x98\x80"}, // a pair: one four-byte sequence
        {u"a\xd83d" "b", "a\xed\xa0\xbd" "b"},  // a lone high surrogate: its own three bytes
        {u"\xde00", "\xed\xb8\x80"},           // a lone low surrogate
    };
    for (const auto& c : cases)
    {
        managed::Ref<managed::String> text = MakeUnits(c.units);
        EXPECT_EQ(std::string(ScriptingStringToString(text.Get()).c_str()), c.utf8);
        ScriptingStringArgument argument(text.Get());
        EXPECT_EQ(std::string(argument.ToString().c_str()), c.utf8);
        // Length counts UTF-16 units, not characters or bytes: the pair has length 2 and converts
        // to 4 bytes.
        EXPECT_EQ(argument.Length(), static_cast<int32_t>(c.units.size()));
    }
    ScriptingStringArgument none(nullptr);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(none.ToString(), "");
}

TEST_F(ScriptingRuntimeTest, StringsUpTo499UnitsConvertOnTheStackLongerOnesInOneTempBlock)
{
    // The two lengths sit on either side of the limit. The longer one uses a character of three
    // UTF-8 bytes, so 500 units give 1500 bytes.
    managed::Ref<managed::String> short499 = MakeUnits(std::u16string(499, u'x'));
    managed::Ref<managed::String> long500 = MakeUnits(std::u16string(500, u'\u4e2d'));

    uint64_t before = GetScriptingStringTempBlockCount();
    EXPECT_EQ(ScriptingStringToString(short499.Get()).size(), 499u);
    EXPECT_EQ(GetScriptingStringTempBlockCount(), before);

    const int64_t liveTemp = GetMemoryManager().GetAllocationCount(kMemTempAlloc);
    EXPECT_EQ(ScriptingStringToString(long500.Get()).size(), 1500u);
    EXPECT_EQ(GetScriptingStringTempBlockCount(), before + 1);
    // The live count is back where it was, so the temp block has been freed by now.
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemTempAlloc), liveTemp);
}

TEST_F(ScriptingRuntimeTest, ArraysAddressElementsFrom32AndNullHasLengthZero)
{
    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0);
    ScriptingArrayRef numbers = NewScriptingArray(managed::ClassOf<int32_t>::Get(), 4, 3);
    ASSERT_TRUE(numbers);
    EXPECT_EQ(GetScriptingArrayLength(numbers.Get()), 3);
    // Elements begin 32 bytes into the array object, so index 2 with size 4 lies at byte 40.
    EXPECT_EQ(static_cast<unsigned char*>(ScriptingArrayElementAddress(numbers.Get(), 2, 4)) -
                  reinterpret_cast<unsigned char*>(numbers.Get()),
              32 + 2 * 4);
    *static_cast<int32_t*>(ScriptingArrayElementAddress(numbers.Get(), 1, 4)) = 42;
    // Written through the computed address and read through the array's own data pointer, which
    // must agree.
    EXPECT_EQ(static_cast<int32_t*>(numbers->GetData())[1], 42);
    EXPECT_EQ(GetScriptingArrayElementSize(GetScriptingObjectClass(numbers.Get())), 4u);
}

TEST_F(ScriptingRuntimeTest, AnArrayAskedForWithAnotherElementSizeIsRefusedWithAnError)
{
    LogCapture log;
    // An int array addressed as 8-byte elements would be written twice past its end.
    EXPECT_FALSE(NewScriptingArray(managed::ClassOf<int32_t>::Get(), 8, 3));
    EXPECT_FALSE(NewScriptingArray(managed::ClassOf<uint8_t>::Get(), 4, 1));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_NE(log.entries[0].message.find("element size 8 does not match the 4 bytes"), std::string::npos);
    EXPECT_TRUE(NewScriptingArray(managed::ClassOf<int32_t>::Get(), 4, 3));
    // The size is wrong here too, but with no elements it is not refused and adds no log record.
    EXPECT_TRUE(NewScriptingArray(managed::ClassOf<int32_t>::Get(), 1, 0)); // nothing to address
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(ScriptingRuntimeTest, ByteArraysCopyIntoEngineArraysAndNullIsEmpty)
{
    ScriptingArrayRef bytes = NewScriptingArray(managed::ClassOf<uint8_t>::Get(), 1, 3);
    ASSERT_TRUE(bytes);
    // The zero in the middle shows that the copy goes by length and does not stop at a zero byte.
    const uint8_t values[3] = {7, 0, 255};
    std::memcpy(ScriptingArrayElementAddress(bytes.Get(), 0, 1), values, 3);
    const dynamic_array<uint8_t> copy = ScriptingByteArrayToDynamicArray(bytes.Get());
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end()), (std::vector<uint8_t>{7, 0, 255}));
    EXPECT_EQ(copy.get_memory_label().identifier, kMemDynamicArrayId);
    EXPECT_TRUE(ScriptingByteArrayToDynamicArray(nullptr).empty());
    EXPECT_TRUE(ScriptingByteArrayToDynamicArray(NewScriptingArray(managed::ClassOf<uint8_t>::Get(), 1, 0).Get()).empty());
}

TEST_F(ScriptingRuntimeTest, NewScriptingObjectSwallowsWhatTheAllocationRaises)
{
    // The class raises while being allocated; the caller sees only an empty reference.
    EXPECT_FALSE(NewScriptingObject(Unmakeable::StaticClass()));
    ScriptingObjectRef walker = NewScriptingObject(Walker::StaticClass());
    ASSERT_TRUE(walker);
    EXPECT_EQ(GetScriptingObjectClass(walker.Get()), Walker::StaticClass());
}

TEST_F(ScriptingRuntimeTest, DefaultConstructorsRunAndWhatTheyThrowIsLoggedOrHandedBack)
{
    LogCapture log;
    ScriptingObjectRef fragile = NewScriptingObject(Fragile::StaticClass());
    RunScriptingDefaultConstructor(fragile.Get());
    // The field is set although the constructor threw, which shows that its body had started to
    // run.
    EXPECT_EQ(static_cast<Fragile*>(fragile.Get())->m_Constructed, 1);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, 0x420100u);
    EXPECT_EQ(log.entries[0].instanceID, 0);
    EXPECT_EQ(log.entries[0].secondText, "InvalidOperationException");

    // Null has nothing to run, and Walker's case throws nothing, so the log stays at one record.
    RunScriptingDefaultConstructor(nullptr);
    RunScriptingDefaultConstructor(NewScriptingObject(Walker::StaticClass()).Get());
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ScriptingRuntimeTest, TypeQueriesSeeArrayElementsAndInterfaces)
{
    ScriptingClass single = managed::ClassOf<float>::Get();
    ScriptingClass singleArray = GetScriptingArrayClass(single, 1);
    EXPECT_EQ(GetScriptingTypeElementClass(GetScriptingClassType(singleArray)), single);
    EXPECT_STREQ(GetScriptingClassName(single), "Single");
    // A type that is not an array gives its own class.
    EXPECT_EQ(GetScriptingTypeElementClass(GetScriptingClassType(Walker::StaticClass())), Walker::StaticClass());

    // The subclass test counts interfaces; the parent test finds the base class but not the
    // interface.
    EXPECT_TRUE(IsScriptingSubclassOf(Runner::StaticClass(), IJumper::StaticClass()));
    EXPECT_FALSE(ScriptingClassHasParent(Runner::StaticClass(), IJumper::StaticClass()));
    EXPECT_TRUE(ScriptingClassHasParent(Runner::StaticClass(), Walker::StaticClass()));

    char* name = GetScriptingTypeName(GetScriptingClassType(Runner::StaticClass()));
    EXPECT_STREQ(name, "Game.Runner");
    // The caller owns the name's memory and has to free it with this call, after its last use.
    FreeScriptingMemory(name);
}

TEST_F(ScriptingRuntimeTest, TypeObjectsRoundTripToTheirClass)
{
    ScriptingObjectRef type = GetScriptingTypeObject(Walker::StaticClass());
    ASSERT_TRUE(type);
    // Asking twice gives the same object, so the two can be compared by address.
    EXPECT_EQ(GetScriptingTypeObject(Walker::StaticClass()).Get(), type.Get());
    EXPECT_EQ(GetScriptingClassFromTypeObject(type.Get()), Walker::StaticClass());
    EXPECT_EQ(GetScriptingClassFromTypeObject(nullptr), nullptr);
    EXPECT_FALSE(GetScriptingTypeObject(nullptr));
}

TEST_F(ScriptingRuntimeTest, TheGenericListsItemsFieldIsItsFieldAt16)
{
    ScriptingClass list = managed::Collections::Generic::List<int32_t>::StaticClass();
    EXPECT_TRUE(IsCorlibGenericList(list));
    ScriptingField items = GetGenericListItemsField(list);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(GetScriptingFieldOffset(items), 16);
    EXPECT_FALSE(IsCorlibGenericList(Walker::StaticClass()));
    EXPECT_EQ(GetGenericListItemsField(Walker::StaticClass()), nullptr);
}

TEST_F(ScriptingRuntimeTest, ClassLookupByAssemblyFindsNothingWithoutTheManagersLookup)
{
    EXPECT_EQ(GetScriptingClassFromAssembly(kTestAssembly, "Game", "Walker"), Walker::StaticClass());
    {
        // The override ends with this block, which is why the last lookup finds Walker again.
        Seam<ScriptingClassLookupServices>::ScopedOverride noLookup(ScriptingClassLookupServices{});
        EXPECT_EQ(GetScriptingClassFromAssembly(kTestAssembly, "Game", "Walker"), nullptr);
    }
    EXPECT_EQ(GetScriptingClassFromAssembly(kTestAssembly, "Game", "Walker"), Walker::StaticClass());
}
} // namespace
} // namespace scriptingtest
