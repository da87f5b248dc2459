#pragma once

#include <cstdint>
#include <span>

#include "App/Frames/FrameEditorB.h"
#include "App/Screens/Sequences/SequenceCore.h"
#include "App/Screens/Sequences/SequenceScript.h"
#include "App/Screens/Sequences/SequenceServices.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "ScriptingApi/UI/Graphic.h"

namespace Screens
{
// The guided demonstration of app mode 1, the only one that glides two
// pointers: orbit, two-finger pan, pinch zoom, selecting and dragging a part,
// the next frame, the editor's buttons and playback, then the hand-over to
// the pending mode's scene. Its script is the table kScript1.
class ScriptedSequence1 final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScriptedSequence1, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kPointers = 2;
    static constexpr bool kTrailing = false;
    static constexpr int32_t kExtraTrailKind = -1;

    ScriptedSequence1() = default;

    void Begin();
    managed::Ref<managed::IEnumerator> RunScript();
    managed::Ref<managed::IEnumerator> MovePointer(int32_t pointerCount, int32_t kind);
    managed::Ref<managed::IEnumerator> FadeCover(VeltoEngine::UI::Graphic* graphic);
    void ApplyDefaults();
    void Start() {}

    static std::span<const Step> Script();

    // What the script drives, found through the installed targets.
    ISequenceCameraRig& Rig();
    ISequenceDragSlot& Slot(int32_t kind);
    ISequenceSelection& Selection();
    ISequenceEditor& Editor();
    void DriveSlot(int32_t kind, const GlidePoints& points);

    VeltoEngine::Vector2 pointerPosition{0.0f, 0.0f};
    VeltoEngine::Vector2 secondPointerPosition{0.0f, 0.0f};
    VeltoEngine::Vector2 pointerTarget{0.0f, 0.0f};
    VeltoEngine::Vector2 secondPointerTarget{0.0f, 0.0f};
    float stepFraction = 0.0f;
    managed::Ref<VeltoEngine::GameObject> secondPointer;
    // The scene's OrbitCameraRig.
    managed::Ref<VeltoEngine::MonoBehaviour> cameraRig;
    managed::Ref<VeltoEngine::GameObject> dragPart10;
    managed::Ref<VeltoEngine::GameObject> selectionHud;
    managed::Ref<Frames::FrameEditorB> frameEditor;
    managed::Ref<VeltoEngine::GameObject> confirmButton;
    managed::Ref<VeltoEngine::GameObject> buttonObject;
    managed::Ref<VeltoEngine::GameObject> targetButtonParent;
    managed::Ref<GameObjectArray> captions;
    managed::Ref<VeltoEngine::GameObject> cover;
    managed::Ref<managed::Array<float>> aspectRatios;
    float fadeFrom = 0.0f;
    float fadeTo = 0.0f;
    float fadeDuration = 0.0f;
    float fadeStartTime = 0.0f;
    int32_t aspectIndex = 0;
};
} // namespace Screens
