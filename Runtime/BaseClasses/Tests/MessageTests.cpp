/*
 * Checks how messages are numbered, how callbacks are found for a class, and when a message goes
 * to scripts instead. Identifiers are static objects; initialising a handler numbers them,
 * callbacks are then registered per class, and building the support table checks parameter types
 * and extends each callback to derived classes. Most tests use the fixture's own handler, while
 * the engine-wide one is used where the free send functions or the engine's own messages are
 * tested. Deliveries are recorded in file-level variables that the fixture resets.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Defined at namespace scope so that they exist before a handler is initialised and numbers the
// messages. The four differ in options and parameter type, which the tests below rely on.
MessageIdentifier kTestMessagePlain("OnTestPlain");
MessageIdentifier kTestMessageInt("OnTestInt", MessageIdentifier::kSendToScripts, TypeOf<int>());
MessageIdentifier kTestMessageMasked("OnTestMasked", MessageIdentifier::kSendToScripts | MessageIdentifier::kUseScriptInterestMask);
MessageIdentifier kTestMessageAsset("OnTestAsset", MessageIdentifier::kNoOptions, TypeOf<TestAsset>(), "VeltoEngine.Object");

struct Delivery
{
    void* userData;
    Object* receiver;
    int32_t messageID;
    int32_t argument;
};
std::vector<Delivery> s_MessageDeliveries;

void RecordMessage(void* userData, Object& receiver, int32_t messageID, MessageData& data)
{
    // intValue is read only when the data says it holds an int; other data is recorded as -1. A
    // recorded 7 therefore shows that the type and the value both arrived.
    s_MessageDeliveries.push_back(Delivery{userData, &receiver, messageID, data.type == TypeOf<int>() ? data.intValue : -1});
}

int s_ScriptDispatches = 0;
void CountScriptDispatch(Object&, int32_t, MessageData&)
{
    ++s_ScriptDispatches;
}
// Says yes to every message, so whatever keeps a message from the script dispatch must come from
// the handler's own rules.
bool ScriptImplementsEveryMessage(Object&, int32_t)
{
    return true;
}

class MessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The type registry has to be ready before the handler is initialised, because message
        // records carry type indices and descendant counts that come from it.
        EnsureObjectModelForTests();
        s_MessageDeliveries.clear();
        s_ScriptDispatches = 0;
        m_Handler.Initialize();
    }

    // The test framework builds a new fixture for each test, so callbacks registered here do not
    // carry over to the next one.
    MessageHandler m_Handler;
};

TEST_F(MessageTest, MessagesAreNumberedInNameOrder)
{
    const MessageRegistry& registry = m_Handler.GetMessageRegistry();
    ASSERT_GE(registry.GetMessageCount(), 4u);
    // Comparing neighbours is enough to prove the whole order. The strict comparison also rules
    // out two records with the same name.
    for (size_t id = 1; id < registry.GetMessageCount(); ++id)
        EXPECT_LT(strcmp(registry.GetMessage(int32_t(id - 1)).name, registry.GetMessage(int32_t(id)).name), 0);
    EXPECT_EQ(registry.FindMessageID("OnTestInt"), kTestMessageInt.GetMessageID());
    EXPECT_EQ(registry.FindMessageID("OnNothing"), -1);
    EXPECT_STREQ(registry.GetMessage(kTestMessagePlain.GetMessageID()).name, "OnTestPlain");
}

TEST_F(MessageTest, RecordsCarryParameterTypeAndMaskBit)
{
    const MessageRegistry& registry = m_Handler.GetMessageRegistry();
    const MessageRegistry::MessageRecord& asset = registry.GetMessage(kTestMessageAsset.GetMessageID());
    ASSERT_TRUE(asset.hasParameterType);
    EXPECT_STREQ(asset.parameterType.typeName, "TestAsset");
    EXPECT_EQ(asset.parameterType.runtimeTypeIndex, TypeOf<TestAsset>()->runtimeTypeIndex);
    // The count includes the class itself: TestAsset and TestDerivedAsset make 2.
    EXPECT_EQ(asset.parameterType.descendantCount, 2u);
    EXPECT_TRUE(asset.parameterType.isEngineObject);
    EXPECT_STREQ(asset.scriptParameterClassName, "VeltoEngine.Object");

    const MessageRegistry::MessageRecord& integer = registry.GetMessage(kTestMessageInt.GetMessageID());
    EXPECT_STREQ(integer.parameterType.typeName, "int");
    EXPECT_FALSE(integer.parameterType.isEngineObject);
    EXPECT_FALSE(registry.GetMessage(kTestMessagePlain.GetMessageID()).hasParameterType);

    // The mask bit is the message number modulo 32, so number 37 would get bit 5. It is kept in
    // the upper half of the 64-bit options, and messages whose numbers differ by 32 share a bit.
    const uint32_t maskBit = uint32_t(kTestMessageMasked.GetMessageID()) % 32;
    EXPECT_EQ(kTestMessageMasked.GetMaskBit(), maskBit);
    EXPECT_EQ(registry.GetMessage(kTestMessageMasked.GetMessageID()).options >> 32, maskBit);
    // The lower half still holds the plain options: 1 for sending to scripts plus 8 for the
    // interest mask gives 9.
    EXPECT_EQ(kTestMessageMasked.GetOptions() & 0xFFFFFFFFu, 9u);
    EXPECT_EQ(kTestMessageInt.GetOptions() >> 32, 0u) << "only option 8 takes a mask bit";
}

TEST_F(MessageTest, HandlerRegisteredForABaseClassHandlesDerivedObjects)
{
    int userData = 0;
    m_Handler.RegisterMessageCallback(TypeOf<TestAsset>(), kTestMessageInt, &RecordMessage, TypeOf<int>(), &userData);
    // Only TestAsset was registered. Building the table is what gives TestDerivedAsset the same
    // callback, so it comes after the registration and before the queries.
    m_Handler.BuildSupportTable();

    TestDerivedAsset* derived = CreateObjectFromCode<TestDerivedAsset>();
    TestComponentLike* other = CreateObjectFromCode<TestComponentLike>();
    EXPECT_TRUE(m_Handler.HasMessageCallback(derived->GetRuntimeTypeIndex(), kTestMessageInt.GetMessageID()));
    EXPECT_FALSE(m_Handler.HasMessageCallback(other->GetRuntimeTypeIndex(), kTestMessageInt.GetMessageID()));
    EXPECT_FALSE(m_Handler.HasMessageCallback(derived->GetRuntimeTypeIndex(), kTestMessagePlain.GetMessageID()));

    MessageData data = MessageData::Int(7);
    // Four sends, one delivery. The second receiver's class has no callback, the plain message has
    // none for this class, and -1 is no message number; each of those must be ignored quietly.
    m_Handler.HandleMessage(*derived, kTestMessageInt.GetMessageID(), data);
    m_Handler.HandleMessage(*other, kTestMessageInt.GetMessageID(), data);
    m_Handler.HandleMessage(*derived, kTestMessagePlain.GetMessageID(), data);
    m_Handler.HandleMessage(*derived, -1, data);
    ASSERT_EQ(s_MessageDeliveries.size(), 1u);
    EXPECT_EQ(s_MessageDeliveries[0].receiver, derived);
    EXPECT_EQ(s_MessageDeliveries[0].userData, &userData);
    EXPECT_EQ(s_MessageDeliveries[0].messageID, kTestMessageInt.GetMessageID());
    EXPECT_EQ(s_MessageDeliveries[0].argument, 7);

    // A derived class's own callback wins over its base's.
    int derivedData = 0;
    // The table is not rebuilt after this call, so the next delivery shows that a late
    // registration takes effect at once for the class it names.
    m_Handler.RegisterMessageCallback(TypeOf<TestDerivedAsset>(), kTestMessageInt, &RecordMessage, nullptr, &derivedData);
    m_Handler.HandleMessage(*derived, kTestMessageInt.GetMessageID(), data);
    ASSERT_EQ(s_MessageDeliveries.size(), 2u);
    EXPECT_EQ(s_MessageDeliveries[1].userData, &derivedData);

    Object::DeleteInstance(derived);
    Object::DeleteInstance(other);
}

TEST_F(MessageTest, ParameterTypeMismatchIsReportedAndTheClassDoesNotHandleIt)
{
    m_Handler.RegisterMessageCallback(TypeOf<TestAsset>(), kTestMessageInt, &RecordMessage, TypeOf<float>());
    m_Handler.RegisterMessageCallback(TypeOf<TestComponentLike>(), kTestMessagePlain, &RecordMessage, TypeOf<bool>());
    // Capture starts after the registrations, because the mismatch is found while the table is
    // built and not when the callback is registered.
    LogCapture log;
    m_Handler.BuildSupportTable();
    const std::string expected =
        "The message: OnTestInt in the class with type index: " + std::to_string(TypeOf<TestAsset>()->runtimeTypeIndex) +
        " uses a parameter type that is different from the message's parameter type: float != int.";
    EXPECT_TRUE(log.Contains(expected)) << expected;
    // A message without a parameter is reported as void, so declaring bool for it is a mismatch
    // too.
    EXPECT_TRUE(log.Contains("parameter type: bool != void."));
    EXPECT_EQ(log.Count(kLogTypeError), 2u) << "reported once per registering class, not for the classes inheriting it";
    // The mismatched callback is dropped and not merely reported. The derived class must not
    // inherit it either, since it would read the data as the wrong type.
    EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestAsset>()->runtimeTypeIndex, kTestMessageInt.GetMessageID()));
    EXPECT_FALSE(m_Handler.HasMessageCallback(TypeOf<TestDerivedAsset>()->runtimeTypeIndex, kTestMessageInt.GetMessageID()));
}

TEST_F(MessageTest, ScriptDispatchTakesScriptMessagesTheRowHasNoCallbackFor)
{
    m_Handler.SetScriptDispatch(TypeOf<TestComponentLike>(), &CountScriptDispatch, &ScriptImplementsEveryMessage);
    // The masked message is also meant for scripts, but it has a callback of its own, and that
    // must win over the script dispatch.
    m_Handler.RegisterMessageCallback(TypeOf<TestComponentLike>(), kTestMessageMasked, &RecordMessage);
    m_Handler.BuildSupportTable();
    TestComponentLike* script = CreateObjectFromCode<TestComponentLike>();
    MessageData none;
    // Of the three sends, the int message has no callback and goes to the dispatch, the plain one
    // is not meant for scripts and is dropped, and the masked one reaches RecordMessage. That
    // leaves one dispatch and one delivery.
    m_Handler.HandleMessage(*script, kTestMessageInt.GetMessageID(), none);
    m_Handler.HandleMessage(*script, kTestMessagePlain.GetMessageID(), none);
    m_Handler.HandleMessage(*script, kTestMessageMasked.GetMessageID(), none);
    EXPECT_EQ(s_ScriptDispatches, 1) << "only the message sent to scripts without a callback";
    EXPECT_EQ(s_MessageDeliveries.size(), 1u);
    // This query passes on the predicate's answer and does not look at the message's options, so
    // it is true even for the message that was not dispatched above.
    EXPECT_TRUE(m_Handler.ScriptImplementsMessage(*script, kTestMessagePlain.GetMessageID()));
    Object::DeleteInstance(script);
}

TEST_F(MessageTest, EngineHandlerDeliversToOneObject)
{
    // This handler is shared by the whole process, so the callback stays registered after the
    // test. It only adds to the list that SetUp clears.
    MessageHandler& engine = GetMessageHandler();
    engine.RegisterMessageCallback(TypeOf<TestAsset>(), kTestMessageAsset, &RecordMessage, TypeOf<TestAsset>());
    engine.BuildSupportTable();
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    TestComponentLike* other = CreateObjectFromCode<TestComponentLike>();
    MessageData data = MessageData::Pointer(TypeOf<TestAsset>(), asset);
    DeliverMessageToObject(*asset, kTestMessageAsset, data);
    // The receiver's class has no callback for this message, so the send must leave the list at
    // one entry.
    SendMessageToObject(*other, kTestMessageAsset, data);
    ASSERT_EQ(s_MessageDeliveries.size(), 1u);
    EXPECT_EQ(s_MessageDeliveries[0].receiver, asset);
    EXPECT_EQ(data.GetPointer<TestAsset>(), asset);
    Object::DeleteInstance(asset);
    Object::DeleteInstance(other);
}

TEST_F(MessageTest, RegisteringBeforeNumberingIsRefused)
{
    // Initialize is not called on this handler. The fixture's handler has already numbered the
    // identifiers, so the refusal depends on the state of the handler being registered with.
    MessageHandler fresh;
    LogCapture log;
    fresh.RegisterMessageCallback(TypeOf<TestAsset>(), kTestMessageInt, &RecordMessage);
    EXPECT_TRUE(log.Contains("not numbered yet"));
}

TEST(ExecutionRestrictions, ScopeRestoresTheGuardFlags)
{
    // The setter returns the flags it replaces, which gives 0 here and 4 at the end.
    EXPECT_EQ(SetMessageGuardFlags(kDisallowSendMessage), 0u);
    {
        ExecutionRestrictionsScope scope(kDisallowImmediateDestruction);
        // The scope adds its flag to those already set: 4 | 1 = 5.
        EXPECT_EQ(GetMessageGuardFlags(), 5u);
        {
            // The flag is already set, so leaving this scope must put back 5. Simply clearing the
            // scope's own bit would give 4 and lift the outer restriction too early.
            ExecutionRestrictionsScope inner(kDisallowImmediateDestruction);
            EXPECT_EQ(GetMessageGuardFlags(), 5u);
        }
        EXPECT_EQ(GetMessageGuardFlags(), 5u);
    }
    EXPECT_EQ(GetMessageGuardFlags(), 4u);
    // Leaves the guard flags at 0, so the restriction does not leak into tests that run later.
    EXPECT_EQ(SetMessageGuardFlags(0), 4u);
    EXPECT_EQ(GetMessageGuardFlags(), 0u);
}
} // namespace

namespace
{
TEST(EngineMessages, EveryEngineMessageIsNumberedWithItsParameterType)
{
    // Also initialises the engine's handler, without which the messages below would have no
    // numbers.
    EnsureObjectModelForTests();
    struct Expected
    {
        const MessageIdentifier* message;
        const char* name;
        // An empty string differs from null: the message has a parameter type, but that type's
        // record carries no name.
        const char* parameter; // null: none
        bool toScripts;
    };
    const Expected expected[] = {
        {&kOnLevelWasLoaded, "OnLevelWasLoaded", "int", true},
        {&kOnApplicationPause, "OnApplicationPause", "bool", true},
        {&kOnApplicationFocus, "OnApplicationFocus", "bool", true},
        {&kOnApplicationQuit, "OnApplicationQuit", nullptr, true},
        {&kOnDidAddComponent, "OnDidAddComponent", "Component", false},
        {&kOnDidRemoveComponent, "OnDidRemoveComponent", "Component", false},
        {&kOnWillRenderObject, "OnWillRenderObject", nullptr, true},
        {&kOnTransformChildrenChanged, "OnTransformChildrenChanged", nullptr, true},
        {&kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", nullptr, true},
        {&kOnTransformParentChanged, "OnTransformParentChanged", nullptr, true},
        {&kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", "", false},
        {&kOnDidModifyMotion, "OnDidModifyMotion", nullptr, false},
        {&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", "RootMotionData", false},
        {&kOnAnimatorIK, "OnAnimatorIK", "int", false},
        {&kForceRecreateCollider, "ForceRecreateCollider", nullptr, false},
        {&kOnSetPolygon2D, "OnSetPolygon2D", "Polygon2D", false},
        // The tiling record is never registered: its record has no name.
        {&kOnSpriteTilingPropertyChange, "OnSpriteTilingPropertyChange", "", false},
    };
    const MessageRegistry& registry = GetMessageHandler().GetMessageRegistry();
    for (const Expected& e : expected)
    {
        // Stops the test on a negative number, since the number is used to look up the record on
        // the next line.
        ASSERT_GE(e.message->GetMessageID(), 0) << e.name;
        const MessageRegistry::MessageRecord& record = registry.GetMessage(e.message->GetMessageID());
        EXPECT_STREQ(record.name, e.name);
        EXPECT_EQ(record.hasParameterType, e.parameter != nullptr) << e.name;
        if (e.parameter != nullptr)
        {
            EXPECT_STREQ(record.parameterType.typeName, e.parameter) << e.name;
        }
        EXPECT_EQ((record.options & MessageIdentifier::kSendToScripts) != 0, e.toScripts) << e.name;
    }
    // Mesh is not part of this test build: its record has no name yet and no
    // index.
    EXPECT_EQ(kOnDidAddComponent.GetParameterType(), TypeOf<Component>());
    // The identifier still points at the right type even though the type's record is unnamed, so
    // comparing types does not depend on registration.
    EXPECT_EQ(kOnDidModifyMeshDelete.GetParameterType(), TypeOf<Mesh>());
}
} // namespace
