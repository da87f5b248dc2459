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
// The guided demonstration of app mode 4: drags with PartDragController11
// (the second aimed at the part on the screen), handle set B and an orbit, a
// turn with PartDragController07, frame steps, drags with
// PartDragController09 and PartDragController10, more frames, playback and
// the hand-over. Its glide keeps a trailing point at 0.8 of the progress for
// the part-drag slots, all on dragParts[partIndex].
class ScriptedSequence4 final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScriptedSequence4, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kPointers = 1;
    static constexpr bool kTrailing = true;
    static constexpr int32_t kExtraTrailKind = 6;

    ScriptedSequence4() = default;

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
    void AimAtPart(VeltoEngine::Vector2 k);
    // The scene's OrbitCameraRig.
    managed::Ref<VeltoEngine::MonoBehaviour> cameraRig;
    managed::Ref<VeltoEngine::GameObject> selectionHud;
    managed::Ref<Frames::FrameEditorB> frameEditor;
    managed::Ref<VeltoEngine::GameObject> confirmButton;
    managed::Ref<GameObjectArray> captions;
    managed::Ref<VeltoEngine::GameObject> cover;
    managed::Ref<GameObjectArray> dragParts;
    managed::Ref<managed::Array<float>> aspectRatios;
    float fadeFrom = 0.0f;
    float fadeTo = 0.0f;
    float fadeDuration = 0.0f;
    float fadeStartTime = 0.0f;
    VeltoEngine::Vector2 pointerPosition{0.0f, 0.0f};
    VeltoEngine::Vector2 pointerTarget{0.0f, 0.0f};
    float stepFraction = 0.0f;
    int32_t partIndex = 0;
    int32_t aspectIndex = 0;
};
} // namespace Screens
