/*
 * Checks the command lists built from the test classes: which fields get a command, in what order,
 * and where the serialization callbacks go. Most tests build a list through BuildTestList and
 * compare the command names; those about caching or a single warning go through a script cache,
 * whose one build covers several executor keys. LogCapture holds the messages a build logs. The
 * last test checks the type rows of the built-in executors that the commands take their callbacks
 * from.
 */
#include <algorithm>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"

namespace mstest
{
namespace
{
using SerializationCommandsTest = ManagedSerializeTest;

bool Lists(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(SerializationCommandsTest, FieldFilterListsOnlySerializableFields)
{
    struct Case
    {
        const managed::Class* klass;
        const char* field;
        bool listed;
    };
    const Case cases[] = {
        {FilterSubject::StaticClass(), "s_Count", false},            // static
        {FilterSubject::StaticClass(), "readOnly", false},           // read-only
        {FilterSubject::StaticClass(), "notSerialized", false},      // not serialized
        {FilterSubject::StaticClass(), "dictionary", false},         // Dictionary
        {FilterSubject::StaticClass(), "callback", false},           // delegate
        {FilterSubject::StaticClass(), "Weird.Name", false},         // '.' in the name
        {FilterSubject::StaticClass(), "hidden", false},             // private
        {FilterSubject::StaticClass(), "kept", true},                // private with SerializeField
        {FilterSubject::StaticClass(), "visible", true},             // public
        {FilterSubject::StaticClass(), "m_EngineField", false},      // VeltoEngine.Object's own field
        {PrivateVariables::StaticClass(), "hidden", true},           // SerializePrivateVariables
        {SelfHolder::StaticClass(), "node", true},                   // a nested serializable class
        {SelfHolder::StaticClass(), "next", false},                  // its field of its own type
        {SelfHolder::StaticClass(), "value", true},
    };
    for (const Case& test : cases)
    {
        // The list is flat: commands for a nested class's fields stand in the same list as the
        // root's, so SelfHolder can be asked for "value", which belongs to its node.
        const std::vector<std::string> names = CommandNames(BuildTestList(test.klass, kBinaryWriteKey));
        EXPECT_EQ(Lists(names, test.field), test.listed) << test.klass->GetName() << "." << test.field;
    }
    // Comparing the whole list catches an extra field that no case above names, and fixes the
    // order too.
    EXPECT_EQ(CommandNames(BuildTestList(FilterSubject::StaticClass(), kBinaryWriteKey)), (std::vector<std::string>{"kept", "visible"}));
}

TEST_F(SerializationCommandsTest, BaseFieldsComeFirstAndCallbacksWrapThemOnce)
{
    EXPECT_EQ(CommandNames(BuildTestList(CallbackDerived::StaticClass(), kBinaryReadKey)),
              (std::vector<std::string>{"OnBeforeSerialize", "baseValue", "derivedValue", "OnAfterDeserialize"}));
    // With no fields to wrap and no callbacks to call, the list exists but is empty.
    EXPECT_TRUE(BuildTestList(EmptyBehaviour::StaticClass(), kBinaryReadKey).commands.empty());
    EXPECT_TRUE(BuildTestList(EngineScriptableObject::StaticClass(), kBinaryReadKey).commands.empty());
}

TEST_F(SerializationCommandsTest, CallbackCommandsCallTheClassImplementation)
{
    const SerializationCommandList list = BuildTestList(CallbackDerived::StaticClass(), kBinaryReadKey);
    // front() and back() are undefined on an empty vector, so the size is asserted before they are
    // used.
    ASSERT_EQ(list.commands.size(), 4u);
    ASSERT_NE(list.commands.front().description.method, nullptr);
    // CallbackDerived describes no callbacks of its own, so the method lookup has to reach the
    // base class that does.
    EXPECT_EQ(list.commands.front().description.method->GetClass(), CallbackBase::StaticClass());
    EXPECT_STREQ(list.commands.back().description.method->GetName(), "OnAfterDeserialize");
}

TEST_F(SerializationCommandsTest, CompositionCycleStopsAtDepthEightWithOneWarning)
{
    LogCapture log;
    // One request builds the lists for all built-in keys, and each of them could meet the cycle. A
    // single record therefore also shows that the warning is shared between the lists.
    MonoScriptCache* cache = NewTestScriptCache(ChainHolder::StaticClass());
    ASSERT_NE(GetSerializationCommandList(cache, kBinaryReadKey), nullptr);
    ReleaseTestScriptCache(cache);

    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].mode, static_cast<uint32_t>(kLogModeScriptingWarning));
    std::string hierarchy;
    // The hierarchy runs from the deepest field to the root. Depth 0 is ChainHolder.chain, depth 1
    // ChainA.next and depth 2 ChainB.next, so odd depths belong to ChainA and even ones to ChainB.
    // Depth 8 is the first past the limit of 7, which makes ChainB.next the field named in the
    // message.
    for (int depth = 8; depth >= 1; --depth)
        hierarchy += std::to_string(depth) + (depth % 2 == 0 ? ": Game::ChainB.next\n" : ": Game::ChainA.next\n");
    hierarchy += "0: Game::ChainHolder.chain\n";
    EXPECT_EQ(log.Records()[0].message, "Serialization depth limit 7 exceeded at 'Game::ChainB.next'. There may be an object composition cycle in "
                                      "one or more of your serialized classes.\n\nSerialization hierarchy:\n" +
                                          hierarchy);
}

TEST_F(SerializationCommandsTest, StructChainsAreNotDepthLimited)
{
    LogCapture log;
    const SerializationCommandList list = BuildTestList(DeepStructHolder::StaticClass(), kBinaryReadKey);
    EXPECT_TRUE(log.Records().empty());
    // One command for deep, nine for the inner fields of Deep9 down to Deep1 and one for the value
    // of Deep0 make 11. That is deeper than the limit that stops the class chain above.
    ASSERT_EQ(list.commands.size(), 11u);
    EXPECT_STREQ(list.commands.back().description.fieldName, "value");
}

TEST_F(SerializationCommandsTest, SixtyFourBitEnumsAreDroppedAndNarrowOnesTravelAsTheirType)
{
    LogCapture log;
    const SerializationCommandList list = BuildTestList(EnumHolder::StaticClass(), kBinaryWriteKey);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "Unsupported enum type 'Int64' used for field 'wide' in class 'EnumHolder'");
    EXPECT_EQ(log.Records()[0].mode, static_cast<uint32_t>(kLogModeError));
    // Refusing wide drops that field alone; the build goes on and still lists narrow.
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_STREQ(list.commands[0].description.fieldName, "narrow");
    // An enum has no row of its own. It borrows the scalar callback of its underlying type, here
    // Int16.
    EXPECT_EQ(list.commands[0].callback, GetSerializationExecutor(kBinaryWriteKey)->typeEntries[kRowInt16].scalar);
}

TEST_F(SerializationCommandsTest, ReferencesOnlyListKeepsOnlyWhatHoldsReferences)
{
    // The remap key gets an executor filled with the binary write entries for the length of this
    // build, so that number and the plain structs have callbacks and can be missing from the list
    // just because they hold no references.
    SerializationExecutor* remap = NewSerializationExecutor();
    SetupBinaryWriteExecutor(*remap);
    RegisterSerializationExecutor(kExecutorRemap, remap);
    const std::vector<std::string> names = CommandNames(BuildTestList(RemapSubject::StaticClass(), kRemapKey));
    // The usual remap set-up is registered again before anything is checked, so that later tests
    // find the executor they expect.
    SerializationExecutor* empty = NewSerializationExecutor();
    SetupRemapExecutor(*empty);
    RegisterSerializationExecutor(kExecutorRemap, empty);

    // plain, plains and number drop out whole. holder stays for the sake of its asset, while its
    // count is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"holder", "asset"}));
}

TEST_F(SerializationCommandsTest, CacheHoldsTheBuiltInKeysAndRegisteredBuilders)
{
    // Static, so that the lambda can count without capturing anything.
    static int s_BuilderCalls = 0;
    const CommandListBuilder builder = [](ScriptingClass klass, SerializationCommandCache& cache, bool* warned)
    {
        ++s_BuilderCalls;
        // Five extra kinds, 20 to 24, are asked for on top of the built-in keys. As checked below,
        // 20 and 23 get their lists, while 24 gets none and leaves one log record that names the
        // class.
        for (uint8_t kind = 20; kind < 25; ++kind)
            BuildCommandListForKey({kind, 0}, klass, cache, warned);
    };
    RegisterCommandListBuilder(builder);
    LogCapture log;
    MonoScriptCache* cache = NewTestScriptCache(BoolInt::StaticClass());
    const SerializationCommandList* write = GetSerializationCommandList(cache, kBinaryWriteKey);
    // The build is over once the first request returns. Unregistering here, ahead of the first
    // ASSERT, keeps a failure from leaving the builder in place for other tests.
    UnregisterCommandListBuilder(builder);

    ASSERT_NE(write, nullptr);
    EXPECT_EQ(CommandNames(*write), (std::vector<std::string>{"flag", "value"}));
    // A second request hands back the same pointer instead of building again.
    EXPECT_EQ(GetSerializationCommandList(cache, kBinaryWriteKey), write);
    // The lists live in the script cache and are freed with it.
    EXPECT_NE(cache->serializationCommands.load(), nullptr);
    for (ExecutorKey key : {kBinaryReadKey, kTypeTreeKey, kRemapKey, kSafeReadKey, ExecutorKey{20, 0}, ExecutorKey{23, 0}})
        EXPECT_NE(GetSerializationCommandList(cache, key), nullptr);
    EXPECT_EQ(GetSerializationCommandList(cache, ExecutorKey{24, 0}), nullptr);
    // The builder ran with the first request; the lookups for the other keys found their lists
    // ready.
    EXPECT_EQ(s_BuilderCalls, 1);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_NE(log.Records()[0].message.find("'BoolInt'"), std::string::npos);
    ReleaseTestScriptCache(cache);
    EXPECT_EQ(GetSerializationCommandList(nullptr, kBinaryWriteKey), nullptr);
}

TEST_F(SerializationCommandsTest, FieldPathNamesNamespaceAndClass)
{
    EXPECT_EQ(FormatFieldPath(FilterSubject::StaticClass()->FindField("kept")), "Game::FilterSubject.kept");
    EXPECT_EQ(FormatFieldPath(Vector3::StaticClass()->FindField("x")), "VeltoEngine::Vector3.x");
}
TEST_F(SerializationCommandsTest, BuiltinExecutorsRegisterEveryRow)
{
    for (uint8_t kind : {kExecutorBinaryRead, kExecutorBinaryWrite, kExecutorSafeRead, kExecutorTypeTree, kExecutorRemap})
        ASSERT_NE(GetSerializationExecutor({kind, 0}), nullptr) << int(kind);
    // A kind that nobody registered gives null, whether it lies between the built-in ones or far
    // above them.
    EXPECT_EQ(GetSerializationExecutor({2, 0}), nullptr);
    EXPECT_EQ(GetSerializationExecutor({40, 0}), nullptr);
    for (ExecutorKey key : {kBinaryReadKey, kBinaryWriteKey, kTypeTreeKey, kSafeReadKey, kRemapKey})
    {
        const SerializationExecutor& executor = *GetSerializationExecutor(key);
        ASSERT_EQ(executor.typeEntries.size(), static_cast<size_t>(kBuiltinTypeRowCount));
        EXPECT_EQ(executor.typeEntries[kRowBoolean].metaFlags, static_cast<uint32_t>(kTreatIntegerValueAsBoolean));
        EXPECT_EQ(executor.typeEntries[kRowChar].metaFlags, 0x2000000u);
        EXPECT_EQ(executor.typeEntries[kRowInt32].klass, managed::ClassOf<int32_t>::Get());
        EXPECT_EQ(executor.typeEntries[kRowVector3].klass, Vector3::StaticClass());
        EXPECT_EQ(executor.typeEntries[kRowRectOffset].klass, RectOffsetWrapper::StaticClass());
        // Fixed buffers hold primitive elements, so the string row has no callback for them, while
        // the double row does.
        EXPECT_EQ(executor.typeEntries[kRowString].fixedBuffer, nullptr);
        EXPECT_NE(executor.typeEntries[kRowDouble].fixedBuffer, nullptr);
        EXPECT_EQ(executor.objectReference.holdsReferences, 1);
    }
    const SerializationExecutor& read = *GetSerializationExecutor(kBinaryReadKey);
    // Boolean shares the byte callbacks and Char those of UInt16, as the stored sizes are the
    // same. What tells the types apart is the row's meta flags, checked above.
    EXPECT_EQ(read.typeEntries[kRowBoolean].scalar, read.typeEntries[kRowByte].scalar);
    EXPECT_EQ(read.typeEntries[kRowChar].array, read.typeEntries[kRowUInt16].array);
    const SerializationExecutor& converting = *GetSerializationExecutor(kSafeReadKey);
    EXPECT_EQ(converting.typeEntries[kRowBoolean].scalar, converting.typeEntries[kRowByte].scalar);
    EXPECT_EQ(converting.typeEntries[kRowChar].fixedBuffer, converting.typeEntries[kRowUInt16].fixedBuffer);
}

} // namespace
} // namespace mstest
