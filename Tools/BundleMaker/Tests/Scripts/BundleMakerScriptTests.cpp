/*
 * Makes data folders whose scenes hold managed script components, loads them in the player's order
 * and compares the native and managed objects that come back with what the description asked for.
 * A test typically builds a description in code or from JSON, hands it to Make or
 * MakeDataFolderFiles, and calls LoadAsThePlayer before it looks at a loaded object. The small
 * managed classes are the scripts under test; their awake counters are shared by the whole
 * process, so the fixture zeroes them before each test. For the length of a test the fixture also
 * puts the process's persistent manager in place of the base fixture's own, and its TearDown must
 * undo that in a fixed order.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Misc/Startup/RegisterModules.h"
#include "Runtime/Misc/Startup/Tests/ModuleComponentRulesTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// Script components made by the tool and read back by the player's readers.
// The managed runtime the tool starts stays for the process, which is why
// these tests have an executable of their own.
namespace bmscripts
{
// The Describe functions and the registration list share this name, so a class says it lives in
// the assembly that registers it. Script assets report the name without its extension, which is
// why the tests compare with "BundleMakerScriptTests".
constexpr const char* kTestAssembly = "BundleMakerScriptTests.dll";

// The test script: a few serialized fields of each kind a description sets.
class TestMover : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TestMover, VeltoEngine::MonoBehaviour)
public:
    // Only counts, so that a test can tell whether an instance was awakened: making a folder must
    // leave the count at 0, while adding the component in a playing world raises it.
    void Awake() { ++s_Awakened; }
    // Two context-menu entries: one doubles the speed, one fails.
    void DoubleSpeed() { speed *= 2; }
    // Raises a managed exception, so that a description naming this entry is refused with
    // "NullReferenceException" in the message.
    void Fail() { managed::RaiseNullReferenceException(); }

    int32_t speed = 0;
    managed::Ref<managed::String> label;
    managed::Ref<managed::Array<float>> weights;
    managed::Ref<VeltoEngine::GameObject> target;

    // Static, so it outlives the instances and the test; SetUp sets it back to 0.
    static inline int s_Awakened = 0;
};

// A script component class that no scene uses, so that no script asset
// names it until a script adds it at run time.
class TestAddedLater : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TestAddedLater, VeltoEngine::MonoBehaviour)
public:
    void Awake() { ++s_Awakened; }

    // Awake leaves this alone, so a value other than 0 in a copied component can only have come
    // from copying the fields.
    int32_t steps = 0;

    static inline int s_Awakened = 0;
};

// A script class that is no script component.
class TestSettings : public VeltoEngine::ScriptableObject
{
    MANAGED_CLASS(TestSettings, VeltoEngine::ScriptableObject)
public:
    int32_t level = 0;
};

// The order of the registrations shows in the refusal messages: an unknown field is answered with
// "speed", "label", "weights", "target", and an unknown menu entry with "Double Speed", "Fail".
// RefusedScriptComponentsNameTheProblem compares that text, so a reorder or a new field has to be
// made there too.
void TestMover::Describe(managed::ClassBuilder<TestMover>& d)
{
    d.Name("Game", "TestMover", kTestAssembly);
    d.Field("speed", &TestMover::speed, managed::kFieldPublic);
    d.Field("label", &TestMover::label, managed::kFieldPublic);
    d.Field("weights", &TestMover::weights, managed::kFieldPublic);
    d.Field("target", &TestMover::target, managed::kFieldPublic);
    d.Method<&TestMover::Awake>("Awake");
    // A description's "contextMenu" names the attribute's text, here "Double Speed" with a space,
    // and not the method's name.
    d.Method<&TestMover::DoubleSpeed>("DoubleSpeed").Attribute<VeltoEngine::ContextMenu>("Double Speed");
    d.Method<&TestMover::Fail>("Fail").Attribute<VeltoEngine::ContextMenu>("Fail");
}
MANAGED_CLASS_DEFINE(TestMover)

void TestAddedLater::Describe(managed::ClassBuilder<TestAddedLater>& d)
{
    // Namespace and class name are given apart here; a description joins them with a dot, as in
    // "Game.TestMover".
    d.Name("Game", "TestAddedLater", kTestAssembly);
    d.Field("steps", &TestAddedLater::steps, managed::kFieldPublic);
    d.Method<&TestAddedLater::Awake>("Awake");
}
MANAGED_CLASS_DEFINE(TestAddedLater)

void TestSettings::Describe(managed::ClassBuilder<TestSettings>& d)
{
    d.Name("Game", "TestSettings", kTestAssembly);
    d.Field("level", &TestSettings::level, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestSettings)

void RegisterTestAssembly(managed::Image& image)
{
    image.Register<TestMover>();
    image.Register<TestAddedLater>();
    // Registered although it is no component, so that a description naming it is refused for being
    // a scriptable object and not as a class that no assembly holds.
    image.Register<TestSettings>();
}

// The facade the engine asks for its classes: no classes of its own, its
// lookups fall back to the engine's modules.
void RegisterNoClasses(managed::Image&) {}

// The order matters: the script manager of a made folder is expected to list these four assemblies
// in the same sequence, with one assembly type for each.
const managed::AssemblyRegistration kAssemblies[] = {
    {"VeltoEngine.dll", &RegisterNoClasses},
    VeltoEngine::kSharedInternalsModuleRegistration,
    VeltoEngine::kCoreModuleRegistration,
    {kTestAssembly, &RegisterTestAssembly},
};

namespace
{
// The children are taken by value and moved in, so nested calls can build a whole tree in one
// expression.
GameObjectDescription Named(const char* name, std::vector<GameObjectDescription> children = {})
{
    GameObjectDescription object;
    object.name = name;
    object.children = std::move(children);
    return object;
}

// "Velto" with the children "Target" and "Mover"; the mover holds one
// component of the script class.
DataFolderDescription SceneWithScript(ComponentDescription script)
{
    // Target and Mover are siblings under Velto. MoverSetInCode depends on this for the path
    // "Velto/Target", and the read-back test for the parent the two share.
    GameObjectDescription mover = Named("Mover");
    mover.components.push_back(std::move(script));
    DataFolderDescription description;
    description.scenes.push_back({"Assets/Scenes/Main.velto", {Named("Velto", {Named("Target"), std::move(mover)})}});
    return description;
}

// Between SetUp and TearDown, m_Manager points at the process's persistent manager, which is
// released through CleanupPersistentManager and not by deleting the pointer.
class BundleMakerScriptTest : public BundleMakerTest
{
protected:
    // Managed references read on a loading path resolve through the
    // process's persistent manager, as in the player: the fixture's own
    // manager gives way to it.
    void SetUp() override
    {
        // The base class goes first, because it creates the manager and fills the seam that the
        // next lines replace.
        BundleMakerTest::SetUp();
        // The seam is emptied before the manager is deleted, so that it never holds a pointer to a
        // destroyed object.
        m_PersistentObjectLoaderSeam.Install(nullptr);
        delete m_Manager;
        InitPersistentManager();
        // The cast is unchecked and relies on InitPersistentManager having made a
        // PathNamePersistentManager.
        m_Manager = static_cast<PathNamePersistentManager*>(GetPersistentManagerPtr());
        // Set before a test makes anything, so that the class names in a description can be looked
        // up in these assemblies.
        SetScriptingAssemblyRegistrationList(kAssemblies, std::size(kAssemblies));
        TestMover::s_Awakened = 0;
        TestAddedLater::s_Awakened = 0;
    }
    void TearDown() override
    {
        // Script components, then their scripts, then the script manager
        // that holds the scripts' caches.
        UnloadPersistent(TypeOf<MonoBehaviour>());
        // By now the components that name these scripts are gone, so no loaded component is left
        // with an unloaded script.
        UnloadPersistent(TypeOf<MonoScript>());
        // The slot is emptied before everything else is unloaded, so that GetMonoManager cannot
        // answer a script manager that no longer exists.
        SetManagerInSlot(kMonoManagerSlot, nullptr);
        UnloadEverythingLoaded();
        CleanupPersistentManager();
        // Gives the base class back the state it set up itself: a separately allocated manager,
        // installed in the seam, which its own TearDown can deal with.
        m_Manager = new PathNamePersistentManager();
        m_PersistentObjectLoaderSeam.Install(m_Manager);
        BundleMakerTest::TearDown();
        // Cleared last, so the assembly list is still in place while components and scripts are
        // unloaded.
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    // Collects the instance IDs first and looks each one up again before touching it, because
    // removing one object can take others on the list with it. With two script components on one
    // game object, the first pass destroys the object and both components; the second ID then
    // finds nothing and is skipped.
    static void UnloadPersistent(const Type* type)
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(type, objects, true);
        std::vector<InstanceID> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        for (InstanceID id : ids)
        {
            Object* object = InstanceIDToObjectIfLoaded(id);
            // Objects made at run time are not persistent and are passed over here; the test that
            // made them has to destroy them.
            if (object == nullptr || !object->IsPersistent())
                continue;
            // An attached component goes together with its game object, so that no game object
            // keeps a component that has been unloaded. Scripts are not components and take the
            // other branch.
            if (object->IsDerivedFrom<Component>() && static_cast<Component*>(object)->GetGameObjectPtr() != nullptr)
                DestroyObjectImmediate(&static_cast<Component*>(object)->GetGameObject());
            else
                Object::UnloadInstance(object);
        }
    }

    // Reads the folder as the player starts on it: the global managers, with
    // the script manager installed in its slot, then the start-up assets,
    // then the scene. A script asset the persistent manager loads resolves
    // its class when it is read again, which is done here for each script
    // the script manager lists.
    void LoadAsThePlayer()
    {
        // LoadFileCompletely answers true on failure, hence the ASSERT_FALSE. A failed ASSERT in
        // this function leaves only this function and the calling test carries on, so callers
        // still have to check what they look up afterwards.
        ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
        // Manager slots count from zero, while the object's ID in this file is the slot plus one.
        MonoManager* scripts = LoadAt<MonoManager>("globalgamemanagers", kMonoManagerSlot + 1);
        ASSERT_NE(scripts, nullptr);
        SetManagerInSlot(kMonoManagerSlot, scripts);
        ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers.assets"));
        // An empty list would make the loop below pass without resolving a class. It also means
        // that a folder loaded here needs at least one script component in its description.
        ASSERT_FALSE(scripts->GetScripts().empty());
        // Has to come before level0 is loaded: the scene's script components need their script's
        // class to create an instance and read its fields.
        for (InstanceID script : scripts->GetScripts())
            ASSERT_TRUE(m_Manager->ReloadFromDisk(*PPtr<MonoScript>::FromInstanceID(script).Get()));
        ASSERT_FALSE(m_Manager->LoadFileCompletely("level0"));
    }

    // The player's script manager registers the internal calls as it starts.
    static void RegisterInternalCallsOnce()
    {
        // A local static is initialised once per process, so several tests can call this without
        // registering twice. The comma expression drops the call's result and gives the variable
        // its value.
        static const bool registered = (RegisterEngineNativeCalls(), true);
        (void)registered;
    }

    // Answers null for several components as well as for none, so it suits only scenes that hold
    // exactly one.
    static MonoBehaviour* LoadedScriptComponent()
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<MonoBehaviour>(), objects, true);
        return objects.size() == 1 ? static_cast<MonoBehaviour*>(objects[0]) : nullptr;
    }

    // Answers the error text of a make that has to fail, and checks that no files were handed out
    // along with it. The checks are EXPECTs because an ASSERT cannot be used in a function that
    // returns a value.
    static std::string MakeRefused(const DataFolderDescription& description)
    {
        std::vector<MadeFile> files;
        std::string error;
        EXPECT_FALSE(MakeDataFolderFiles(description, "scripts.json", ArchiveMode::kNone, files, error));
        EXPECT_TRUE(files.empty());
        return error;
    }

    // A parse failure is recorded but does not stop the test, which then goes on with whatever the
    // description holds.
    static DataFolderDescription FromJson(const std::string& text)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_TRUE(ParseDataFolderDescriptionJson(text, "scripts.json", description, error)) << error;
        return description;
    }
};

// Sets the fields through a callback on the live instance instead of through JSON values. The tool
// runs the callback while it builds the scene, when the other game objects can already be found by
// path.
ComponentDescription MoverSetInCode()
{
    ComponentDescription script;
    script.script = "Game.TestMover";
    script.configure = [](Component& component, const DescribedObjects& objects)
    {
        // As answers null if the instance is of another class. The ASSERT then leaves only this
        // lambda, not the test that started the make.
        managed::Ref<TestMover> mover = managed::As<TestMover>(static_cast<MonoBehaviour&>(component).GetInstance().Get());
        ASSERT_TRUE(mover);
        mover->speed = 42;
        mover->label = managed::String::Create("fast");
        // The three values are exact in binary floating point, so the read-back can be compared
        // with plain equality.
        mover->weights = managed::NewArray<float>(3);
        (*mover->weights)[0] = 0.5f;
        (*mover->weights)[1] = -1.0f;
        (*mover->weights)[2] = 8.0f;
        // The field holds a managed wrapper around the native object. Writing the folder has to
        // turn it into a reference that finds the loaded Target again.
        mover->target = managed::As<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(objects.FindGameObject("Velto/Target")).Get());
    };
    return script;
}

// A resource of the made folder, loaded by script as the player runs it.
TEST_F(BundleMakerScriptTest, ResourcesLoadByPathThroughTheScriptingCall)
{
    // Text assets, whose managed class scripts know, of the entry's text.
    RegisterAssetKind({"test-text", AssetTarget::kResources,
                       [](const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string&)
                       {
                           // The builder uses the entry's parameters, "{}" in this test, unparsed
                           // as the asset's text, which makes the read-back easy to compare.
                           TextAsset* text = CreateObjectFromCode<TextAsset>();
                           text->SetName(entry.name.c_str());
                           text->SetText(entry.parameters.data(), entry.parameters.size());
                           made.push_back({text, 0, nullptr});
                           return true;
                       }});
    // The script component is not what this test looks at, but LoadAsThePlayer needs a script
    // manager that lists at least one script.
    DataFolderDescription description = SceneWithScript(MoverSetInCode());
    // The asset's name is "Thing" and its resource path "Things/Thing"; scripts load it by the
    // path.
    description.assets.push_back({"test-text", "Thing", 0, "{}", "Things/Thing"});
    Make(description);
    LoadAsThePlayer();
    RegisterInternalCallsOnce();

    managed::Ref<VeltoEngine::Object> found;
    try
    {
        // Asks with a backslash and other letter cases on purpose: the lookup has to treat
        // "things\\THING" as "Things/Thing".
        found = VeltoEngine::Resources::Load(managed::String::Create("things\\THING").Get(),
                                             managed::Type::Of(VeltoEngine::Object::StaticClass()).Get());
    }
    catch (const managed::ManagedException& e)
    {
        // Reports the managed exception's own message, which an uncaught exception might not show.
        FAIL() << managed::String::ToUTF8(e.GetException()->GetMessage().Get()).c_str();
    }
    ASSERT_TRUE(found);
    // The call answers a managed wrapper, so the native asset is fetched from it before its name
    // and text are compared.
    TextAsset* text = dynamic_cast<TextAsset*>(GetCachedNativePointer(found.Get()));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName(), "Thing");
    EXPECT_EQ(text->GetText(), "{}");
    // The same asset must also be found when the narrower type is asked for.
    EXPECT_TRUE(VeltoEngine::Resources::Load(managed::String::Create("Things/Thing").Get(),
                                             managed::Type::Of(VeltoEngine::TextAsset::StaticClass()).Get()));
    // "Things" is only the leading part of the path, and a partial path must find nothing.
    EXPECT_FALSE(VeltoEngine::Resources::Load(managed::String::Create("Things").Get(),
                                              managed::Type::Of(VeltoEngine::Object::StaticClass()).Get()));
}

TEST_F(BundleMakerScriptTest, FieldsSetInTheDescriptionReadBackIntoTheLoadedInstance)
{
    Make(SceneWithScript(MoverSetInCode()));
    EXPECT_EQ(TestMover::s_Awakened, 0) << "the tool builds the instance without awakening it";
    LoadAsThePlayer();

    MonoBehaviour* behaviour = LoadedScriptComponent();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(std::string(behaviour->GetGameObject().GetName()), "Mover");
    managed::Ref<TestMover> mover = managed::As<TestMover>(behaviour->GetInstance().Get());
    ASSERT_TRUE(mover);
    EXPECT_EQ(mover->speed, 42);
    ASSERT_TRUE(mover->label);
    EXPECT_EQ(std::string(ScriptingStringToString(mover->label.Get()).c_str()), "fast");
    ASSERT_TRUE(mover->weights);
    EXPECT_EQ(std::vector<float>(mover->weights->begin(), mover->weights->end()), (std::vector<float>{0.5f, -1.0f, 8.0f}));
    ASSERT_TRUE(mover->target);
    // A wrapper can exist without a native object behind it, so the reference and its native
    // pointer are checked separately.
    Object* target = GetCachedNativePointer(mover->target.Get());
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->IsDerivedFrom<GameObject>());
    EXPECT_EQ(std::string(static_cast<GameObject*>(target)->GetName()), "Target");
    // Comparing the parents by address shows that the reference leads to the Target of this loaded
    // scene and not to another object of the same name.
    EXPECT_EQ(&static_cast<GameObject*>(target)->GetTransform().GetParent()->GetGameObject(),
              &behaviour->GetGameObject().GetTransform().GetParent()->GetGameObject());
}

TEST_F(BundleMakerScriptTest, ScriptAssetsAreStartUpAssetsListedByTheScriptManager)
{
    ComponentDescription second;
    // This component has no configure callback, so its fields keep their defaults; only its class
    // matters here.
    second.script = "Game.TestMover";
    DataFolderDescription description = SceneWithScript(MoverSetInCode());
    // The first root is "Velto", so the two components of the class sit on different game objects.
    description.scenes[0].roots[0].components.push_back(second);
    Make(description);
    LoadAsThePlayer();

    PreloadData* preload = LoadAt<PreloadData>("globalgamemanagers.assets", 1);
    ASSERT_NE(preload, nullptr);
    std::vector<MonoScript*> scripts;
    // Entries that do not resolve, or that are no scripts, are passed over, so the count below is
    // of script assets alone.
    for (const PPtr<Object>& asset : preload->m_Assets)
        if (Object* object = asset.Get(); object != nullptr && object->IsDerivedFrom<MonoScript>())
            scripts.push_back(static_cast<MonoScript*>(object));
    ASSERT_EQ(scripts.size(), 1u) << "one script asset per class";
    const MonoScript& script = *scripts[0];
    EXPECT_EQ(script.GetScriptClassName(), "TestMover");
    EXPECT_EQ(script.GetNameSpace(), "Game");
    EXPECT_EQ(script.GetAssemblyName(), "BundleMakerScriptTests");
    EXPECT_EQ(script.GetExecutionOrder(), 0);
    EXPECT_EQ(script.GetScriptCacheClass(), TestMover::StaticClass());

    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager, nullptr);
    // Compares addresses: the manager must answer the very asset the preload list holds, not an
    // equal one.
    EXPECT_EQ(manager->FindScriptByName("Game.TestMover"), &script);
    std::vector<std::string> names;
    for (const core::string& name : manager->GetAssemblyNames())
        names.push_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"VeltoEngine.dll", "VeltoEngine.SharedInternalsModule.dll", "VeltoEngine.CoreModule.dll",
                                               kTestAssembly}));
    // One entry per assembly in the order of the names above: 0 for the facade and the test
    // assembly, 2 for the two engine modules.
    EXPECT_EQ(std::vector<int32_t>(manager->GetAssemblyTypes().begin(), manager->GetAssemblyTypes().end()),
              (std::vector<int32_t>{0, 2, 2, 0}));

    // Both script components of the scene name the one script.
    dynamic_array<Object*> behaviours;
    Object::FindAllObjectsOfType(TypeOf<MonoBehaviour>(), behaviours, true);
    ASSERT_EQ(behaviours.size(), 2u);
    for (Object* object : behaviours)
        EXPECT_EQ(static_cast<MonoBehaviour*>(object)->GetScriptInstanceID(), script.GetInstanceID());
}

TEST_F(BundleMakerScriptTest, AScriptAddsABehaviourClassThatNoScriptAssetNames)
{
    Make(SceneWithScript(MoverSetInCode()));
    LoadAsThePlayer();
    RegisterInternalCallsOnce();
    BuildModuleComponentRuleTablesForTests();
    // The script bridge's rules, and a playing world (new scripts wake),
    // undone with what the test made however it ends.
    struct PlayerScope
    {
        Seam<ScriptComponentAddRules>::ScopedOverride m_ScriptComponentAddRulesSeam;
        PlayerScope()
        {
            InstallScriptComponentAddRules();
            SetIsWorldPlaying(true);
        }
        // Looks everything up again because the test may stop before the holder or the script
        // exists. The holder goes first, so that its components are gone before the script they
        // name. Neither is persistent, so the fixture's UnloadPersistent would leave both behind.
        ~PlayerScope()
        {
            if (Object* holder = InstanceIDToObjectIfLoaded(holderID))
                DestroyObjectImmediate(holder);
            if (MonoManager* scripts = GetMonoManager())
                if (MonoScript* made = scripts->FindScriptByClass(TestAddedLater::StaticClass()))
                    DestroyObjectImmediate(made);
            SetIsWorldPlaying(false);
            // Runs before the member's own destructor, which then undoes the override as a whole.
            m_ScriptComponentAddRulesSeam.Install(ScriptComponentAddRules());
        }
        // Stays at none until the holder has been created, so an early exit finds nothing to
        // destroy.
        InstanceID holderID = kInstanceIDNone;
    } scope;
    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager, nullptr);
    // Without this the later count would prove nothing, as a script left from elsewhere could be
    // reused.
    ASSERT_EQ(manager->FindScriptByClass(TestAddedLater::StaticClass()), nullptr);
    const size_t listed = manager->GetScripts().size();
    // A game object made at run time is active, where the scene's are not
    // awakened here.
    GameObject& gameObject = *CreateGameObject("Holder", "Transform", nullptr);
    // Recorded at once, so that a failed ASSERT further down still cleans up the holder.
    scope.holderID = gameObject.GetInstanceID();
    managed::Ref<VeltoEngine::GameObject> managedObject =
        managed::As<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&gameObject).Get());
    ASSERT_TRUE(managedObject);

    std::vector<MonoBehaviour*> added;
    // The second pass is there to show that the script made by the first is used again.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const size_t before = gameObject.GetComponentCount();
        managed::Ref<TestAddedLater> late = managedObject->AddComponent<TestAddedLater>();
        ASSERT_TRUE(late);
        EXPECT_EQ(TestAddedLater::s_Awakened, i + 1);
        ASSERT_EQ(gameObject.GetComponentCount(), before + 1);
        // A new component is appended, so it sits at the index that was the count before. With
        // only the Transform on the holder, the first is at index 1 and the second at index 2.
        MonoBehaviour& native = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(before));
        // The reference given to the script and the instance held by the native component must be
        // the same managed object.
        EXPECT_EQ(native.GetInstance().Get(), late.Get());
        added.push_back(&native);
    }

    // One script asset is made for the class and named by both components.
    EXPECT_EQ(manager->GetScripts().size(), listed + 1);
    MonoScript* script = manager->FindScriptByClass(TestAddedLater::StaticClass());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetScriptClassName(), "TestAddedLater");
    EXPECT_EQ(script->GetNameSpace(), "Game");
    EXPECT_EQ(script->GetAssemblyName(), "BundleMakerScriptTests");
    EXPECT_EQ(script->GetScriptKind(), kScriptKindBehaviour);
    for (MonoBehaviour* behaviour : added)
        EXPECT_EQ(behaviour->GetScriptInstanceID(), script->GetInstanceID());

    // A copy has both components, each naming the script, with its fields
    // and awakened.
    managed::As<TestAddedLater>(added[0]->GetInstance().Get())->steps = 7;
    // The two components get different values, so that a swap or a value copied twice would show.
    managed::As<TestAddedLater>(added[1]->GetInstance().Get())->steps = 9;
    managed::Ref<VeltoEngine::GameObject> copy = VeltoEngine::Object::Instantiate<VeltoEngine::GameObject>(managedObject.Get());
    ASSERT_TRUE(copy);
    GameObject& copied = *static_cast<GameObject*>(copy->GetCachedPtr());
    const InstanceID copyID = copied.GetInstanceID();
    // Declared after the player scope and therefore destroyed before it: the copy's components
    // have to go before that scope destroys the script they name.
    struct CopyScope
    {
        ~CopyScope()
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(object);
        }
        InstanceID id;
    } copyScope{copyID};
    // Two from the AddComponent calls and two more from the copy's components.
    EXPECT_EQ(TestAddedLater::s_Awakened, 4);
    std::vector<int32_t> steps;
    for (size_t i = 0; i < copied.GetComponentCount(); ++i)
    {
        Component& component = copied.GetComponentAtIndex(i);
        // The copy also has a Transform, which is no script component.
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        EXPECT_EQ(behaviour.GetScriptInstanceID(), script->GetInstanceID());
        managed::Ref<TestAddedLater> late = managed::As<TestAddedLater>(behaviour.GetInstance().Get());
        ASSERT_TRUE(late);
        steps.push_back(late->steps);
    }
    // The copied values in component order; a copy that lost its fields would give 0 and 0.
    EXPECT_EQ(steps, (std::vector<int32_t>{7, 9}));
    // Copying must reuse the script, so the list is still only one longer than at the start.
    EXPECT_EQ(manager->GetScripts().size(), listed + 1);
}

TEST_F(BundleMakerScriptTest, MadeTwiceGivesTheSameBytes)
{
    std::vector<MadeFile> first;
    std::vector<MadeFile> second;
    std::string error;
    ASSERT_TRUE(MakeDataFolderFiles(SceneWithScript(MoverSetInCode()), "test", ArchiveMode::kNone, first, error)) << error;
    // Uses a freshly built description, so the second run shares no description object with the
    // first.
    ASSERT_TRUE(MakeDataFolderFiles(SceneWithScript(MoverSetInCode()), "test", ArchiveMode::kNone, second, error)) << error;
    ASSERT_EQ(first.size(), second.size());
    // Both end iterators are passed to std::equal, so files of different length count as different
    // and are not read past their end.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(std::equal(first[i].bytes.begin(), first[i].bytes.end(), second[i].bytes.begin(), second[i].bytes.end())) << first[i].name;
}

TEST_F(BundleMakerScriptTest, RefusedScriptComponentsNameTheProblem)
{
    // The text stops inside the components array. Each case supplies one component object, and the
    // closing text shuts the array and everything around it.
    const std::string object = R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [{"name": "Mover", "components": [)";
    const std::string end = "]}]}]}";
    const struct
    {
        const char* component;
        // Pieces that must all occur somewhere in the message; their order is not checked.
        std::vector<std::string> expected;
    } cases[] = {
        {R"({"script": "Game.TestMover", "fields": {"sped": 3}})",
         {"scripts.json: scenes[0].objects[0].components[0].fields.sped: ", "\"Game.TestMover\"",
          "its fields are \"speed\", \"label\", \"weights\", \"target\""}},
        {R"({"script": "Game.Nowhere"})",
         {"scripts.json: scenes[0].objects[0].components[0].script: ", "no assembly holds a class named \"Game.Nowhere\"",
          "\"BundleMakerScriptTests.dll\""}},
        {R"({"script": "Game.TestSettings"})",
         {"scripts.json: scenes[0].objects[0].components[0].script: ", "\"Game.TestSettings\" is a scriptable object"}},
        {R"({"script": "Game.TestMover", "class": "Transform"})",
         {"scripts.json: scenes[0].objects[0].components[0].class: ", "a script component is a \"MonoBehaviour\""}},
        {R"({"script": "Game.TestMover", "contextMenu": ["Halve Speed"]})",
         {"scripts.json: scenes[0].objects[0].components[0].contextMenu[0]: ", "no context-menu entry \"Halve Speed\"",
          "its entries are \"Double Speed\", \"Fail\""}},
        {R"({"script": "Game.TestMover", "contextMenu": ["Double Speed", "Fail"]})",
         {"scripts.json: scenes[0].objects[0].components[0].contextMenu[1]: ", "the context-menu entry \"Fail\" raised",
          "NullReferenceException"}},
    };
    // FromJson expects the parse to succeed, so these problems have to be found while the folder
    // is made. In the last case "Double Speed" runs and "Fail" raises, which is why the message
    // points at contextMenu[1].
    for (const auto& entry : cases)
    {
        const std::string error = MakeRefused(FromJson(object + entry.component + end));
        for (const std::string& part : entry.expected)
            EXPECT_NE(error.find(part), std::string::npos) << entry.component << "\n" << error;
    }
    // Not even the case that ran menu entries on an instance may have awakened it.
    EXPECT_EQ(TestMover::s_Awakened, 0);
    DataFolderDescription description;
    std::string error;
    // A context menu on an engine component is already refused by the parser, so this case cannot
    // go through FromJson.
    EXPECT_FALSE(ParseDataFolderDescriptionJson(object + R"({"class": "BoxCollider", "contextMenu": ["Reset"]})" + end, "scripts.json",
                                                description, error));
    EXPECT_NE(error.find("scenes[0].objects[0].components[0].contextMenu: only a script component has context-menu entries"),
              std::string::npos)
        << error;
}

// A component's context-menu entries run in order once its fields are set,
// and what they set is stored.
TEST_F(BundleMakerScriptTest, ContextMenuEntriesRunAfterTheFieldsAndWhatTheySetIsStored)
{
    Make(FromJson(R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [{"name": "Mover", "components": )"
                  R"([{"script": "Game.TestMover", "fields": {"speed": 3}, "contextMenu": ["Double Speed", "Double Speed"]}]}]}]})"));
    LoadAsThePlayer();
    MonoBehaviour* behaviour = LoadedScriptComponent();
    ASSERT_NE(behaviour, nullptr);
    managed::Ref<TestMover> mover = managed::As<TestMover>(behaviour->GetInstance().Get());
    ASSERT_TRUE(mover);
    // The field is set to 3 and doubled twice: 3, 6, 12. Entries run before the fields were set
    // would leave 3, and a repeated entry run only once would leave 6.
    EXPECT_EQ(mover->speed, 12);
}

TEST_F(BundleMakerScriptTest, ReferenceThatFindsNothingIsRefused)
{
    // Ends where the value of "target" begins, so each check supplies that value together with all
    // the closing brackets.
    const std::string head = R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [{"name": "Mover", "components": [{"script": "Game.TestMover", "fields": {"target": )";
    // "Mover" itself exists and only the child is missing; the message must still quote the whole
    // path.
    EXPECT_EQ(MakeRefused(FromJson(head + R"({"gameObject": "Mover/Nowhere"}}}]}]}]})")),
              "scripts.json: scenes[0].objects[0].components[0].fields.target: no game object of the scene has the path \"Mover/Nowhere\"");
    EXPECT_EQ(MakeRefused(FromJson(head + R"({"asset": "Nothing"}}}]}]}]})")),
              "scripts.json: scenes[0].objects[0].components[0].fields.target: no asset is named \"Nothing\"");
}

TEST_F(BundleMakerScriptTest, ScriptFieldValuesFromJsonReadBackIntoTheLoadedInstance)
{
    Make(FromJson(R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [{"name": "Mover", "components": )"
                  R"([{"script": "Game.TestMover", "fields": {"speed": 3, "label": "slow", "weights": [1, 2.5]}}]}]}]})"));
    LoadAsThePlayer();
    MonoBehaviour* behaviour = LoadedScriptComponent();
    ASSERT_NE(behaviour, nullptr);
    managed::Ref<TestMover> mover = managed::As<TestMover>(behaviour->GetInstance().Get());
    ASSERT_TRUE(mover);
    EXPECT_EQ(mover->speed, 3);
    ASSERT_TRUE(mover->label);
    EXPECT_EQ(std::string(ScriptingStringToString(mover->label.Get()).c_str()), "slow");
    ASSERT_TRUE(mover->weights);
    // The JSON number 1 has no fraction but must still arrive as a float element.
    EXPECT_EQ(std::vector<float>(mover->weights->begin(), mover->weights->end()), (std::vector<float>{1.0f, 2.5f}));
}
// The made mannequin, loaded as the player loads it, is a figure the posing
// kit recognises: detection from its root finds every bone by name, in the
// figure's own hierarchy. A script component on the scene's root gives the
// folder its script manager, as the app's posing components do.
TEST_F(BundleMakerScriptTest, TheLoadedMannequinIsDetectedAsABipedByThePosingKit)
{
    DataFolderDescription description = MakeMannequinSceneDescription();
    ComponentDescription mover;
    mover.script = "Game.TestMover";
    description.scenes[0].roots[0].components.push_back(mover);
    Make(description);
    LoadAsThePlayer();
    RegisterInternalCallsOnce();
    // The posing kit is not in the fixture's assembly list, so it is loaded here before its
    // classes are used.
    ASSERT_TRUE(managed::LoadAssembly(Posing::kPosingKitAssembly));

    dynamic_array<Object*> objects;
    // The figure is looked up by name among all game objects; if several had the name, the last
    // one found would be used.
    Object::FindAllObjectsOfType(TypeOf<GameObject>(), objects, true);
    GameObject* figure = nullptr;
    for (Object* object : objects)
        if (std::string(static_cast<GameObject*>(object)->GetName()) == kMannequinObjectName)
            figure = static_cast<GameObject*>(object);
    ASSERT_NE(figure, nullptr);
    managed::Ref<VeltoEngine::Transform> root = managed::Cast<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(&figure->GetTransform()).Get());
    ASSERT_TRUE(root);

    managed::Ref<Posing::BipedBoneSet> found;
    ASSERT_TRUE(Posing::BipedBoneSet::AutoDetect(found, root.Get(), Posing::BipedDetectOptions::get_Default()));
    ASSERT_TRUE(found);
    // Gives "(none)" for a missing bone or a wrapper without a native object, so a failed
    // detection shows up as a wrong name and not as a crash.
    auto nameOf = [](VeltoEngine::Transform* transform) -> std::string
    {
        Object* native = transform != nullptr ? GetCachedNativePointer(transform) : nullptr;
        return native != nullptr ? static_cast<Transform*>(native)->GetGameObject().GetName() : "(none)";
    };
    // The pointers are borrowed from the references in the detected bone set, which outlives this
    // table. Field and object names can differ: leftLowerArm has to find "LeftForearm".
    const struct
    {
        const char* field;
        VeltoEngine::Transform* found;
        const char* expected;
    } fields[] = {{"root", found->root.Get(), kMannequinObjectName},
                  {"pelvis", found->pelvis.Get(), "Pelvis"},
                  {"leftUpperLeg", found->leftUpperLeg.Get(), "LeftUpperLeg"},
                  {"leftLowerLeg", found->leftLowerLeg.Get(), "LeftLowerLeg"},
                  {"leftFoot", found->leftFoot.Get(), "LeftFoot"},
                  {"rightUpperLeg", found->rightUpperLeg.Get(), "RightUpperLeg"},
                  {"rightLowerLeg", found->rightLowerLeg.Get(), "RightLowerLeg"},
                  {"rightFoot", found->rightFoot.Get(), "RightFoot"},
                  {"leftUpperArm", found->leftUpperArm.Get(), "LeftUpperArm"},
                  {"leftLowerArm", found->leftLowerArm.Get(), "LeftForearm"},
                  {"leftHand", found->leftHand.Get(), "LeftHand"},
                  {"rightUpperArm", found->rightUpperArm.Get(), "RightUpperArm"},
                  {"rightLowerArm", found->rightLowerArm.Get(), "RightForearm"},
                  {"rightHand", found->rightHand.Get(), "RightHand"},
                  {"head", found->head.Get(), "Head"}};
    for (const auto& field : fields)
        EXPECT_EQ(nameOf(field.found), field.expected) << field.field;
    std::vector<std::string> spine;
    // A null array gives an empty list here, which the comparison below then reports.
    for (int32_t i = 0; found->spine && i < found->spine->GetLength(); ++i)
        spine.push_back(nameOf((*found->spine)[i].Get()));
    // The order is checked too, with "Spine" before "Chest".
    EXPECT_EQ(spine, (std::vector<std::string>{"Spine", "Chest"}));
    std::vector<std::string> eyes;
    for (int32_t i = 0; found->eyes && i < found->eyes->GetLength(); ++i)
        eyes.push_back(nameOf((*found->eyes)[i].Get()));
    EXPECT_EQ(eyes, (std::vector<std::string>{"LeftEye", "RightEye"}));
    // The bones detected are the loaded figure's own transforms.
    for (const auto& field : fields)
    {
        // The name check above only records a failure, so null has to be stopped here before the
        // pointer is used.
        ASSERT_NE(field.found, nullptr) << field.field;
        // The table includes the figure's own root, so this relies on IsChildOf answering true for
        // the transform itself as well as for its descendants.
        EXPECT_TRUE(static_cast<Transform*>(GetCachedNativePointer(field.found))->IsChildOf(figure->GetTransform())) << field.field;
    }
}
} // namespace
} // namespace bmscripts
