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
// The guided demonstration of app mode 3: a drag with slot 4, three parts
// turned with PartDragController08, the next frame, two drags with
// PartDragController11, two more frames with the IK component switched back
// on, playback and the hand-over. Slots 5 and 6 take their controller from
// an array by partIndex, looked up on every frame.
class ScriptedSequence3 final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScriptedSequence3, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kPointers = 1;
    static constexpr bool kTrailing = false;
    static constexpr int32_t kExtraTrailKind = -1;

    ScriptedSequence3() = default;

    void Begin();
    managed::Ref<managed::IEnumerator> RunScript();
    managed::Ref<managed::IEnumerator> MovePointer(int32_t kind);
    managed::Ref<managed::IEnumerator> FadeCover(VeltoEngine::UI::Graphic* graphic);
    void ApplyDefaults();
    void Start() {}

    static std::span<const Step> Script();

    ISequenceCameraRig& Rig();
    ISequenceDragSlot& Slot(int32_t kind);
    ISequenceSelection& Selection();
    ISequenceEditor& Editor();
    void DriveSlot(int32_t kind, const GlidePoints& points);

    VeltoEngine::Vector2 pointerPosition{0.0f, 0.0f};
    VeltoEngine::Vector2 pointerTarget{0.0f, 0.0f};
    float stepFraction = 0.0f;
    // The scene's OrbitCameraRig.
    managed::Ref<VeltoEngine::MonoBehaviour> cameraRig;
    managed::Ref<VeltoEngine::GameObject> dragPart10;
    managed::Ref<VeltoEngine::GameObject> selectionHud;
    managed::Ref<Frames::FrameEditorB> frameEditor;
    managed::Ref<GameObjectArray> dragParts08;
    managed::Ref<GameObjectArray> dragParts11;
    managed::Ref<VeltoEngine::GameObject> confirmButton;
    managed::Ref<GameObjectArray> captions;
    managed::Ref<VeltoEngine::GameObject> cover;
    managed::Ref<managed::Array<float>> aspectRatios;
    float fadeFrom = 0.0f;
    float fadeTo = 0.0f;
    float fadeDuration = 0.0f;
    float fadeStartTime = 0.0f;
    int32_t partIndex = 0;
    int32_t aspectIndex = 0;
};
} // namespace Screens
