/*
 * Writes managed test objects as JSON, reads JSON back into them and checks the text, the fields
 * and the logged messages. WriteJsonText and ReadJsonText carry most checks: both hand the
 * instance, its runtime class and a null script cache to TransferManagedObject. The fixture hooks
 * the JSON module and creates its executors before a test, and takes the module down afterwards,
 * because executors and global callbacks are shared by the whole process. The last test drives
 * that setup by hand and writes through a script cache of its own.
 */
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"

namespace mstest
{
namespace
{
class JsonExecutorTest : public ManagedSerializeTest
{
protected:
    void SetUp() override
    {
        ManagedSerializeTest::SetUp();
        // Initializing hooks CreateJsonExecutors to a global callback. The direct call that
        // follows creates the executors at once, without waiting for that callback to be invoked.
        JsonModuleInitialize();
        CreateJsonExecutors();
    }
    // The other tests count the command lists of a cache.
    void TearDown() override { JsonModuleCleanup(); }
};

// Writing can change the instance: a null nested class field holds a new object afterwards.
// Callers that check for null fields have to allow for that.
std::string WriteJsonText(managed::Object* instance, TransferFlags flags = kNoTransferFlags)
{
    JsonTransferWriter writer(flags);
    TransferManagedObject(writer, instance, instance->GetClass(), nullptr);
    core::string text;
    writer.OutputToString(text);
    return text.c_str();
}

// Reads into an object that already exists, so a test can see what a text leaves alone. For
// example, {"other":[1]} leaves an int array field named values as it was.
void ReadJsonText(const std::string& text, managed::Object* instance, TransferFlags flags = kNoTransferFlags)
{
    JsonTransferReader reader(text.c_str(), flags);
    TransferManagedObject(reader, instance, instance->GetClass(), nullptr);
}

// The length comes from the list, so {1, 2, 3} gives a managed array of length 3 with the values
// in the same order.
template <class T> Ref<Array<T>> MakeJsonTestArray(std::initializer_list<T> values)
{
    Ref<Array<T>> array = managed::NewArray<T>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

// Managed fields hold the wrapper, not the native object. Tests compare pointers from separate
// calls, so they rely on one native object giving the same wrapper again.
Ref<EngineTestAsset> JsonTestWrapperOf(Object* native)
{
    return managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(native).Get());
}

TEST_F(JsonExecutorTest, WritesEachValueInItsJsonForm)
{
    Ref<BoolInt> boolInt = managed::New<BoolInt>();
    boolInt->flag = true;
    boolInt->value = -3;
    EXPECT_EQ(WriteJsonText(boolInt.Get()), R"({"flag":true,"value":-3})");

    Ref<AllRows> rows = managed::New<AllRows>();
    rows->sByte = 1;
    rows->sFloat = 0.1f;
    rows->sLong = 1;
    rows->sRect = {1, 2, 3, 4};
    const std::string all = WriteJsonText(rows.Get());
    EXPECT_NE(all.find(R"("sByte":1,)"), std::string::npos);
    // 0.1f has no exact binary form. Widened to double it prints as 0.10000000149011612, which
    // reads back to the same float.
    EXPECT_NE(all.find(R"("sFloat":0.10000000149011612,)"), std::string::npos);
    EXPECT_NE(all.find(R"("sLong":1,)"), std::string::npos);
    // Whole floating-point values keep a decimal point, 1.0 and not 1, while the integer fields
    // above are written bare.
    EXPECT_NE(all.find(R"("sRect":{"serializedVersion":"2","x":1.0,"y":2.0,"width":3.0,"height":4.0})"), std::string::npos);
    // Null values: an empty string, empty arrays, a new curve, the null reference.
    EXPECT_NE(all.find(R"("sString":"",)"), std::string::npos);
    EXPECT_NE(all.find(R"("aInt":[],"lInt":[],)"), std::string::npos);
    EXPECT_NE(all.find(R"("sCurve":{"serializedVersion":"2","m_Curve":[],"m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4})"),
              std::string::npos);
    EXPECT_NE(all.find(R"("asset":{"m_FileID":0,"m_PathID":0})"), std::string::npos);
    // The default curve went into the text alone; the field itself is still null, unlike the
    // nested class checked next.
    EXPECT_FALSE(rows->sCurve);
    // A null nested class holds a new instance once written.
    EXPECT_TRUE(rows->nestedClass);

    // The array has one element and it is null. It is written as a default curve too, so the
    // element count survives in the text.
    rows->aCurve = managed::NewArray<Ref<CurveWrapper>>(1);
    EXPECT_NE(WriteJsonText(rows.Get())
                  .find(R"("aCurve":[{"serializedVersion":"2","m_Curve":[],"m_PreInfinity":2,"m_PostInfinity":2,)"
                        R"("m_RotationOrder":4}])"),
              std::string::npos);
}

TEST_F(JsonExecutorTest, ReferencesWriteTheInstanceIDOrTheFilePair)
{
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    Ref<ReferenceOnly> holder = managed::New<ReferenceOnly>();
    holder->asset = JsonTestWrapperOf(native);
    // Without the serialized file flag the instance ID itself stands in m_FileID, and m_PathID is
    // 0.
    EXPECT_EQ(WriteJsonText(holder.Get()), "{\"asset\":{\"m_FileID\":" + std::to_string(native->GetInstanceID()) + ",\"m_PathID\":0}}");

    class FixedIdentifiers : public IWriteIdentifierMapping
    {
    public:
        // Answers the same pair for whatever ID it is asked about, so 2 and 77 in the text can
        // only have come through this mapping.
        LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID) override { return {2, 77}; }
    } identifiers;
    SetThreadWriteIdentifierMapping(&identifiers);
    EXPECT_EQ(WriteJsonText(holder.Get(), kReadWriteFromSerializedFile), R"({"asset":{"m_FileID":2,"m_PathID":77}})");
    // The mapping is a local object set by pointer for this thread, so it is taken out before the
    // scope ends and leaves that pointer dangling.
    SetThreadWriteIdentifierMapping(nullptr);
    Object::DeleteInstance(native);
}

TEST_F(JsonExecutorTest, EveryRowRoundTripsThroughJson)
{
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    Ref<AllRows> source = MakeFilledAllRows(native);
    source->sGradient->m_Ptr->m_Mode = 1;
    // A default curve writes 2 here, so reading back 1 shows that the stored value travelled and
    // was not filled in by a new curve.
    source->sCurve->m_Ptr->SetPostInfinity(1);
    const std::string text = WriteJsonText(source.Get());
    Ref<AllRows> copy = managed::New<AllRows>();
    // Capturing begins after the write, so the empty log below speaks for the read alone.
    LogCapture log;
    ReadJsonText(text, copy.Get());
    EXPECT_TRUE(log.Records().empty());

    // The binary form holds every field: equal bytes are equal fields.
    EXPECT_EQ(WriteManaged(copy.Get()), WriteManaged(source.Get()));
    EXPECT_EQ(Utf8Of(copy->sString.Get()), "h\xC3\xA9llo");
    // The largest unsigned 64-bit value lies beyond the signed range and beyond what a double
    // holds exactly, so it would come back changed if the number passed through either.
    EXPECT_EQ(copy->sULong, ~uint64_t(0));
    EXPECT_EQ(copy->sCurve->m_Ptr->GetPostInfinity(), 1);
    EXPECT_EQ(copy->sGradient->m_Ptr->m_Mode, 1);
    EXPECT_EQ((*copy->nestedClasses)[1]->weight, 7.0f);
    EXPECT_EQ(copy->asset.Get(), source->asset.Get());
    EXPECT_FALSE((*copy->assets)[1]);
    EXPECT_EQ(WriteJsonText(copy.Get()), text);
    Object::DeleteInstance(native);
}

TEST_F(JsonExecutorTest, ArrayFieldsKeepReplaceOrEmptyTheirArray)
{
    Ref<IntArrayHolder> holder = managed::New<IntArrayHolder>();
    // Gives the field a new array of length 3 before a case, so that neither contents nor identity
    // carry over from the case before.
    const auto reset = [&] { holder->values = MakeJsonTestArray<int32_t>({1, 2, 3}); };

    reset();
    // A second handle to the first array lets the checks tell reuse from replacement: three
    // elements read into length 3 keep the array, while two elements bring a new one of length 2.
    Ref<Array<int32_t>> original = holder->values;
    ReadJsonText(R"({"values":[4,5,6]})", holder.Get());
    EXPECT_EQ(holder->values.Get(), original.Get());
    EXPECT_EQ((*holder->values)[2], 6);

    ReadJsonText(R"({"values":[4,5]})", holder.Get());
    EXPECT_NE(holder->values.Get(), original.Get());
    ASSERT_EQ(holder->values->GetLength(), 2);
    EXPECT_EQ((*holder->values)[1], 5);

    struct Emptying
    {
        const char* text;
        std::vector<std::string> messages;
    };
    // Null and a node of the wrong type both end in an empty array, not a null one. They differ in
    // the log: null is silent, while 7 reports the unexpected node.
    for (const Emptying& test : {Emptying{R"({"values":null})", {}}, Emptying{R"({"values":7})", {"Unexpected node type."}}})
    {
        reset();
        LogCapture log;
        ReadJsonText(test.text, holder.Get());
        ASSERT_TRUE(holder->values) << test.text;
        EXPECT_EQ(holder->values->GetLength(), 0) << test.text;
        EXPECT_EQ(log.Messages(), test.messages) << test.text;
    }

    // A missing key is not the same as null: the array stays in place with its three elements.
    reset();
    Ref<Array<int32_t>> kept = holder->values;
    ReadJsonText(R"({"other":[1]})", holder.Get());
    EXPECT_EQ(holder->values.Get(), kept.Get());
    EXPECT_EQ(holder->values->GetLength(), 3);
}

TEST_F(JsonExecutorTest, FixedBufferTakesWhatFitsAndKeepsTheRest)
{
    Ref<FixedOnly> holder = managed::New<FixedOnly>();
    // The pointer leads into the holder's own inline buffer, so the checks below see directly what
    // a read has stored.
    float* elements = holder->fixed.buffer.elements;
    for (int i = 0; i < 4; ++i)
        elements[i] = -1.0f;
    // Six values meet a buffer of four: 1 to 4 are stored, 5 and 6 are dropped.
    ReadJsonText(R"({"fixed":{"buffer":[1,2,3,4,5,6]}})", holder.Get());
    EXPECT_EQ(elements[0], 1.0f);
    EXPECT_EQ(elements[3], 4.0f);
    // A shorter array overwrites from the front and leaves the tail, so 1, 2, 3, 4 becomes 9, 2,
    // 3, 4.
    ReadJsonText(R"({"fixed":{"buffer":[9]}})", holder.Get());
    EXPECT_EQ(elements[0], 9.0f);
    EXPECT_EQ(elements[1], 2.0f);
    EXPECT_EQ(elements[3], 4.0f);
    ReadJsonText(R"({"fixed":{}})", holder.Get());
    EXPECT_EQ(elements[0], 9.0f);
    EXPECT_EQ(WriteJsonText(holder.Get()), R"({"fixed":{"buffer":[9.0,2.0,3.0,4.0]}})");
}

TEST_F(JsonExecutorTest, WrappersReadWholeIntoNewOrExistingObjects)
{
    Ref<AllRows> rows = managed::New<AllRows>();
    // A missing key does not create a wrapper: the null gradient stays null.
    ReadJsonText("{}", rows.Get());
    EXPECT_FALSE(rows->sGradient);

    ReadJsonText(R"({"sGradient":{"m_Mode":1}})", rows.Get());
    ASSERT_TRUE(rows->sGradient);
    // The new gradient starts from its defaults, and the text supplies just m_Mode. The other
    // members are therefore compared with a default-built one.
    const Gradient defaults;
    EXPECT_EQ(rows->sGradient->m_Ptr->m_Mode, 1);
    EXPECT_EQ(rows->sGradient->m_Ptr->m_NumColorKeys, defaults.m_NumColorKeys);
    EXPECT_EQ(rows->sGradient->m_Ptr->m_ColorTimes[1], defaults.m_ColorTimes[1]);

    rows->sCurve = managed::New<CurveWrapper>();
    Ref<CurveWrapper> curve = rows->sCurve;
    // The key makes the curve differ from a default one. Reading an empty object keeps the wrapper
    // but resets what it holds, so the key count falls from 1 to 0.
    curve->m_Ptr->AddKey(Keyframe(0.0f, 1.0f));
    ReadJsonText(R"({"sCurve":{}})", rows.Get());
    EXPECT_EQ(rows->sCurve.Get(), curve.Get());
    EXPECT_EQ(curve->m_Ptr->GetKeyCount(), 0);
    EXPECT_EQ(curve->m_Ptr->GetPreInfinity(), 2);

    // A null element still yields an object, here one whose top is 0, so the array has no hole at
    // index 1.
    ReadJsonText(R"({"aOffset":[{"m_Top":5},null]})", rows.Get());
    ASSERT_EQ(rows->aOffset->GetLength(), 2);
    EXPECT_EQ((*rows->aOffset)[0]->m_Ptr->top, 5);
    ASSERT_TRUE((*rows->aOffset)[1]);
    EXPECT_EQ((*rows->aOffset)[1]->m_Ptr->top, 0);
}

TEST_F(JsonExecutorTest, NestedObjectsAndTheirArrays)
{
    Ref<NestedHolder> holder = managed::New<NestedHolder>();
    // With no key present the nested object exists after the read, but the array of nested objects
    // stays null.
    ReadJsonText("{}", holder.Get());
    EXPECT_TRUE(holder->nested);
    EXPECT_FALSE(holder->many);

    // The second element, 5, is not an object. It still gets an instance, with weight 0, so the
    // length matches the text.
    ReadJsonText(R"({"nested":{"weight":2.5,"inner":{"a":4}},"many":[{"weight":1},5]})", holder.Get());
    EXPECT_EQ(holder->nested->weight, 2.5f);
    EXPECT_EQ(holder->nested->inner.a, 4);
    ASSERT_TRUE(holder->many);
    ASSERT_EQ(holder->many->GetLength(), 2);
    EXPECT_EQ((*holder->many)[0]->weight, 1.0f);
    ASSERT_TRUE((*holder->many)[1]);
    EXPECT_EQ((*holder->many)[1]->weight, 0.0f);

    Ref<Array<Ref<NestedClass>>> many = holder->many;
    LogCapture log;
    // For an array of nested objects the wrong node type logs a message and keeps the old array,
    // whereas an int array is emptied by it. Null empties both.
    ReadJsonText(R"({"many":7})", holder.Get());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unexpected node type."});
    EXPECT_EQ(holder->many.Get(), many.Get());
    ReadJsonText(R"({"many":null})", holder.Get());
    EXPECT_EQ(holder->many->GetLength(), 0);
}

TEST_F(JsonExecutorTest, ReferencesResolveToObjectsOfTheFieldsClassOnly)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    TestComponentLike* other = CreateObjectFromCode<TestComponentLike>();
    // The wrapper must exist beforehand, so that the null result further down comes from the class
    // mismatch and not from an object without a wrapper.
    ASSERT_TRUE(GetOrCreateScriptingWrapper(other));
    Ref<ReferenceOnly> holder = managed::New<ReferenceOnly>();
    const std::string id = std::to_string(asset->GetInstanceID());

    ReadJsonText(R"({"asset":{"m_FileID":)" + id + "}}", holder.Get());
    EXPECT_EQ(holder->asset.Get(), JsonTestWrapperOf(asset).Get());
    ReadJsonText(R"({"asset":{"m_FileID":0}})", holder.Get());
    EXPECT_FALSE(holder->asset);

    // The field is filled again before each failing read, so a null afterwards shows that the read
    // cleared it.
    holder->asset = JsonTestWrapperOf(asset);
    ReadJsonText(R"({"asset":{"m_FileID":)" + std::to_string(other->GetInstanceID()) + "}}", holder.Get());
    EXPECT_FALSE(holder->asset);

    holder->asset = JsonTestWrapperOf(asset);
    ReadJsonText(R"({"asset":{"m_FileID":0,"m_PathID":0}})", holder.Get(), kReadWriteFromSerializedFile);
    EXPECT_FALSE(holder->asset);

    Ref<AllRows> rows = managed::New<AllRows>();
    // One element of the right class, one of another class and one without an ID: the length stays
    // 3, and the last two become null.
    ReadJsonText(R"({"assets":[{"m_FileID":)" + id + R"(},{"m_FileID":)" + std::to_string(other->GetInstanceID()) + "},{}]}", rows.Get());
    ASSERT_EQ(rows->assets->GetLength(), 3);
    EXPECT_EQ((*rows->assets)[0].Get(), JsonTestWrapperOf(asset).Get());
    EXPECT_FALSE((*rows->assets)[1]);
    EXPECT_FALSE((*rows->assets)[2]);
    Object::DeleteInstance(other);
    Object::DeleteInstance(asset);
}

TEST_F(JsonExecutorTest, CallbacksFormerNamesAndSkippedFields)
{
    Ref<CallbackDerived> object = managed::New<CallbackDerived>();
    // The counters are static and outlive a test, so they start from zero here.
    CallbackBase::s_Before = CallbackBase::s_After = 0;
    const std::string text = WriteJsonText(object.Get());
    ReadJsonText(text, object.Get());
    EXPECT_EQ(CallbackBase::s_Before, 1);
    EXPECT_EQ(CallbackBase::s_After, 1);
    // With the flag set neither direction calls back, so both counters stay at the 1 they reached
    // above.
    WriteJsonText(object.Get(), kDontCallSerializationCallbacks);
    ReadJsonText(text, object.Get(), kDontCallSerializationCallbacks);
    EXPECT_EQ(CallbackBase::s_Before, 1);
    EXPECT_EQ(CallbackBase::s_After, 1);

    Ref<Renamed> renamed = managed::New<Renamed>();
    ReadJsonText(R"({"target":5})", renamed.Get());
    EXPECT_EQ(renamed->m_Target, 5);
    // When both names are present the current one wins: m_Target ends as 7, not 6.
    ReadJsonText(R"({"target":6,"m_Target":7})", renamed.Get());
    EXPECT_EQ(renamed->m_Target, 7);
}

TEST_F(JsonExecutorTest, ModuleHooksOnceAndListsComeWithNewCachesOnly)
{
    // Undoes the fixture's setup, so that the first cache is made while the module is not hooked.
    JsonModuleCleanup();
    CallbackArray<void()>& created = GetGlobalCallbacks().builtinSerializationExecutorsRegistered;
    MonoScriptCache* before = NewTestScriptCache(BoolInt::StaticClass());
    EXPECT_FALSE(GetSerializationCommandList(before, kJsonReadKey));

    JsonModuleInitialize();
    const size_t hooked = created.GetCount();
    // A second call must not hook again, or the executors would be created twice per invocation;
    // the count shows this.
    JsonModuleInitialize();
    EXPECT_EQ(created.GetCount(), hooked);
    EXPECT_TRUE(created.IsRegistered(&CreateJsonExecutors));

    // Both slots are emptied first, so executors found after Invoke can only have been made by the
    // hooked callback.
    RegisterSerializationExecutor(kExecutorJsonRead, nullptr);
    RegisterSerializationExecutor(kExecutorJsonWrite, nullptr);
    created.Invoke();
    EXPECT_TRUE(GetSerializationExecutor(kJsonReadKey));
    EXPECT_TRUE(GetSerializationExecutor(kJsonWriteKey));

    MonoScriptCache* after = NewTestScriptCache(BoolInt::StaticClass());
    ASSERT_TRUE(GetSerializationCommandList(after, kJsonReadKey));
    const SerializationCommandCache* cache = GetCommandCacheSlot(after)->load();
    // The JSON lists take slots 5 and 6, behind five others. The earlier cache gains nothing, as a
    // cache receives its lists when it is made.
    ASSERT_EQ(cache->count, 7u);
    EXPECT_TRUE(cache->slots[5].key == kJsonReadKey);
    EXPECT_TRUE(cache->slots[6].key == kJsonWriteKey);
    EXPECT_FALSE(GetSerializationCommandList(before, kJsonReadKey));

    Ref<BoolInt> object = managed::New<BoolInt>();
    object->value = 9;
    JsonTransferWriter writer;
    // Passing the cache makes this write go with the cached command list's owner, where
    // WriteJsonText passes null.
    TransferManagedObject(writer, object.Get(), object->GetClass(), after);
    core::string text;
    writer.OutputToString(text);
    EXPECT_STREQ(text.c_str(), R"({"flag":false,"value":9})");

    // The fixture's TearDown cleans up once more after this, so cleanup has to bear being called
    // twice.
    JsonModuleCleanup();
    EXPECT_FALSE(IsJsonModuleInitialized());
    EXPECT_FALSE(created.IsRegistered(&CreateJsonExecutors));
    MonoScriptCache* cleaned = NewTestScriptCache(BoolInt::StaticClass());
    EXPECT_FALSE(GetSerializationCommandList(cleaned, kJsonWriteKey));
    for (MonoScriptCache* scriptCache : {before, after, cleaned})
        ReleaseTestScriptCache(scriptCache);
}
} // namespace
} // namespace mstest
