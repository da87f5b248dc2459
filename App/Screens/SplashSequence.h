#pragma once

#include "App/Frames/FrameEditorB.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"

// The opening scene: screen A, after 1.5 s screens B and C, after 1.5 s more
// the main menu's scene; the menu-visited flag is set at the start. A fading
// form of the sequence is kept beside it (nothing starts it).
namespace Screens
{
class SplashSequence final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SplashSequence, VeltoEngine::MonoBehaviour)

public:
    SplashSequence() = default;

    void Start();
    managed::Ref<managed::IEnumerator> ShowScreens();
    managed::Ref<managed::IEnumerator> FadeScreens();

    managed::Ref<VeltoEngine::GameObject> screenA;
    managed::Ref<VeltoEngine::GameObject> screenC;
    managed::Ref<VeltoEngine::GameObject> screenB;
    float fadeDuration = 0.0f;
    float fadeStartTime = 0.0f;
    float fadeProgress = 0.0f;

private:
    void RestartFadeClock();
    // This frame's progress, and the alpha between the two values at it.
    float FadeAlpha(float from, float to);
};

// The frames of a project text in the second editor's form, as its own
// reader reads a saved project: entry 0 a start pose holding the project's
// frame count in its integer field, then one snapshot per frame. A text the
// reader refuses gives an empty list and logs the refusal as an error.
managed::Ref<Frames::SnapshotList> SampleFramesOfProject(VeltoEngine::TextAsset* project);

// Hands the scene's prepared frames to the second frame editor: the count
// from frame 0's integer field, a copy of the list (the snapshots shared),
// frame 1 current and shown. The scene holds them as a project text
// (`project`, the app's own saved-project form), read into `frames` at the
// start.
class SampleFramesLoader final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SampleFramesLoader, VeltoEngine::MonoBehaviour)

public:
    SampleFramesLoader();

    void Start();
    void Load();

    managed::Ref<Frames::SnapshotList> frames;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::TextAsset> project;
};

// As the loader, from an array of 100 snapshots, without replacing the
// editor's list; its entries are read from `project` at the start.
class SampleFramesApplier final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SampleFramesApplier, VeltoEngine::MonoBehaviour)

public:
    SampleFramesApplier();

    void Start();
    void Apply();

    managed::Ref<Frames::SnapshotArray> frames;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::TextAsset> project;
};
} // namespace Screens
