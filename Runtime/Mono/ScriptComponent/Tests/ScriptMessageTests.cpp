/*
 * Checks how messages reach script methods along two paths. Sends and broadcasts by name look up a
 * method on the scripts of a game object and fit the boxed value to its parameter, while engine
 * messages go through the message handler, which knows per class what is supported. The scripts
 * record each call in the shared event list, which the tests compare in full to prove both what
 * ran and what did not.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"

using sctest::Events;
using Strings = std::vector<std::string>;

namespace
{
// An engine message sent to scripts with any managed object as argument.
const MessageIdentifier kTestPoke("OnTestPoke", MessageIdentifier::kSendToScripts | MessageIdentifier::kUseScriptInterestMask,
                                  TypeOf<MonoObject>());
// Has no receiver in the classes used here, so it serves as the unsupported case.
const MessageIdentifier kTestTouch("OnTestTouch", MessageIdentifier::kSendToScripts);

class ScriptMessageTest : public sctest::ScriptComponentTest
{
protected:
    MonoBehaviour* AddReceiver(GameObject& gameObject) { return AddScript(gameObject, sctest::CoroutineScript::StaticClass()); }
};

TEST_F(ScriptMessageTest, SendMessageConvertsTheValueToTheParameterOrGoesThroughReflection)
{
    GameObject* gameObject = MakeGameObject("Target");
    AddReceiver(*gameObject);
    EXPECT_TRUE(SendScriptMessage(*gameObject, "TakeInt", managed::Box(2.9f).Get()));
    // The conversion to int truncates toward zero: 2.9 gives 2, and -2.9 gives -2 where rounding
    // down would give -3.
    EXPECT_TRUE(SendScriptMessage(*gameObject, "TakeInt", managed::Box(-2.9f).Get()));
    // An int does not convert to a string parameter, so the call takes the reflection path, whose
    // event carries no object name. The send still counts as received.
    EXPECT_TRUE(SendScriptMessage(*gameObject, "TakeString", managed::Box(5).Get()));
    // A surplus value is dropped when the method takes no parameter.
    EXPECT_TRUE(SendScriptMessage(*gameObject, "NoArguments", managed::Box(5).Get()));
    EXPECT_FALSE(SendScriptMessage(*gameObject, "Missing", nullptr));
    EXPECT_EQ(Events(), (Strings{"Target.TakeInt 2", "Target.TakeInt -2", "InvokeMember TakeString", "Target.NoArguments"}));
}

TEST_F(ScriptMessageTest, SendMessageReportsArgumentMismatchesAndTheAwakeGuard)
{
    GameObject* gameObject = MakeGameObject("Target");
    AddReceiver(*gameObject);
    LogCapture log;
    // A null value counts as no argument at all, so the message speaks of "no parameters".
    SendScriptMessage(*gameObject, "TakeInt", nullptr);
    SendScriptMessage(*gameObject, "TwoArguments", managed::Box(1).Get());
    EXPECT_TRUE(log.Contains("Failed to call function TakeInt of class CoroutineScript\nCalling function TakeInt with no parameters but the function "
                             "requires 1."));
    EXPECT_TRUE(log.Contains("Failed to call function TwoArguments of class CoroutineScript\nCalling function TwoArguments with 1 parameter but "
                             "the function requires 2."));
    {
        // The restriction lasts for this block only, which keeps the two sends above free of the
        // warning.
        ExecutionRestrictionsScope awake(4);
        SendScriptMessage(*gameObject, "NoArguments", nullptr);
    }
    EXPECT_EQ(log.Count(kLogTypeWarning, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."), 1u);
    // The mismatched calls above logged errors without running their methods, so they left no
    // event.
    EXPECT_EQ(Events(), (Strings{"Target.NoArguments"})) << "the warning does not stop the message";
}

TEST_F(ScriptMessageTest, AnInactiveGameObjectGetsNothingAndADestroyingReceiverEndsTheWalk)
{
    GameObject* inactive = MakeGameObject("Inactive", false);
    AddReceiver(*inactive);
    EXPECT_FALSE(SendScriptMessage(*inactive, "NoArguments", nullptr));

    GameObject* doomed = MakeGameObject("Doomed");
    AddReceiver(*doomed);
    // With two receivers, a walk that went on after the first had destroyed the object would
    // record a second event.
    AddReceiver(*doomed);
    // Taken before the send, because the pointer is not usable once the object is destroyed.
    const InstanceID id = doomed->GetInstanceID();
    EXPECT_TRUE(SendScriptMessage(*doomed, "DestroyMyGameObject", nullptr));
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    EXPECT_EQ(Events(), (Strings{"Doomed.DestroyMyGameObject"}));
}

TEST_F(ScriptMessageTest, BroadcastReachesChildrenDepthFirstInChildOrder)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* first = MakeGameObject("First");
    GameObject* inner = MakeGameObject("Inner");
    GameObject* second = MakeGameObject("Second");
    // Builds Root with the children First and Second, and Inner below First. A breadth-first walk
    // would reach Second before Inner.
    first->GetTransform().SetParent(&root->GetTransform());
    inner->GetTransform().SetParent(&first->GetTransform());
    second->GetTransform().SetParent(&root->GetTransform());
    for (GameObject* gameObject : {root, first, inner, second})
        AddReceiver(*gameObject);
    Events().clear();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "NoArguments", nullptr));
    EXPECT_EQ(Events(), (Strings{"Root.NoArguments", "First.NoArguments", "Inner.NoArguments", "Second.NoArguments"}));
}

TEST_F(ScriptMessageTest, EngineMessagesReachScriptsThroughTheMessageHandler)
{
    GameObject* gameObject = MakeGameObject("Target");
    MonoBehaviour* receiver = AddReceiver(*gameObject);
    MonoBehaviour* other = AddScript(*gameObject, sctest::AwakeOnlyScript::StaticClass());
    // Support depends on the class: CoroutineScript has an OnTestPoke method, AwakeOnlyScript has
    // none, and neither has OnTestTouch.
    EXPECT_TRUE(CanDispatchEngineMessage(*receiver, kTestPoke.GetMessageID()));
    EXPECT_FALSE(CanDispatchEngineMessage(*other, kTestPoke.GetMessageID()));
    EXPECT_FALSE(CanDispatchEngineMessage(*receiver, kTestTouch.GetMessageID()));
    // The supported messages form a bit mask, one bit per message; a mask bit of 3 would give the
    // value 8. Equality also shows that no other bit is set.
    EXPECT_EQ(receiver->GetSupportedMessages(), 1u << kTestPoke.GetMaskBit());
    EXPECT_EQ(other->GetSupportedMessages(), 0u);

    ScriptingObjectRef component = receiver->GetInstance();
    MessageData matching = MessageData::Pointer(TypeOf<MonoObject>(), component.Get());
    gameObject->SendMessage(kTestPoke, matching);
    // Only the last event is compared, since awakening the second script records one of its own.
    EXPECT_EQ(Events().back(), "Target.OnTestPoke");

    Events().clear();
    LogCapture log;
    // The message declares its argument as any managed object, so this one is accepted as message
    // data. The mismatch appears only against the method's own parameter class, and then the
    // method is not run.
    ScriptingObjectRef unrelated = managed::New<sctest::WaitForFixedUpdateLike>();
    MessageData mismatched = MessageData::Pointer(TypeOf<MonoObject>(), unrelated.Get());
    gameObject->SendMessage(kTestPoke, mismatched);
    EXPECT_TRUE(Events().empty());
    // The text names the argument by its managed class name, which differs from the C++ class name
    // WaitForFixedUpdateLike.
    EXPECT_TRUE(log.Contains(std::string("OnTestPoke couldn't be called because the expected parameter ") +
                             GetScriptingClassName(mstest::EngineComponent::StaticClass()) + " doesn't match WaitForFixedUpdate."));
}
} // namespace
