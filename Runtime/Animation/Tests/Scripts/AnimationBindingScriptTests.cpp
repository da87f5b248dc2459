/*
 * Checks that animation curves can drive the fields of managed scripts, from the binding record
 * down to the memory of the instance. Each test describes a script class, makes a MonoScript for
 * it, adds a component of that class to an object, builds a binding from script and attribute
 * name, and resolves it against a transform. The resolved property is then read or written and the
 * result compared with the instance itself. The fixture creates the binding cache before the
 * script component's class is initialised and keeps it until the base fixture has been torn down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"

// Script fields bind through the managed field layout of the script's
// instance; the script component's enabled flag through its custom binding.
namespace abtest
{
// The values have a gap: 1 and 2 name no mood. That lets a test tell rounding from cutting off
// when a float is written.
enum class Mood : int32_t
{
    Calm = 0,
    Angry = 3,
};
} // namespace abtest
MANAGED_ENUM(abtest::Mood)

namespace abtest
{
// The Describe functions and LoadAssembly use this same name, which ties the described classes to
// the assembly that registers them.
constexpr const char* kScriptAssembly = "AnimationBindingScriptTests.dll";

// Has one field for each value kind under test, so a single instance covers float, bool, int, enum
// and object reference.
class BindingScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(BindingScript, mstest::EngineMonoBehaviour)
public:
    float speed = 0.0f;
    bool visible = false;
    int32_t count = 0;
    Mood mood = Mood::Calm;
    // Holds the managed wrapper of an engine object, not the engine object or its id. Reading and
    // writing through a binding has to convert between the two.
    managed::Ref<mstest::EngineTestAsset> asset;
};

// The same fields in another class.
class TwinScript : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(TwinScript, mstest::EngineMonoBehaviour)
public:
    // Has the name and type of the field in BindingScript, so a lookup by attribute name alone
    // could not tell the two classes apart.
    float speed = 0.0f;
};

// The strings given here are the attribute names that the tests bind, and the member pointers tell
// the field layout where each value lies in an instance.
void BindingScript::Describe(managed::ClassBuilder<BindingScript>& d)
{
    d.Name("Game", "BindingScript", kScriptAssembly);
    d.Field("speed", &BindingScript::speed, managed::kFieldPublic);
    d.Field("visible", &BindingScript::visible, managed::kFieldPublic);
    d.Field("count", &BindingScript::count, managed::kFieldPublic);
    d.Field("mood", &BindingScript::mood, managed::kFieldPublic);
    d.Field("asset", &BindingScript::asset, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(BindingScript)

void TwinScript::Describe(managed::ClassBuilder<TwinScript>& d)
{
    d.Name("Game", "TwinScript", kScriptAssembly);
    d.Field("speed", &TwinScript::speed, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TwinScript)
} // namespace abtest

void managed::ClassOf<abtest::Mood>::Describe(ClassBuilder<abtest::Mood>& d)
{
    d.Name("Game", "Mood", abtest::kScriptAssembly);
}
MANAGED_ENUM_DEFINE(abtest::Mood)

namespace abtest
{
namespace
{
// Handed to LoadAssembly as the callback that fills the assembly's image with its types.
void RegisterScripts(managed::Image& image)
{
    image.Register<Mood>();
    image.Register<BindingScript>();
    image.Register<TwinScript>();
}

class AnimationBindingScriptTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // A static local is initialised once per process, so the assembly is loaded by the first
        // test and shared by the later ones.
        static const bool ready = []
        {
            managed::LoadAssembly({kScriptAssembly, &RegisterScripts});
            return true;
        }();
        (void)ready;
        // A cache left by an earlier test would already hold tables and registrations, so the
        // set-up stops here if there is one.
        ASSERT_EQ(GetAnimationBindingCache(), nullptr);
        CreateAnimationBindingCache();
        m_Cache = GetAnimationBindingCache();
        // The script component registers its binding as its class
        // initialises, once the cache takes registrations.
        MonoBehaviour::InitializeClass();
        m_Root = MakeGameObject("Root");
    }
    void TearDown() override
    {
        // The scripts made by Script belong to the fixture, which destroys them before the base
        // fixture is torn down.
        for (MonoScript* script : m_Scripts)
            DestroyObjectImmediate(script);
        ScriptComponentTest::TearDown();
        // The cache goes last, so it is still there while the base fixture tears down its
        // components.
        DestroyAnimationBindingCache();
    }

    // Makes the script asset for a managed class. The names are set before Rebuild ties the asset
    // to the class, and the asset is remembered for TearDown.
    MonoScript& Script(const managed::Class* klass)
    {
        MonoScript* script = CreateObjectFromCode<MonoScript>();
        script->SetClassName(core::string(klass->GetName()));
        script->SetNameSpace(core::string(klass->GetNamespace()));
        script->Rebuild(klass);
        m_Scripts.push_back(script);
        return *script;
    }

    // Builds only the record that a clip would carry: it names the script by instance id and knows
    // no component yet. The component is found later, when the record is bound against a
    // transform.
    GenericBinding ScriptBinding(MonoScript& script, const char* attribute, bool objectReference = false)
    {
        GenericBinding binding;
        CreateGenericBinding(*m_Cache, "", TypeOf<MonoBehaviour>(), script.GetInstanceID(), attribute, objectReference, binding);
        return binding;
    }

    AnimationBindingCache* m_Cache = nullptr;
    GameObject* m_Root = nullptr;
    std::vector<MonoScript*> m_Scripts;
};

TEST_F(AnimationBindingScriptTest, ScriptFieldsBindInTheInstanceWithTheirKinds)
{
    MonoScript& script = Script(BindingScript::StaticClass());
    MonoBehaviour* behaviour = AddScript(*m_Root, BindingScript::StaticClass());
    auto* instance = static_cast<BindingScript*>(behaviour->GetInstance().Get());
    struct Case
    {
        const char* attribute;
        BoundValueKind kind;
        AnimationValueKind value;
        // Points into the managed instance, so the test proves that the binding reaches the field
        // itself and not a copy.
        const void* address;
        // Expected to be 1 for the enum alone. The plain int field has 0, although both are
        // reported as int values.
        uint8_t isIntCurve;
    };
    const Case cases[] = {
        {"speed", kBoundFloat, kAnimationValueFloat, &instance->speed, 0},
        {"visible", kBoundBool, kAnimationValueBool, &instance->visible, 0},
        {"count", kBoundInt, kAnimationValueInt, &instance->count, 0},
        {"mood", kBoundScriptEnum, kAnimationValueInt, &instance->mood, 1},
        {"missing", kBoundUnbound, kAnimationValueNone, nullptr, 0},
        // A script's object-reference field takes only object-reference curves.
        {"asset", kBoundUnbound, kAnimationValueNone, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        const GenericBinding binding = ScriptBinding(script, c.attribute);
        EXPECT_EQ(binding.isIntCurve, c.isIntCurve) << c.attribute;
        EXPECT_EQ(binding.customType, 0) << c.attribute;
        // Made anew for each case, so an unbound case cannot pass or fail on what the case before
        // it left behind.
        BoundProperty property;
        EXPECT_EQ(BindGenericBinding(*m_Cache, binding, m_Root->GetTransform(), property).kind, c.value) << c.attribute;
        EXPECT_EQ(property.kind, c.kind) << c.attribute;
        EXPECT_EQ(property.address, c.address) << c.attribute;
        // A failed binding has to leave the target null as well as the address.
        EXPECT_EQ(property.target, c.kind != kBoundUnbound ? behaviour : nullptr) << c.attribute;
    }

    BoundProperty mood;
    BindGenericBinding(*m_Cache, ScriptBinding(script, "mood"), m_Root->GetTransform(), mood);
    // 2.6 is rounded to 3, which is Angry. Cutting it off would give 2, which is no mood, and the
    // read gives back the stored 3 and not 2.6.
    EXPECT_TRUE(WriteBoundFloat(mood, 2.6f));
    EXPECT_EQ(instance->mood, Mood::Angry);
    EXPECT_EQ(ReadBoundFloat(mood), 3.0f);
}

TEST_F(AnimationBindingScriptTest, AScriptObjectReferenceFieldTakesTheEngineObjectsWrapper)
{
    MonoScript& script = Script(BindingScript::StaticClass());
    MonoBehaviour* behaviour = AddScript(*m_Root, BindingScript::StaticClass());
    auto* instance = static_cast<BindingScript*>(behaviour->GetInstance().Get());
    const GenericBinding binding = ScriptBinding(script, "asset", true);
    EXPECT_EQ(binding.isIntCurve, 0);
    EXPECT_EQ(binding.isPPtrCurve, 1);
    BoundProperty property;
    const AnimationValueType type = BindObjectReferenceBinding(*m_Cache, binding, m_Root->GetTransform(), property);
    ASSERT_EQ(type.kind, kAnimationValueReference);
    // The field is declared with the managed wrapper class; the binding reports the engine type
    // behind it.
    EXPECT_EQ(type.referenceType, TypeOf<TestAsset>());
    EXPECT_EQ(property.kind, kBoundScriptObjectReference);

    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    EXPECT_EQ(ReadBoundObjectReference(property), kInstanceIDNone);
    // The result tells whether the field changed: the first write returns true, and the second,
    // with the same id, returns false.
    EXPECT_TRUE(WriteBoundObjectReference(property, asset->GetInstanceID()));
    EXPECT_FALSE(WriteBoundObjectReference(property, asset->GetInstanceID()));
    // The field holds the very wrapper that the scripting layer keeps for this asset.
    EXPECT_EQ(instance->asset.Get(), GetOrCreateScriptingWrapper(asset).Get());
    EXPECT_EQ(ReadBoundObjectReference(property), asset->GetInstanceID());
    // The id for "none" is stored as a null reference. This also clears the field before the asset
    // is destroyed below.
    EXPECT_TRUE(WriteBoundObjectReference(property, kInstanceIDNone));
    EXPECT_EQ(instance->asset.Get(), nullptr);
    DestroyObjectImmediate(asset);

    // Other fields take no object-reference curve.
    EXPECT_TRUE(BindObjectReferenceBinding(*m_Cache, ScriptBinding(script, "speed", true), m_Root->GetTransform(), property).IsNone());
}

TEST_F(AnimationBindingScriptTest, EachScriptClassHasItsOwnTableAndFindsItsOwnComponent)
{
    MonoScript& first = Script(BindingScript::StaticClass());
    MonoScript& twin = Script(TwinScript::StaticClass());
    // The twin is added first on purpose. A search that took the first script component of the
    // object would find it instead of the one asked for.
    AddScript(*m_Root, TwinScript::StaticClass());
    MonoBehaviour* second = AddScript(*m_Root, BindingScript::StaticClass());
    MonoBehaviour* other = AddScript(*MakeGameObject("Other"), BindingScript::StaticClass());

    BoundProperty property;
    BindGenericBinding(*m_Cache, ScriptBinding(first, "speed"), m_Root->GetTransform(), property);
    EXPECT_EQ(property.target, second) << "the first component of the script's class, not the first script";
    BindGenericBinding(*m_Cache, ScriptBinding(first, "speed"), other->GetGameObject().GetTransform(), property);
    EXPECT_EQ(property.target, other);
    BindGenericBinding(*m_Cache, ScriptBinding(twin, "speed"), m_Root->GetTransform(), property);
    EXPECT_EQ(property.kind, kBoundFloat);
    // Three bindings have been resolved by now, but two used the same class. Tables are kept per
    // class, in the order in which the classes were first bound.
    ASSERT_EQ(m_Cache->scriptTables.size(), 2u);
    EXPECT_EQ(m_Cache->scriptTables[0]->managedClass, BindingScript::StaticClass());
    EXPECT_EQ(m_Cache->scriptTables[1]->managedClass, TwinScript::StaticClass());

    // A script that names no asset binds nothing.
    GenericBinding noScript = ScriptBinding(first, "speed");
    // The attribute stays valid and only the script reference is emptied, so the reference alone
    // decides this case.
    noScript.script = PPtr<Object>();
    EXPECT_TRUE(BindGenericBinding(*m_Cache, noScript, m_Root->GetTransform(), property).IsNone());

    // The engine's shut-down drops the script tables.
    GetGlobalCallbacks().engineCleanup.Invoke();
    // The tables are gone while the cache itself stays; TearDown still has to destroy it.
    EXPECT_TRUE(m_Cache->scriptTables.empty());
}

TEST_F(AnimationBindingScriptTest, TheEnabledFlagBindsThroughTheScriptComponentsBinding)
{
    MonoScript& script = Script(BindingScript::StaticClass());
    MonoBehaviour* behaviour = AddScript(*m_Root, BindingScript::StaticClass());
    const GenericBinding binding = ScriptBinding(script, "m_Enabled");
    // A script field has custom type 0, as the first test shows. A value other than 0 sends the
    // binding to the script component's own handler.
    EXPECT_EQ(binding.customType, MonoBehaviourPropertyBinding::kBindingKind);
    BoundProperty property;
    EXPECT_EQ(BindGenericBinding(*m_Cache, binding, m_Root->GetTransform(), property).kind, kAnimationValueFloat);
    EXPECT_EQ(property.kind, BoundValueKind(24));
    EXPECT_EQ(property.target, behaviour);
    EXPECT_EQ(ReadBoundFloat(property), 1.0f);
    // A value as small as 0.0005 counts as off. The call returns false although the behaviour does
    // become disabled, so for this binding the result does not tell whether something changed.
    EXPECT_FALSE(WriteBoundFloat(property, 0.0005f));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(ReadBoundFloat(property), 0.0f);

    // Not for object-reference curves.
    EXPECT_EQ(ScriptBinding(script, "m_Enabled", true).customType, 0);
}
} // namespace
} // namespace abtest
