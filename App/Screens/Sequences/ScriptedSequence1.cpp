/*
 * Binds one guided sequence to the shared sequence templates: the public methods pass this object
 * to functions in the sequence namespace, which work on its fields and call back into it. Those
 * callbacks are the accessors at the end, which turn the scene references into the interfaces a
 * script drives. Script() supplies the steps, so the order of the demonstration lies in the table
 * and not here.
 */
#include "App/Screens/Sequences/ScriptedSequence1.h"

#include "App/Screens/ScreensKit.h"
#include "App/Screens/Sequences/SequenceRunner.h"
#include "Host/ManagedRuntime/Describe.h"

namespace Screens
{
void ScriptedSequence1::Describe(managed::ClassBuilder<ScriptedSequence1>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ScriptedSequence1", kAppAssembly).Flags(kTypeSealed);
    d.Field("pointerPosition", &ScriptedSequence1::pointerPosition, kFieldPrivate);
    d.Field("secondPointerPosition", &ScriptedSequence1::secondPointerPosition, kFieldPrivate);
    d.Field("pointerTarget", &ScriptedSequence1::pointerTarget, kFieldPrivate);
    d.Field("secondPointerTarget", &ScriptedSequence1::secondPointerTarget, kFieldPrivate);
    d.Field("stepFraction", &ScriptedSequence1::stepFraction, kFieldPrivate);
    d.Field("secondPointer", &ScriptedSequence1::secondPointer, kFieldPublic);
    d.Field("cameraRig", &ScriptedSequence1::cameraRig, kFieldPublic);
    d.Field("dragPart10", &ScriptedSequence1::dragPart10, kFieldPublic);
    d.Field("selectionHud", &ScriptedSequence1::selectionHud, kFieldPublic);
    d.Field("frameEditor", &ScriptedSequence1::frameEditor, kFieldPublic);
    d.Field("confirmButton", &ScriptedSequence1::confirmButton, kFieldPublic);
    d.Field("buttonObject", &ScriptedSequence1::buttonObject, kFieldPublic);
    d.Field("targetButtonParent", &ScriptedSequence1::targetButtonParent, kFieldPublic);
    d.Field("captions", &ScriptedSequence1::captions, kFieldPublic);
    d.Field("cover", &ScriptedSequence1::cover, kFieldPublic);
    d.Field("aspectRatios", &ScriptedSequence1::aspectRatios, kFieldPrivate);
    d.Field("fadeFrom", &ScriptedSequence1::fadeFrom, kFieldPrivate);
    d.Field("fadeTo", &ScriptedSequence1::fadeTo, kFieldPrivate);
    d.Field("fadeDuration", &ScriptedSequence1::fadeDuration, kFieldPrivate);
    d.Field("fadeStartTime", &ScriptedSequence1::fadeStartTime, kFieldPrivate);
    d.Field("aspectIndex", &ScriptedSequence1::aspectIndex, kFieldPrivate);
    // Adds the methods that go with the shared templates, so their registration is not spelled out
    // in this class.
    sequence::DescribeMethods(d);
}
MANAGED_CLASS_DEFINE(ScriptedSequence1)

void ScriptedSequence1::Begin()
{
    sequence::Begin(*this);
}

managed::Ref<managed::IEnumerator> ScriptedSequence1::RunScript()
{
    // Script() returns a span over a constexpr table, so the steps stay valid for as long as the
    // returned enumerator runs.
    return sequence::Run(*this, Script());
}

managed::Ref<managed::IEnumerator> ScriptedSequence1::MovePointer(int32_t pointerCount, int32_t kind)
{
    return sequence::Glide(*this, pointerCount, kind);
}

managed::Ref<managed::IEnumerator> ScriptedSequence1::FadeCover(VeltoEngine::UI::Graphic* graphic)
{
    // The raw pointer is wrapped in a Ref before the call, so the fade routine is handed a managed
    // reference rather than a bare pointer.
    return sequence::Fade(*this, managed::Ref<VeltoEngine::UI::Graphic>(graphic));
}

void ScriptedSequence1::ApplyDefaults()
{
    sequence::ApplyDefaults(*this);
}

ISequenceCameraRig& ScriptedSequence1::Rig()
{
    // Asked of the installed targets at each call, so InstallEditorSequenceTargets must have run
    // before a script reaches the rig.
    return GetSequenceTargets().CameraRig(&*cameraRig);
}

ISequenceDragSlot& ScriptedSequence1::Slot(int32_t kind)
{
    static ISequenceDragSlot s_None;
    if (kind != 4)
        return s_None;
    // Kind 4 is the script's kSlot10; the two numbers must change together.
    return GetSequenceTargets().DragSlot(&*dragPart10, SlotController::Part10);
}

ISequenceSelection& ScriptedSequence1::Selection()
{
    return GetSequenceTargets().Selection(&*selectionHud);
}

ISequenceEditor& ScriptedSequence1::Editor()
{
    return GetSequenceTargets().Editor(&*frameEditor);
}

void ScriptedSequence1::DriveSlot(int32_t kind, const GlidePoints& points)
{
    // A glide of another kind moves no part. For kind 4 the first pointer's current point is
    // passed on, so the part follows the pointer along the way and not just at its end.
    if (kind == 4)
        Slot(kind).DragTo(points.current.x, points.current.y);
}
} // namespace Screens
