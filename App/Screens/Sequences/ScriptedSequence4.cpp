#include "App/Screens/Sequences/ScriptedSequence4.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/Sequences/SequenceRunner.h"
#include "Host/ManagedRuntime/Describe.h"

namespace Screens
{
void ScriptedSequence4::Describe(managed::ClassBuilder<ScriptedSequence4>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ScriptedSequence4", kAppAssembly).Flags(kTypeSealed);
    d.Field("cameraRig", &ScriptedSequence4::cameraRig, kFieldPublic);
    d.Field("selectionHud", &ScriptedSequence4::selectionHud, kFieldPublic);
    d.Field("frameEditor", &ScriptedSequence4::frameEditor, kFieldPublic);
    d.Field("confirmButton", &ScriptedSequence4::confirmButton, kFieldPublic);
    d.Field("captions", &ScriptedSequence4::captions, kFieldPublic);
    d.Field("cover", &ScriptedSequence4::cover, kFieldPublic);
    d.Field("dragParts", &ScriptedSequence4::dragParts, kFieldPublic);
    d.Field("aspectRatios", &ScriptedSequence4::aspectRatios, kFieldPrivate);
    d.Field("fadeFrom", &ScriptedSequence4::fadeFrom, kFieldPrivate);
    d.Field("fadeTo", &ScriptedSequence4::fadeTo, kFieldPrivate);
    d.Field("fadeDuration", &ScriptedSequence4::fadeDuration, kFieldPrivate);
    d.Field("fadeStartTime", &ScriptedSequence4::fadeStartTime, kFieldPrivate);
    d.Field("pointerPosition", &ScriptedSequence4::pointerPosition, kFieldPrivate);
    d.Field("pointerTarget", &ScriptedSequence4::pointerTarget, kFieldPrivate);
    d.Field("stepFraction", &ScriptedSequence4::stepFraction, kFieldPrivate);
    d.Field("partIndex", &ScriptedSequence4::partIndex, kFieldPrivate);
    d.Field("aspectIndex", &ScriptedSequence4::aspectIndex, kFieldPrivate);
    sequence::DescribeMethods(d);
}
MANAGED_CLASS_DEFINE(ScriptedSequence4)

void ScriptedSequence4::Begin()
{
    sequence::Begin(*this);
}

managed::Ref<managed::IEnumerator> ScriptedSequence4::RunScript()
{
    return sequence::Run(*this, Script());
}

managed::Ref<managed::IEnumerator> ScriptedSequence4::MovePointer(int32_t kind)
{
    return sequence::Glide(*this, 1, kind);
}

managed::Ref<managed::IEnumerator> ScriptedSequence4::FadeCover(VeltoEngine::UI::Graphic* graphic)
{
    return sequence::Fade(*this, managed::Ref<VeltoEngine::UI::Graphic>(graphic));
}

void ScriptedSequence4::ApplyDefaults()
{
    sequence::ApplyDefaults(*this);
}

ISequenceCameraRig& ScriptedSequence4::Rig()
{
    return GetSequenceTargets().CameraRig(&*cameraRig);
}

ISequenceSelection& ScriptedSequence4::Selection()
{
    return GetSequenceTargets().Selection(&*selectionHud);
}

ISequenceEditor& ScriptedSequence4::Editor()
{
    return GetSequenceTargets().Editor(&*frameEditor);
}

ISequenceDragSlot& ScriptedSequence4::Slot(int32_t kind)
{
    static ISequenceDragSlot s_None;
    static constexpr SlotController kByKind[] = {SlotController::Part11, SlotController::Part07, SlotController::Part09,
                                                 SlotController::Part10};
    if (kind < 4 || kind > 7)
        return s_None;
    managed::Ref<VeltoEngine::GameObject> holder = (*dragParts)[partIndex];
    return GetSequenceTargets().DragSlot(&*holder, kByKind[kind - 4]);
}

void ScriptedSequence4::DriveSlot(int32_t kind, const GlidePoints& points)
{
    switch (kind)
    {
    case 4:
    case 7:
        Slot(kind).DragTo(points.trail.x, points.trail.y);
        break;
    case 5:
        Slot(kind).DragBy(points.current.x - points.previous.x, points.current.y - points.previous.y);
        break;
    case 6:
        Slot(kind).DragBy(points.trail.x - points.previousTrail.x, points.trail.y - points.previousTrail.y);
        break;
    default:
        break;
    }
}

// The part dragParts[1] on the screen of the camera found by its tag.
void ScriptedSequence4::AimAtPart(VeltoEngine::Vector2 k)
{
    managed::Ref<VeltoEngine::GameObject> cameraHolder =
        VeltoEngine::GameObject::FindWithTag(managed::String::Create(kSequenceCameraTag).Get());
    managed::Ref<VeltoEngine::Camera> camera = cameraHolder->GetComponent<VeltoEngine::Camera>();
    managed::Ref<VeltoEngine::GameObject> part = (*dragParts)[1];
    const VeltoEngine::Vector3 screenPoint = camera->WorldToScreenPoint(Posing::TransformOf(part->get_transform().Get())->get_position());
    pointerTarget = AimAt(screenPoint, *sequence::PointerRect(*this), k);
}
} // namespace Screens
