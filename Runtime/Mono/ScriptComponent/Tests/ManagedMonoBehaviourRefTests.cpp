/*
 * Tests the link between a script component and its managed side: the instance, the script cache
 * with its method table, and the script asset. The tests take the reference from a behaviour and
 * call it directly, then compare its answers, the log and the recorded script events. Script
 * assets made here belong to the fixture, which deletes them in tear-down. The last two tests run
 * the module's registered fills by hand and check services that other code reaches through seams:
 * naming a component in a layout error and finding a component by its script.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"

using sctest::Events;
using Strings = std::vector<std::string>;

namespace
{
class ManagedMonoBehaviourRefTest : public sctest::ScriptComponentTest
{
protected:
    void TearDown() override
    {
        for (MonoScript* script : m_Scripts)
            Object::DeleteInstance(script);
        m_Scripts.clear();
        // The flag is global and one test turns it on. Resetting it here also covers a test that
        // an ASSERT ends early.
        SetIsWorldPlaying(false);
        ScriptComponentTest::TearDown();
    }
    // Makes a script asset, binds it to the class through Rebuild and leaves it to tear-down, so
    // callers must not delete it.
    MonoScript* MakeAsset(const managed::Class* klass)
    {
        MonoScript* script = CreateObjectFromCode<MonoScript>();
        script->Rebuild(klass);
        m_Scripts.push_back(script);
        return script;
    }

    std::vector<MonoScript*> m_Scripts;
};

TEST_F(ManagedMonoBehaviourRefTest, InstanceCacheAndMethodTableFollowTheScriptCache)
{
    MonoBehaviour* behaviour = MakeScript(sctest::LifecycleScript::StaticClass(), 0);
    ManagedMonoBehaviourRef& reference = behaviour->GetMonoBehaviourReference();
    EXPECT_TRUE(reference.HasInstance(*behaviour));
    EXPECT_EQ(reference.GetScriptKind(), kScriptKindBehaviour);
    EXPECT_EQ(reference.GetScriptingClass(), sctest::LifecycleScript::StaticClass());
    EXPECT_NE(reference.GetMethod(kScriptMessageUpdate), nullptr);
    EXPECT_EQ(reference.GetMethod(kScriptMessageGUI), nullptr);
    // An index far past the method table must give null and not read beyond the table.
    EXPECT_EQ(reference.GetMethod(100000), nullptr);
    EXPECT_EQ(reference.GetScriptErrorText(), "");

    // This count keeps the instance in memory after the release, so that the test can ask whether
    // it still refers to its native object.
    ScriptingObjectRef instance = reference.GetInstance(*behaviour);
    // Drops the instance and the cache together. What is derived from the cache falls back with
    // it: methods to null, the kind to -1 and the display name to "(null)" until the object has a
    // name of its own.
    reference.Release(*behaviour);
    EXPECT_TRUE(reference.IsInstanceMissing(*behaviour));
    EXPECT_FALSE(IsScriptInstanceAlive(instance.Get())) << "the released instance no longer refers to its native object";
    EXPECT_EQ(reference.GetScriptCache(), nullptr);
    EXPECT_EQ(reference.GetMethod(kScriptMessageUpdate), nullptr);
    EXPECT_EQ(reference.GetScriptKind(), -1);
    EXPECT_EQ(reference.GetDisplayName(*behaviour), "(null)");
    behaviour->SetName("Settings");
    EXPECT_EQ(reference.GetDisplayName(*behaviour), "Settings");
    DestroyObjectImmediate(behaviour);
}

TEST_F(ManagedMonoBehaviourRefTest, ReportsMissingScriptsAndInstancesThatCannotBeMade)
{
    GameObject* gameObject = MakeGameObject("Holder");
    // Neither behaviour has a script. This one sits on a game object, whose name the warning
    // quotes; the other has none and is reported as '<null>'.
    MonoBehaviour* missing = CreateObjectFromCode<MonoBehaviour>();
    gameObject->AddComponentInternal(missing);
    MonoBehaviour* alone = CreateObjectFromCode<MonoBehaviour>();
    LogCapture log;
    // Before the world plays the same call stays silent; the log count of 0 is taken before the
    // flag is set.
    missing->GetMonoBehaviourReference().OnScriptUnchanged(*missing);
    EXPECT_EQ(log.Count(), 0u) << "only while the world plays";
    SetIsWorldPlaying(true);
    missing->GetMonoBehaviourReference().OnScriptUnchanged(*missing);
    alone->GetMonoBehaviourReference().OnScriptUnchanged(*alone);
    EXPECT_EQ(log.Count(kLogTypeWarning, "The referenced script on this Behaviour (Game Object 'Holder') is missing!"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "The referenced script on this Behaviour (Game Object '<null>') is missing!"), 1u);

    const ManagedMonoBehaviourRef& reference = missing->GetMonoBehaviourReference();
    // Three refusals, each with its own error: an abstract class, a class that is not a script,
    // and a usable class without a script asset. The fourth call has both a fitting class and an
    // asset and succeeds.
    EXPECT_FALSE(reference.CanInstantiate(MakeAsset(sctest::AbstractLifecycleScript::StaticClass()), sctest::AbstractLifecycleScript::StaticClass()));
    EXPECT_FALSE(reference.CanInstantiate(MakeAsset(sctest::SetupCoroutineLike::StaticClass()), sctest::SetupCoroutineLike::StaticClass()));
    EXPECT_FALSE(reference.CanInstantiate(nullptr, sctest::LifecycleScript::StaticClass()));
    EXPECT_TRUE(reference.CanInstantiate(MakeAsset(sctest::LifecycleScript::StaticClass()), sctest::LifecycleScript::StaticClass()));
    EXPECT_EQ(log.Count(kLogTypeError, "Can not create instance of abstract class 'AbstractLifecycleScript'."), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Instance of SetupCoroutine couldn't be created. The the script class needs to derive from ScriptableObject."), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Instance of LifecycleScript couldn't be created. The the script class needs to derive from ScriptableObject."), 1u);
    EXPECT_TRUE(reference.IsScriptKindSupported(2));
    EXPECT_FALSE(reference.IsScriptKindSupported(-2));
    DestroyObjectImmediate(alone);
}

// The refusals guard the script's kind. A behaviour on a game object may not take a scriptable
// object's script, and one that already names a scriptable object's script may not change to a
// behaviour script.
TEST_F(ManagedMonoBehaviourRefTest, AScriptOnAGameObjectCannotBeAScriptableObject)
{
    GameObject* gameObject = MakeGameObject("Holder");
    MonoBehaviour* attached = AddScript(*gameObject, sctest::AwakeOnlyScript::StaticClass());
    MonoBehaviour* alone = CreateObjectFromCode<MonoBehaviour>();
    MonoScript* behaviourScript = MakeAsset(sctest::AwakeOnlyScript::StaticClass());
    MonoScript* assetScript = MakeAsset(mstest::EngineScriptableObject::StaticClass());
    ASSERT_EQ(assetScript->GetScriptKind(), kScriptKindScriptableObject);
    EXPECT_FALSE(attached->GetMonoBehaviourReference().CanAssignScript(*attached, assetScript->GetInstanceID()));
    EXPECT_TRUE(attached->GetMonoBehaviourReference().CanAssignScript(*attached, behaviourScript->GetInstanceID()));
    EXPECT_TRUE(alone->GetMonoBehaviourReference().CanAssignScript(*alone, assetScript->GetInstanceID())) << "nothing named yet";
    // The behaviour without a game object accepted this asset while it named no script; once the
    // ID is set, the kind is fixed and the behaviour script is refused.
    alone->GetMonoBehaviourReference().SetScriptInstanceID(assetScript->GetInstanceID());
    EXPECT_FALSE(alone->GetMonoBehaviourReference().CanAssignScript(*alone, behaviourScript->GetInstanceID()));
    // An ID that leads to no script gives no kind to compare, so the assignment is allowed.
    EXPECT_TRUE(alone->GetMonoBehaviourReference().CanAssignScript(*alone, kInstanceIDNone)) << "a script that does not resolve";
    DestroyObjectImmediate(alone);
}
TEST_F(ManagedMonoBehaviourRefTest, ARebuiltScriptLeavesAndRejoinsTheManagersOfARegisteredBehaviour)
{
    GameObject* gameObject = MakeGameObject("Swapped");
    MonoBehaviour* behaviour = AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    // One whole frame first, so that the behaviour has started and has been updated when its
    // script is swapped.
    Frame();
    // Holding the old instance keeps its memory from being reused, so the comparison of addresses
    // below is sound.
    ScriptingObjectRef before = behaviour->GetInstance();
    Events().clear();
    behaviour->GetMonoBehaviourReference().SetScriptByClass(*behaviour, sctest::AwakeOnlyScript::StaticClass(), nullptr);
    EXPECT_EQ(Events(), (Strings{"Swapped.OnDisable"})) << "the old instance leaves; the new one has no OnEnable";
    ScriptingObjectRef after = behaviour->GetInstance();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after.Get(), before.Get());
    EXPECT_FALSE(IsScriptInstanceAlive(before.Get()));
    EXPECT_EQ(GetScriptingObjectClass(after.Get()), sctest::AwakeOnlyScript::StaticClass());
    EXPECT_EQ(behaviour->GetMethod(kScriptMessageUpdate), nullptr) << "the method table follows the new cache";
    Frame();
    // Still the one OnDisable event from the swap: the frame added nothing.
    EXPECT_EQ(Events().size(), 1u) << "no Update without the method";
}

// Once the module's start-up fills have run, the layout mismatch message of a
// file read names a script component by its loaded script asset's class, else
// by its instance's class, and says the script is unknown when it has neither.
TEST_F(ManagedMonoBehaviourRefTest, TheLayoutMismatchMessageNamesTheScriptComponentsClass)
{
    ModuleRegistration registration("Core");
    RegisterScriptComponentModule(registration);
    // The overrides are in place before the fills run, so what the fills install lands in them.
    Seam<ScriptComponentAddRules>::ScopedOverride rules;
    Seam<ScriptClassNameServices>::ScopedOverride names;
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();

    MonoScript* asset = MakeAsset(sctest::AwakeOnlyScript::StaticClass());
    // A stored name unlike the real class's name shows that the message takes it from the asset,
    // not from the managed class.
    asset->SetClassName("StoredScriptName");
    MonoBehaviour* named = CreateObjectFromCode<MonoBehaviour>();
    // Only the asset is set; no instance is made, so this case can get its name from nowhere else.
    named->GetMonoBehaviourReference().SetScriptInstanceID(asset->GetInstanceID());
    MonoBehaviour* running = MakeScript(sctest::LifecycleScript::StaticClass(), 0);
    MonoBehaviour* bare = CreateObjectFromCode<MonoBehaviour>();
    const struct
    {
        MonoBehaviour* behaviour;
        std::string named;
    } cases[] = {
        {named, "probably StoredScriptName?"},
        {running, std::string("probably ") + GetScriptingClassName(sctest::LifecycleScript::StaticClass()) + "?"},
        {bare, "script unknown or not yet loaded"},
    };
    for (const auto& each : cases)
    {
        // A new capture for each case, so that exactly one message is expected each time.
        LogCapture log;
        // The message puts the two sizes the other way round: 12 is the expected size and 8 the
        // size read.
        ReportLayoutMismatch(TypeOf<MonoBehaviour>(), 12, 8, each.behaviour);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "A scripted object (" + each.named +
                                         ") has a different serialization layout when loading. (Read 8 bytes but expected 12 bytes)\n"
                                         "Did you #ifdef VELTO_EDITOR a section of your serialized properties in any of your scripts?");
        EXPECT_EQ(log.Records()[0].instanceID, each.behaviour->GetInstanceID());
    }
    DestroyObjectImmediate(named);
    DestroyObjectImmediate(bare);
}

// Once the module's start-up fills have run, a game object's component by
// script is the first script component running the script asset's class or
// one derived from it.
TEST_F(ManagedMonoBehaviourRefTest, TheComponentByScriptIsTheFirstRunningTheScriptsClassOrADerivedOne)
{
    ModuleRegistration registration("Core");
    RegisterScriptComponentModule(registration);
    Seam<ScriptComponentAddRules>::ScopedOverride rules;
    Seam<ScriptClassNameServices>::ScopedOverride names;
    Seam<ScriptComponentMatchServices>::ScopedOverride matching;
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();

    GameObject* gameObject = MakeGameObject("Scripted");
    MonoBehaviour* awakeOnly = AddScript(*gameObject, sctest::AwakeOnlyScript::StaticClass());
    // SecondOrderScript derives from LifecycleScript. A search for LifecycleScript therefore stops
    // at this second component and does not go on to the exact match in third place.
    MonoBehaviour* derived = AddScript(*gameObject, sctest::SecondOrderScript::StaticClass());
    // The exact class comes after a derived one, which is found first.
    AddScript(*gameObject, sctest::LifecycleScript::StaticClass());
    const struct
    {
        const managed::Class* scriptClass;
        Component* found;
    } cases[] = {
        {sctest::AwakeOnlyScript::StaticClass(), awakeOnly},
        {sctest::LifecycleScript::StaticClass(), derived},
        {sctest::SecondOrderScript::StaticClass(), derived},
        {sctest::FirstOrderScript::StaticClass(), nullptr},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(GetScriptingClassName(each.scriptClass));
        EXPECT_EQ(GetComponentWithScript(*gameObject, TypeOf<MonoBehaviour>(), MakeAsset(each.scriptClass)), each.found);
    }
    // The script argument can be any object; one of another type gives null.
    EXPECT_EQ(GetComponentWithScript(*gameObject, TypeOf<MonoBehaviour>(), gameObject), nullptr) << "not a script asset";
}
} // namespace
