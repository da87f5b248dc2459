#pragma once

#include <cstdint>
#include <string>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace VeltoEngine
{
class Camera;
class Material;
namespace UI
{
class Text;
}
} // namespace VeltoEngine

// What the two frame editors' start-up and per-frame update do alike: their
// scene look-ups, which raise a null reference naming the missing partner;
// the counter stored as 1 when absent; the highlight material; the frame
// label's alpha; the backdrop fitted over the screen with the blocker's
// collider over it; the keyboard shortcuts, first match wins; and, after a
// mode switch, the transparent overlay and the app mode's guided sequence.
namespace Frames
{
// The look-ups of one editor's scene; a missing partner raises
// "<prefix><what>." as a null reference.
class EditorSceneLookup
{
public:
    explicit constexpr EditorSceneLookup(const char* missingPrefix) : m_MissingPrefix(missingPrefix) {}

    [[noreturn]] void RaiseMissing(const std::string& what) const;
    managed::Ref<VeltoEngine::GameObject> FindNamed(const char* name) const;
    managed::Ref<VeltoEngine::GameObject> FindTagged(const char* tag) const;
    // The first child of the object's transform.
    managed::Ref<VeltoEngine::Transform> FirstChild(VeltoEngine::GameObject* gameObject) const;
    template <class T> managed::Ref<T> RequireComponent(VeltoEngine::GameObject* gameObject, const char* what) const
    {
        managed::Ref<T> component = gameObject != nullptr ? gameObject->GetComponent<T>() : managed::Ref<T>();
        if (!component)
            RaiseMissing(what);
        return component;
    }
    // The frame-number label's text with its colour's alpha set (the rest of
    // the colour kept).
    managed::Ref<VeltoEngine::UI::Text> SetFrameLabelAlpha(VeltoEngine::GameObject* frameLabel, float alpha) const;

private:
    const char* m_MissingPrefix;
};

// The object's transform; a null object raises "The object is missing.".
managed::Ref<VeltoEngine::Transform> EditorTransformOf(VeltoEngine::GameObject* gameObject);

// The persistent data folder's path with the tail appended.
managed::Ref<managed::String> EditorPersistentPath(const char* tail);

// The integer under the preference key, or 1, stored there, when the key is
// absent.
int32_t ReadEditorCounterStoredAsOne(const char* key);

// The material resource at the path; anything else is an invalid cast.
managed::Ref<VeltoEngine::Material> LoadEditorHighlightMaterial(const char* path);

// Scales the backdrop so that it covers the screen (2 * the screen's far
// corner in world space / its renderer's bounds, per axis, z 1), then sizes
// the blocker's box collider to (2 * the backdrop's width, 0.2, 2 * its
// height). Answers the far corner.
VeltoEngine::Vector3 FitEditorBackdropOverTheScreen(VeltoEngine::Camera* camera, VeltoEngine::GameObject* backdrop,
                                                    VeltoEngine::GameObject* blocker, int32_t screenWidth, int32_t screenHeight);

// The editors' keyboard shortcuts, first match wins: Escape held opens the
// quit question; every other waits while the editor blocks keys: the play
// button, G and H show and hide the guide, Z with Control, Command or Shift
// undoes, Z alone and X step back and forward.
enum class EditorShortcut
{
    kNone,
    kQuitQuestion,
    kPlayback,
    kShowGuide,
    kHideGuide,
    kUndo,
    kPreviousFrame,
    kNextFrame
};
EditorShortcut ReadEditorShortcut(bool blocked, const char* playButtonName);

// After a mode switch that asked for the guided tour: the overlay's image
// made transparent (its colour kept) and shown, the companion shown, and for
// app modes 1 to the last guided mode the mode's guided sequence begun on the
// host.
void BeginPendingEditorTour(const EditorSceneLookup& scene, VeltoEngine::GameObject* overlay, const char* overlayImageWhat,
                            VeltoEngine::GameObject* companion, const char* companionWhat, VeltoEngine::GameObject* host, int32_t appMode,
                            int32_t lastGuidedMode);
} // namespace Frames
