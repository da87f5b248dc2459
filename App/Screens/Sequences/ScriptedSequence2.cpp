#include "App/Screens/Sequences/ScriptedSequence2.h"

#include "App/Screens/ScreensKit.h"
#include "App/Screens/Sequences/SequenceRunner.h"
#include "Host/ManagedRuntime/Describe.h"

namespace Screens
{
void ScriptedSequence2::Describe(managed::ClassBuilder<ScriptedSequence2>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ScriptedSequence2", kAppAssembly).Flags(kTypeSealed);
    d.Field("pointerPosition", &ScriptedSequence2::pointerPosition, kFieldPrivate);
    d.Field("pointerTarget", &ScriptedSequence2::pointerTarget, kFieldPrivate);
    d.Field("stepFraction", &ScriptedSequence2::stepFraction, kFieldPrivate);
    d.Field("cameraRig", &ScriptedSequence2::cameraRig, kFieldPublic);
    d.Field("dragPart10", &ScriptedSequence2::dragPart10, kFieldPublic);
    d.Field("selectionHud", &ScriptedSequence2::selectionHud, kFieldPublic);
    d.Field("frameEditor", &ScriptedSequence2::frameEditor, kFieldPublic);
    d.Field("confirmButton", &ScriptedSequence2::confirmButton, kFieldPublic);
    d.Field("captions", &ScriptedSequence2::captions, kFieldPublic);
    d.Field("cover", &ScriptedSequence2::cover, kFieldPublic);
    d.Field("dragPart11", &ScriptedSequence2::dragPart11, kFieldPublic);
    d.Field("dragPart01", &ScriptedSequence2::dragPart01, kFieldPublic);
    d.Field("aspectRatios", &ScriptedSequence2::aspectRatios, kFieldPrivate);
    d.Field("fadeFrom", &ScriptedSequence2::fadeFrom, kFieldPrivate);
    d.Field("fadeTo", &ScriptedSequence2::fadeTo, kFieldPrivate);
    d.Field("fadeDuration", &ScriptedSequence2::fadeDuration, kFieldPrivate);
    d.Field("fadeStartTime", &ScriptedSequence2::fadeStartTime, kFieldPrivate);
    d.Field("aspectIndex", &ScriptedSequence2::aspectIndex, kFieldPrivate);
    sequence::DescribeMethods(d);
}
MANAGED_CLASS_DEFINE(ScriptedSequence2)

void ScriptedSequence2::Begin()
{
    sequence::Begin(*this);
}

managed::Ref<managed::IEnumerator> ScriptedSequence2::RunScript()
{
    return sequence::Run(*this, Script());
}

managed::Ref<managed::IEnumerator> ScriptedSequence2::MovePointer(int32_t kind)
{
    return sequence::Glide(*this, 1, kind);
}

managed::Ref<managed::IEnumerator> ScriptedSequence2::FadeCover(VeltoEngine::UI::Graphic* graphic)
{
    return sequence::Fade(*this, managed::Ref<VeltoEngine::UI::Graphic>(graphic));
}

void ScriptedSequence2::ApplyDefaults()
{
    sequence::ApplyDefaults(*this);
}

ISequenceCameraRig& ScriptedSequence2::Rig()
{
    return GetSequenceTargets().CameraRig(&*cameraRig);
}

ISequenceDragSlot& ScriptedSequence2::Slot(int32_t kind)
{
    static ISequenceDragSlot s_None;
    switch (kind)
    {
    case 4:
        return GetSequenceTargets().DragSlot(&*dragPart10, SlotController::Part10);
    case 5:
        return GetSequenceTargets().DragSlot(&*dragPart11, SlotController::Part11);
    case 6:
        return GetSequenceTargets().DragSlot(&*dragPart01, SlotController::Part01);
    default:
        return s_None;
    }
}

ISequenceSelection& ScriptedSequence2::Selection()
{
    return GetSequenceTargets().Selection(&*selectionHud);
}

ISequenceEditor& ScriptedSequence2::Editor()
{
    return GetSequenceTargets().Editor(&*frameEditor);
}

void ScriptedSequence2::DriveSlot(int32_t kind, const GlidePoints& points)
{
    if (kind >= 4 && kind <= 6)
        Slot(kind).DragTo(points.current.x, points.current.y);
}
} // namespace Screens
