/*
 * Gathers start-up and per-frame steps for the frame editors, as free functions plus a lookup
 * object that turns a missing scene partner into a null-reference failure with a readable message.
 * No lookup is cached, so each call searches anew, and lasting effects land on scene objects and
 * the player preferences. The backdrop fit and the guided tour work through the installed editor
 * services, so replacing a service changes what they do.
 */
#include "App/Frames/EditorStartup.h"

#include "App/Frames/EditorSceneServices.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The engine's key codes the shortcuts read.
constexpr int32_t kShortcutEscapeKey = 27;
constexpr int32_t kShortcutGKey = 103;
constexpr int32_t kShortcutHKey = 104;
constexpr int32_t kShortcutZKey = 122;
constexpr int32_t kShortcutXKey = 120;
constexpr int32_t kShortcutLeftControlKey = 306;
constexpr int32_t kShortcutLeftCommandKey = 310;
constexpr int32_t kShortcutLeftShiftKey = 304;

// The code is cast to KeyCode unchecked, so the constants above have to match the engine's enum
// values. This reports the frame in which the key goes down, whereas ShortcutKeyHeld keeps
// reporting while it stays down.
bool ShortcutKeyDown(int32_t key)
{
    return VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(key));
}

bool ShortcutKeyHeld(int32_t key)
{
    return VeltoEngine::Input::GetKey(static_cast<VeltoEngine::KeyCode>(key));
}
} // namespace

void EditorSceneLookup::RaiseMissing(const std::string& what) const
{
    // The text passed in must read on from the prefix and carry no full stop, since one is added
    // here.
    managed::RaiseNullReferenceException((m_MissingPrefix + what + ".").c_str());
}

Ref<GameObject> EditorSceneLookup::FindNamed(const char* name) const
{
    Ref<GameObject> found = GameObject::Find(String::Create(name).Get());
    if (!found)
        RaiseMissing(std::string("object named ") + name);
    return found;
}

Ref<GameObject> EditorSceneLookup::FindTagged(const char* tag) const
{
    Ref<GameObject> found = GameObject::FindWithTag(String::Create(tag).Get());
    if (!found)
        RaiseMissing(std::string("object tagged ") + tag);
    return found;
}

Ref<Transform> EditorSceneLookup::FirstChild(GameObject* gameObject) const
{
    const Ref<Transform> transform = EditorTransformOf(gameObject);
    // EditorTransformOf has already raised for a null object, so its name can be read here.
    // Checking the count first gives a message that names the parent instead of asking for a child
    // that does not exist.
    if (transform->get_childCount() == 0)
        RaiseMissing(std::string("first child under ") + String::ToUTF8(gameObject->get_name().Get()).c_str());
    return transform->GetChild(0);
}

Ref<VeltoEngine::UI::Text> EditorSceneLookup::SetFrameLabelAlpha(GameObject* frameLabel, float alpha) const
{
    const Ref<VeltoEngine::UI::Text> labelText = RequireComponent<VeltoEngine::UI::Text>(frameLabel, "text on the frame label");
    VeltoEngine::Color labelColour = labelText->get_color();
    labelColour.a = alpha;
    labelText->set_color(labelColour);
    return labelText;
}

Ref<Transform> EditorTransformOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The object is missing.");
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

Ref<String> EditorPersistentPath(const char* tail)
{
    return managed::Strings::Concat(VeltoEngine::Application::get_persistentDataPath().Get(), String::Create(tail).Get());
}

int32_t ReadEditorCounterStoredAsOne(const char* key)
{
    const Ref<String> name = String::Create(key);
    // HasKey tells a stored 0 from an absent key: a stored 0 is answered as 0, while an absent key
    // is written as 1, so the next call finds it and also answers 1.
    if (VeltoEngine::PlayerPrefs::HasKey(name.Get()))
        return VeltoEngine::PlayerPrefs::GetInt(name.Get(), 0);
    VeltoEngine::PlayerPrefs::SetInt(name.Get(), 1);
    return 1;
}

Ref<VeltoEngine::Material> LoadEditorHighlightMaterial(const char* path)
{
    return managed::Cast<VeltoEngine::Material>(
        VeltoEngine::Resources::Load(String::Create(path).Get(), VeltoEngine::TypeObjectOf<VeltoEngine::Material>().Get()).Get());
}

Vector3 FitEditorBackdropOverTheScreen(VeltoEngine::Camera* camera, GameObject* backdrop, GameObject* blocker, int32_t screenWidth,
                                       int32_t screenHeight)
{
    EditorSceneGeometry& geometry = GetEditorService<EditorSceneGeometry>();
    // Doubling the corner gives the full width and height when the camera is centred on the
    // world's origin in x and y. With a corner of (8, 4.5) and bounds of (4, 3), the scale becomes
    // (4, 3, 1).
    const Vector3 corner =
        geometry.ScreenToWorldPoint(camera, Vector3(static_cast<float>(screenWidth), static_cast<float>(screenHeight), 0.0f));
    const Vector3 bounds = geometry.RendererBoundsSize(backdrop);
    // This replaces the old scale and does not multiply it, so the fit counts on the bounds above
    // being those of the backdrop at scale 1 in x and y.
    EditorTransformOf(backdrop)->set_localScale(Vector3(2.0f * corner.x / bounds.x, 2.0f * corner.y / bounds.y, 1.0f));
    // Read again because the new scale changes the bounds. If they are now (16, 9) in x and y, the
    // box becomes (32, 0.2, 18), with the backdrop's height going into the box's z.
    const Vector3 covered = geometry.RendererBoundsSize(backdrop);
    GetEditorService<EditorColliders>().SetBoxSize(blocker, Vector3(2.0f * covered.x, 0.2f, 2.0f * covered.y));
    return corner;
}

// Answers one shortcut per call. With G and X pressed in the same frame the result is kShowGuide,
// and the X press is not kept for a later call.
EditorShortcut ReadEditorShortcut(bool blocked, const char* playButtonName)
{
    // Tested before the block, so the quit question stays reachable while other keys are blocked.
    // As a held test, it answers on each call for as long as Escape is down.
    if (ShortcutKeyHeld(kShortcutEscapeKey))
        return EditorShortcut::kQuitQuestion;
    if (blocked)
        return EditorShortcut::kNone;
    if (VeltoEngine::Input::GetButtonDown(String::Create(playButtonName).Get()))
        return EditorShortcut::kPlayback;
    if (ShortcutKeyDown(kShortcutGKey))
        return EditorShortcut::kShowGuide;
    if (ShortcutKeyDown(kShortcutHKey))
        return EditorShortcut::kHideGuide;
    // Has to come before the plain Z test, which would also match and turn Control with Z into a
    // step back.
    if (ShortcutKeyDown(kShortcutZKey) &&
        (ShortcutKeyHeld(kShortcutLeftControlKey) || ShortcutKeyHeld(kShortcutLeftCommandKey) || ShortcutKeyHeld(kShortcutLeftShiftKey)))
        return EditorShortcut::kUndo;
    if (ShortcutKeyDown(kShortcutZKey))
        return EditorShortcut::kPreviousFrame;
    if (ShortcutKeyDown(kShortcutXKey))
        return EditorShortcut::kNextFrame;
    return EditorShortcut::kNone;
}

void BeginPendingEditorTour(const EditorSceneLookup& scene, GameObject* overlay, const char* overlayImageWhat, GameObject* companion,
                            const char* companionWhat, GameObject* host, int32_t appMode, int32_t lastGuidedMode)
{
    // Also raises when the overlay is null, so the overlay needs no check further down. The alpha
    // is cleared before the overlay is activated, so it does not appear opaque first.
    const Ref<VeltoEngine::UI::Image> image = scene.RequireComponent<VeltoEngine::UI::Image>(overlay, overlayImageWhat);
    VeltoEngine::Color clear = image->get_color();
    clear.a = 0.0f;
    image->set_color(clear);
    overlay->SetActive(true);
    if (companion == nullptr)
        scene.RaiseMissing(companionWhat);
    companion->SetActive(true);
    // The app mode doubles as the sequence number. With lastGuidedMode 5, modes 1 to 5 begin a
    // sequence, while 0 and 6 begin none.
    if (appMode >= 1 && appMode <= lastGuidedMode)
        GetEditorService<EditorGuidedSequences>().Begin(host, appMode);
}
} // namespace Frames
