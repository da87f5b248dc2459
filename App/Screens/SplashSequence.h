#pragma once

#include "App/Frames/FrameEditorB.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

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

// Hands the scene's prepared frames to the second frame editor: the count
// from frame 0's integer field, a copy of the list (the snapshots shared),
// frame 1 current and shown.
class SampleFramesLoader final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SampleFramesLoader, VeltoEngine::MonoBehaviour)

public:
    SampleFramesLoader();

    void Start();
    void Load();

    managed::Ref<Frames::SnapshotList> frames;
    managed::Ref<VeltoEngine::GameObject> editorObject;
};

// As the loader, from an array of 100 snapshots, without replacing the
// editor's list.
class SampleFramesApplier final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SampleFramesApplier, VeltoEngine::MonoBehaviour)

public:
    SampleFramesApplier();

    void Apply();

    managed::Ref<Frames::SnapshotArray> frames;
    managed::Ref<VeltoEngine::GameObject> editorObject;
};
} // namespace Screens
