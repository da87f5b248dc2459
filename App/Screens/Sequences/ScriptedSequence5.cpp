/*
 * Binds one guided sequence's fields and services to the coroutine templates in SequenceRunner.h.
 * Begin starts RunScript by name, and the runner walks the rows of Script(), calling back into
 * Rig, Selection, Editor and Slot for steps that need them. Glide steps go through MovePointer,
 * whose frames reach DriveSlot when the kind is a part drag. The script moves partIndex, which
 * decides the object that slots 5 and 6 act on.
 */
#include "App/Screens/Sequences/ScriptedSequence5.h"

#include "App/Screens/ScreensKit.h"
#include "App/Screens/Sequences/SequenceRunner.h"
#include "Host/ManagedRuntime/Describe.h"

namespace Screens
{
void ScriptedSequence5::Describe(managed::ClassBuilder<ScriptedSequence5>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ScriptedSequence5", kAppAssembly).Flags(kTypeSealed);
    d.Field("pointerPosition", &ScriptedSequence5::pointerPosition, kFieldPrivate);
    d.Field("pointerTarget", &ScriptedSequence5::pointerTarget, kFieldPrivate);
    d.Field("stepFraction", &ScriptedSequence5::stepFraction, kFieldPrivate);
    d.Field("cameraRig", &ScriptedSequence5::cameraRig, kFieldPublic);
    d.Field("dragPart10", &ScriptedSequence5::dragPart10, kFieldPublic);
    d.Field("selectionHud", &ScriptedSequence5::selectionHud, kFieldPublic);
    d.Field("frameEditor", &ScriptedSequence5::frameEditor, kFieldPublic);
    d.Field("confirmButton", &ScriptedSequence5::confirmButton, kFieldPublic);
    d.Field("captions", &ScriptedSequence5::captions, kFieldPublic);
    d.Field("cover", &ScriptedSequence5::cover, kFieldPublic);
    d.Field("dragParts", &ScriptedSequence5::dragParts, kFieldPublic);
    d.Field("aspectRatios", &ScriptedSequence5::aspectRatios, kFieldPrivate);
    d.Field("fadeFrom", &ScriptedSequence5::fadeFrom, kFieldPrivate);
    d.Field("fadeTo", &ScriptedSequence5::fadeTo, kFieldPrivate);
    d.Field("fadeDuration", &ScriptedSequence5::fadeDuration, kFieldPrivate);
    d.Field("fadeStartTime", &ScriptedSequence5::fadeStartTime, kFieldPrivate);
    d.Field("partIndex", &ScriptedSequence5::partIndex, kFieldPrivate);
    d.Field("aspectIndex", &ScriptedSequence5::aspectIndex, kFieldPrivate);
    // Begin looks the script up by kRunScriptMethod, so the RunScript name registered here has to
    // match that constant.
    sequence::DescribeMethods(d);
}
MANAGED_CLASS_DEFINE(ScriptedSequence5)

void ScriptedSequence5::Begin()
{
    sequence::Begin(*this);
}

managed::Ref<managed::IEnumerator> ScriptedSequence5::RunScript()
{
    // The span views a constexpr table, so it stays valid across the coroutine's yields.
    return sequence::Run(*this, Script());
}

managed::Ref<managed::IEnumerator> ScriptedSequence5::MovePointer(int32_t kind)
{
    return sequence::Glide(*this, 1, kind);
}

managed::Ref<managed::IEnumerator> ScriptedSequence5::FadeCover(VeltoEngine::UI::Graphic* graphic)
{
    return sequence::Fade(*this, managed::Ref<VeltoEngine::UI::Graphic>(graphic));
}

void ScriptedSequence5::ApplyDefaults()
{
    // Described to the engine as Awake. StartFade never sets fadeDuration, which Fade divides by,
    // so this must run before the first cover step.
    sequence::ApplyDefaults(*this);
}

ISequenceCameraRig& ScriptedSequence5::Rig()
{
    return GetSequenceTargets().CameraRig(&*cameraRig);
}

ISequenceSelection& ScriptedSequence5::Selection()
{
    return GetSequenceTargets().Selection(&*selectionHud);
}

ISequenceEditor& ScriptedSequence5::Editor()
{
    return GetSequenceTargets().Editor(&*frameEditor);
}

ISequenceDragSlot& ScriptedSequence5::Slot(int32_t kind)
{
    static ISequenceDragSlot s_None;
    if (kind == 4)
        return GetSequenceTargets().DragSlot(&*dragPart10, SlotController::Part10);
    if (kind != 5 && kind != 6)
        return s_None;
    // Read afresh on each call, so partIndex must not change between SlotBeginAt and SlotEnd. The
    // script sets 1 in state 10, after state 9 has ended the drag on part 0.
    managed::Ref<VeltoEngine::GameObject> holder = (*dragParts)[partIndex];
    // The numbers cross over: kind 5 takes Part06 and kind 6 takes Part05.
    return GetSequenceTargets().DragSlot(&*holder, kind == 5 ? SlotController::Part06 : SlotController::Part05);
}

void ScriptedSequence5::DriveSlot(int32_t kind, const GlidePoints& points)
{
    // At step 0.1 the first frame hands slot 4 the point at 0.1 of the way, but slots 5 and 6 the
    // one at 0.08.
    if (kind == 4)
        Slot(kind).DragTo(points.current.x, points.current.y);
    else if (kind == 5 || kind == 6)
        Slot(kind).DragTo(points.trail.x, points.trail.y);
}
} // namespace Screens
