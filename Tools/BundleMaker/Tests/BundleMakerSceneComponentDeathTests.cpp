/*
 * Checks that scene components written by the data maker come back unchanged in the player and
 * that stored button listeners work. SceneWithComponents builds the description, one process
 * writes it to a temporary folder, and a second process starts the player on that folder and
 * inspects the loaded objects by name. Both processes register the same script assembly before
 * anything else, since the folder refers to its script by name. The values expected in the second
 * half repeat those in the description, so a change to one needs the same change to the other.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/String.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/CanvasScaler.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Text.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/SceneComponents.h"

// The scene pieces of SceneComponents.h made by the data maker in one
// process and read by the player's start-up in another: colliders with their
// sizes, a canvas with its scaler over rect transforms, graphics, a text, a
// text mesh, the event system, and a button whose stored listeners call a
// script of the scene when it is clicked.
namespace bmscenecomponents
{
// Shared by the class description and the registration below, which must name the same assembly
// for the script to be found.
constexpr const char* kTestAssembly = "BundleMakerSceneComponentTests.dll";

// The buttons' target: counts plain calls, adds int arguments and keeps the
// last string argument.
class ClickTarget : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ClickTarget, VeltoEngine::MonoBehaviour)
public:
    void Count() { ++s_Counted; }
    void Add(int32_t amount) { s_Added += amount; }
    // A null argument is kept as "(null)", so it can be told apart from an empty string and from a
    // call that never came.
    void Say(managed::String* text) { s_Said = text != nullptr ? managed::String::ToUTF8(text).c_str() : "(null)"; }

    // Static, so the test can read the results without finding the script's instance. They add up
    // over the whole process and are never reset.
    static inline int s_Counted = 0;
    static inline int s_Added = 0;
    static inline std::string s_Said;
};

// The namespace, class and method names given here are the ones the scene's script entry and the
// button's listeners use as strings. Renaming one means changing those strings too.
void ClickTarget::Describe(managed::ClassBuilder<ClickTarget>& d)
{
    d.Name("Game", "ClickTarget", kTestAssembly);
    d.Method<&ClickTarget::Count>("Count");
    d.Method<&ClickTarget::Add>("Add").Params({"amount"});
    d.Method<&ClickTarget::Say>("Say").Params({"text"});
}
MANAGED_CLASS_DEFINE(ClickTarget)

namespace
{
void RegisterClickTargetAssembly(managed::Image& image)
{
    image.Register<ClickTarget>();
}

// The engine's assemblies and the test's, in both processes, so that the
// made script manager names what the player loads.
void InstallTestAssemblies()
{
    // Both lists are static so that they outlive this function, because the registration receives
    // only a pointer and a count.
    static const managed::AssemblyRegistration own[] = {{kTestAssembly, &RegisterClickTargetAssembly}};
    static const std::vector<managed::AssemblyRegistration> assemblies = VeltoEngine::EngineAssembliesWith(own);
    SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
}

GameObjectDescription Placed(const char* name, const Vector3f& position, std::vector<ComponentDescription> components)
{
    GameObjectDescription object;
    object.name = name;
    object.localPosition = position;
    object.components = std::move(components);
    return object;
}

// A collider and the name of the game object that carries it, by which the player's half of the
// test finds it again.
struct ColliderCase
{
    const char* name;
    ComponentDescription collider;
};

const std::vector<ColliderCase>& ColliderCases()
{
    // The boxes differ in their trigger flag: "Trigger" passes true, while "Box" leaves the
    // argument out and is expected to load as an ordinary collider.
    static const std::vector<ColliderCase> cases = {
        {"Box", MakeBoxColliderDescription(Vector3f(0.3f, 1.5f, 2.0f), Vector3f(0.0f, 0.75f, -0.25f))},
        {"Trigger", MakeBoxColliderDescription(Vector3f(1.0f, 1.0f, 1.0f), Vector3f::zero, true)},
        {"Sphere", MakeSphereColliderDescription(0.35f, Vector3f(0.1f, 0.0f, 0.0f))},
        {"Capsule", MakeCapsuleColliderDescription(0.12f, 0.9f, 0, Vector3f(0.45f, 0.0f, 0.0f))},
    };
    return cases;
}

// The cube folder with the colliders, a text mesh, a target script, an event
// system and an overlay canvas holding a panel with a button (an image with
// three listeners on the target) and a label.
DataFolderDescription SceneWithComponents()
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    std::vector<GameObjectDescription>& roots = description.scenes[0].roots;
    // All colliders sit at the origin and overlap. That does not matter here, because the test
    // loads the scene but runs no frames.
    for (const ColliderCase& entry : ColliderCases())
        roots.push_back(Placed(entry.name, Vector3f::zero, {entry.collider}));

    GameObjectDescription sign = Placed("Sign", Vector3f(0.0f, 2.0f, 0.0f), {});
    // The helper takes the whole object rather than returning one component, as the text also
    // needs a renderer: the player's half expects a MeshRenderer beside the TextMesh.
    AddTextMesh(sign, TextMeshSettings{"Frame 1", 0.05f, 32, 4, 1, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f)});
    roots.push_back(sign);

    ComponentDescription target;
    target.script = "Game.ClickTarget";
    // The listeners below refer to this object by its name, "Target".
    roots.push_back(Placed("Target", Vector3f::zero, {target}));
    roots.push_back(MakeEventSystemObjectDescription("EventSystem"));

    CanvasSettings settings;
    settings.sortingOrder = 3;
    settings.referenceResolution = Vector2f(900.0f, 600.0f);
    settings.matchWidthOrHeight = 1.0f;
    GameObjectDescription canvas = MakeCanvasObjectDescription("Canvas", settings);
    // A strip along the bottom, full width, 80 units high.
    GameObjectDescription panel = MakeUIObjectDescription(
        "Panel", {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(0.0f, 40.0f), Vector2f(0.0f, 80.0f), Vector2f(0.5f, 0.5f)});
    AddImage(panel, ColorRGBAf(0.1f, 0.1f, 0.1f, 0.5f), {}, false);
    // The values are anchor minimum, anchor maximum, position, size and pivot. Anchored to the
    // middle of the panel's right edge, with its centre 60 units to the left and a width of 100,
    // the button spans 110 to 10 units from that edge. Its height of 60 leaves 10 units above and
    // below in the 80 unit strip.
    GameObjectDescription next = MakeUIObjectDescription(
        "Next", {Vector2f(1.0f, 0.5f), Vector2f(1.0f, 0.5f), Vector2f(-60.0f, 0.0f), Vector2f(100.0f, 60.0f), Vector2f(0.5f, 0.5f)});
    AddImage(next, ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f));
    // No argument kind is given, so this one calls a method without parameters.
    PersistentListenerDescription count{"Target", "Game.ClickTarget", "Count"};
    // The class is named without its namespace here and with it in the other two, so both
    // spellings have to resolve to the same script.
    PersistentListenerDescription add{"Target", "ClickTarget", "Add", PersistentListenerDescription::Argument::kInt, 7};
    PersistentListenerDescription say{"Target", "Game.ClickTarget", "Say", PersistentListenerDescription::Argument::kString};
    // The quotation marks check that the string is stored and read back without being cut or
    // escaped twice.
    say.stringValue = "next \"frame\"";
    AddButton(next, {count, add, say}, "Velto/Canvas/Panel/Next");
    // Anchors from corner to corner with no extra size make the label fill the button.
    GameObjectDescription label = MakeUIObjectDescription(
        "Label", {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.5f)});
    AddText(label, TextSettings{"Next", 20, 4, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)});
    // push_back copies the description, so the tree is joined from the innermost object outwards.
    // A child added to "next" after this point would not reach the panel's copy.
    next.children.push_back(label);
    panel.children.push_back(next);
    canvas.children.push_back(panel);
    // The canvas goes below the first root object instead of becoming a root itself.
    roots.front().children.push_back(canvas);
    return description;
}

// Searches all loaded game objects and returns the first with this name, or null. The order is not
// fixed here, so names looked up this way should be unique in the scene.
GameObject* FindGameObject(const char* name)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<GameObject>(), gameObjects);
    for (Object* object : gameObjects)
        if (std::string(object->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

// The managed instance of the object's script component of class T.
template <class T> managed::Ref<T> ScriptOf(GameObject& object)
{
    for (size_t i = 0; i < object.GetComponentCount(); ++i)
    {
        Component& component = object.GetComponentAtIndex(i);
        // Native components such as Canvas have no managed instance, so they are passed over
        // before the cast.
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        // The cast gives an empty reference for a script of another class, and the search goes on.
        // With several scripts of class T the first one wins.
        if (managed::Ref<T> instance = managed::As<T>(static_cast<MonoBehaviour&>(component).GetInstance().Get()))
            return instance;
    }
    return nullptr;
}

// Gives each test a new folder of its own, which outlives the two child processes: the first fills
// it and the second reads it.
class BundleMakerSceneComponentDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place
        // with the name it chose.
        char pattern[] = "/tmp/velto-scene-components-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
};

TEST_F(BundleMakerSceneComponentDeathTest, MadePiecesLoadInThePlayerAndAClickedButtonCallsItsStoredListeners)
{
    const std::string folder = m_Root + "/Data";
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            InstallTestAssemblies();
            InitializeBundleMaker();
            std::string error;
            // The maker's error text is printed when the result is anything but kMade, which is
            // the only account of a failure inside the child process.
            EXPECT_EQ(MakeDataFolder(SceneWithComponents(), "components", folder, ArchiveMode::kNone, false, error),
                      MakeFolderResult::kMade)
                << error;
        });
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            InstallTestAssemblies();
            PlayerRuntimeSetup();
            // The scripting runtime starts before the engine, and the first scene loads only after
            // both engine steps have succeeded. Each step relies on the one before, so a failure
            // ends the scenario.
            ASSERT_TRUE(StartScriptingRuntime((folder + "/Managed").c_str(), folder.c_str(), 0, nullptr));
            ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str()));
            ASSERT_TRUE(PlayerInitEngineGraphics());
            // A null result means that the scene loaded without an error.
            EXPECT_EQ(PlayerLoadFirstSceneGuarded(false), nullptr);

            // Colliders, each with its size and centre.
            GameObject* box = FindGameObject("Box");
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->QueryComponent<BoxCollider>(), nullptr);
            // Exact comparison works because the floats are stored and read back without any
            // arithmetic on them.
            EXPECT_EQ(box->QueryComponent<BoxCollider>()->GetSize(), Vector3f(0.3f, 1.5f, 2.0f));
            EXPECT_EQ(box->QueryComponent<BoxCollider>()->GetCenter(), Vector3f(0.0f, 0.75f, -0.25f));
            EXPECT_FALSE(box->QueryComponent<BoxCollider>()->GetIsTrigger());
            ASSERT_NE(FindGameObject("Trigger"), nullptr);
            ASSERT_NE(FindGameObject("Trigger")->QueryComponent<BoxCollider>(), nullptr);
            EXPECT_TRUE(FindGameObject("Trigger")->QueryComponent<BoxCollider>()->GetIsTrigger());
            ASSERT_NE(FindGameObject("Sphere"), nullptr);
            SphereCollider* sphere = FindGameObject("Sphere")->QueryComponent<SphereCollider>();
            ASSERT_NE(sphere, nullptr);
            EXPECT_EQ(sphere->GetRadius(), 0.35f);
            EXPECT_EQ(sphere->GetCenter(), Vector3f(0.1f, 0.0f, 0.0f));
            ASSERT_NE(FindGameObject("Capsule"), nullptr);
            CapsuleCollider* capsule = FindGameObject("Capsule")->QueryComponent<CapsuleCollider>();
            ASSERT_NE(capsule, nullptr);
            EXPECT_EQ(capsule->GetRadius(), 0.12f);
            EXPECT_EQ(capsule->GetHeight(), 0.9f);
            EXPECT_EQ(capsule->GetDirection(), 0);
            EXPECT_EQ(capsule->GetCenter(), Vector3f(0.45f, 0.0f, 0.0f));

            // The text mesh with its font, drawn with the font's material.
            GameObject* sign = FindGameObject("Sign");
            ASSERT_NE(sign, nullptr);
            TextMesh* text = sign->QueryComponent<TextMesh>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text->GetText().c_str()), "Frame 1");
            EXPECT_EQ(text->m_FontSize, 32);
            // The colour given as floats is held in bytes: 1.0 becomes 255 and 0.0 becomes 0. The
            // green of 0.5 would fall at 127.5, between two bytes, and is not compared.
            EXPECT_EQ(text->m_Color.r, 255);
            EXPECT_EQ(text->m_Color.b, 0);
            ASSERT_NE(text->m_Font.Get(), nullptr);
            ASSERT_NE(sign->QueryComponent<MeshRenderer>(), nullptr);
            // The renderer refers to its material by instance id, so the ids are compared, not
            // pointers. A different material would draw the letters without the font's texture.
            EXPECT_EQ(sign->QueryComponent<MeshRenderer>()->GetMaterial(0), text->m_Font->m_DefaultMaterial.GetInstanceID());

            // The canvas, its scaler and the rect transform layout below it.
            GameObject* canvasObject = FindGameObject("Canvas");
            ASSERT_NE(canvasObject, nullptr);
            Canvas* canvas = canvasObject->QueryComponent<Canvas>();
            ASSERT_NE(canvas, nullptr);
            EXPECT_EQ(canvas->GetRenderMode(), Canvas::kScreenSpaceOverlay);
            EXPECT_EQ(canvas->GetSortingOrder(), 3);
            managed::Ref<VeltoEngine::UI::CanvasScaler> scaler = ScriptOf<VeltoEngine::UI::CanvasScaler>(*canvasObject);
            ASSERT_TRUE(scaler);
            EXPECT_EQ(scaler->get_uiScaleMode(), VeltoEngine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
            EXPECT_EQ(scaler->get_matchWidthOrHeight(), 1.0f);
            GameObject* next = FindGameObject("Next");
            ASSERT_NE(next, nullptr);
            // An object below a canvas has a RectTransform in the place of its plain Transform;
            // the cast gives null if the maker wrote the plain kind.
            RectTransform* nextRect = dynamic_cast<RectTransform*>(&next->GetTransform());
            ASSERT_NE(nextRect, nullptr);
            EXPECT_EQ(nextRect->GetAnchorMin(), Vector2f(1.0f, 0.5f));
            EXPECT_EQ(nextRect->GetSizeDelta(), Vector2f(100.0f, 60.0f));
            EXPECT_EQ(nextRect->GetAnchoredPosition(), Vector2f(-60.0f, 0.0f));
            // Compares addresses, so the parent has to be the loaded panel itself and not merely
            // an object of the same name.
            EXPECT_EQ(&nextRect->GetParent()->GetGameObject(), FindGameObject("Panel"));
            GameObject* label = FindGameObject("Label");
            ASSERT_NE(label, nullptr);
            managed::Ref<VeltoEngine::UI::Text> caption = ScriptOf<VeltoEngine::UI::Text>(*label);
            ASSERT_TRUE(caption);
            EXPECT_EQ(std::string(managed::String::ToUTF8(caption->get_text().Get()).c_str()), "Next");
            EXPECT_TRUE(caption->get_font());

            // The button's stored listeners, bound on its first click.
            managed::Ref<VeltoEngine::UI::Button> button = ScriptOf<VeltoEngine::UI::Button>(*next);
            ASSERT_TRUE(button);
            // Both sides must be the same managed instance: the button tints the image on its own
            // object, and that reference has to survive being stored.
            EXPECT_EQ(button->get_targetGraphic().Get(), ScriptOf<VeltoEngine::UI::Image>(*next).Get());
            ASSERT_TRUE(button->get_onClick());
            // Each link in this chain is checked before it is followed, since a null in the middle
            // would crash the scenario instead of reporting a failure.
            ASSERT_NE(button->get_onClick()->GetStoredListeners(), nullptr);
            ASSERT_NE(button->get_onClick()->GetStoredListeners()->GetListenerRecords(), nullptr);
            EXPECT_EQ(button->get_onClick()->GetStoredListeners()->GetListenerRecords()->GetCount(), 3);
            // The event is raised directly, without a pointer or the event system. The second call
            // shows that listeners bound by the first are neither lost nor bound again.
            button->get_onClick()->Invoke();
            button->get_onClick()->Invoke();
            // Two clicks give two plain calls and 7 + 7 = 14. Listeners bound twice would give
            // higher numbers.
            EXPECT_EQ(ClickTarget::s_Counted, 2);
            EXPECT_EQ(ClickTarget::s_Added, 14);
            EXPECT_EQ(ClickTarget::s_Said, "next \"frame\"");

            ASSERT_NE(FindGameObject("EventSystem"), nullptr);
            EXPECT_EQ(FindGameObject("EventSystem")->GetComponentCount(), 3u);

            // Shutting down runs in the reverse order of starting: the engine is cleaned up first,
            // while the runtime set up before it still exists.
            EXPECT_TRUE(PlayerCleanup(true));
            PlayerRuntimeTeardown();
        });
}
} // namespace
} // namespace bmscenecomponents
