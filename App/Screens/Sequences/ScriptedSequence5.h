#pragma once

#include <cstdint>
#include <span>

#include "App/Frames/FrameEditorA.h"
#include "App/Screens/Sequences/SequenceCore.h"
#include "App/Screens/Sequences/SequenceScript.h"
#include "App/Screens/Sequences/SequenceServices.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "ScriptingApi/UI/Graphic.h"

namespace Screens
{
// The guided demonstration of app mode 5, on the first frame editor: the
// camera set up behind the cover, drags with PartDragController06 and an
// orbit, frame steps behind the cover, a drag with PartDragController05, a
// frame back, playback and the hand-over. Slots 5 and 6 hand the trailing
// point at 0.8 of the progress; slot 4 the pointer's own.
class ScriptedSequence5 final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScriptedSequence5, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kPointers = 1;
    static constexpr bool kTrailing = true;
    static constexpr int32_t kExtraTrailKind = -1;

    ScriptedSequence5() = default;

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
    managed::Ref<Frames::FrameEditorA> frameEditor;
    managed::Ref<VeltoEngine::GameObject> confirmButton;
    managed::Ref<GameObjectArray> captions;
    managed::Ref<VeltoEngine::GameObject> cover;
    managed::Ref<GameObjectArray> dragParts;
    managed::Ref<managed::Array<float>> aspectRatios;
    float fadeFrom = 0.0f;
    float fadeTo = 0.0f;
    float fadeDuration = 0.0f;
    float fadeStartTime = 0.0f;
    int32_t partIndex = 0;
    int32_t aspectIndex = 0;
};
} // namespace Screens
