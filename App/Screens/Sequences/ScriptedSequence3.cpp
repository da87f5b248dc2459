#include "App/Screens/Sequences/ScriptedSequence3.h"

#include "App/Screens/ScreensKit.h"
#include "App/Screens/Sequences/SequenceRunner.h"
#include "Host/ManagedRuntime/Describe.h"

namespace Screens
{
void ScriptedSequence3::Describe(managed::ClassBuilder<ScriptedSequence3>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ScriptedSequence3", kAppAssembly).Flags(kTypeSealed);
    d.Field("pointerPosition", &ScriptedSequence3::pointerPosition, kFieldPrivate);
    d.Field("pointerTarget", &ScriptedSequence3::pointerTarget, kFieldPrivate);
    d.Field("stepFraction", &ScriptedSequence3::stepFraction, kFieldPrivate);
    d.Field("cameraRig", &ScriptedSequence3::cameraRig, kFieldPublic);
    d.Field("dragPart10", &ScriptedSequence3::dragPart10, kFieldPublic);
    d.Field("selectionHud", &ScriptedSequence3::selectionHud, kFieldPublic);
    d.Field("frameEditor", &ScriptedSequence3::frameEditor, kFieldPublic);
    d.Field("dragParts08", &ScriptedSequence3::dragParts08, kFieldPublic);
    d.Field("dragParts11", &ScriptedSequence3::dragParts11, kFieldPublic);
    d.Field("confirmButton", &ScriptedSequence3::confirmButton, kFieldPublic);
    d.Field("captions", &ScriptedSequence3::captions, kFieldPublic);
    d.Field("cover", &ScriptedSequence3::cover, kFieldPublic);
    d.Field("aspectRatios", &ScriptedSequence3::aspectRatios, kFieldPrivate);
    d.Field("fadeFrom", &ScriptedSequence3::fadeFrom, kFieldPrivate);
    d.Field("fadeTo", &ScriptedSequence3::fadeTo, kFieldPrivate);
    d.Field("fadeDuration", &ScriptedSequence3::fadeDuration, kFieldPrivate);
    d.Field("fadeStartTime", &ScriptedSequence3::fadeStartTime, kFieldPrivate);
    d.Field("partIndex", &ScriptedSequence3::partIndex, kFieldPrivate);
    d.Field("aspectIndex", &ScriptedSequence3::aspectIndex, kFieldPrivate);
    sequence::DescribeMethods(d);
}
MANAGED_CLASS_DEFINE(ScriptedSequence3)

void ScriptedSequence3::Begin()
{
    sequence::Begin(*this);
}

managed::Ref<managed::IEnumerator> ScriptedSequence3::RunScript()
{
    return sequence::Run(*this, Script());
}

managed::Ref<managed::IEnumerator> ScriptedSequence3::MovePointer(int32_t kind)
{
    return sequence::Glide(*this, 1, kind);
}

managed::Ref<managed::IEnumerator> ScriptedSequence3::FadeCover(VeltoEngine::UI::Graphic* graphic)
{
    return sequence::Fade(*this, managed::Ref<VeltoEngine::UI::Graphic>(graphic));
}

void ScriptedSequence3::ApplyDefaults()
{
    sequence::ApplyDefaults(*this);
}

ISequenceCameraRig& ScriptedSequence3::Rig()
{
    return GetSequenceTargets().CameraRig(&*cameraRig);
}

ISequenceSelection& ScriptedSequence3::Selection()
{
    return GetSequenceTargets().Selection(&*selectionHud);
}

ISequenceEditor& ScriptedSequence3::Editor()
{
    return GetSequenceTargets().Editor(&*frameEditor);
}

namespace
{
VeltoEngine::GameObject* Element(const managed::Ref<GameObjectArray>& holders, int32_t index)
{
    managed::Ref<VeltoEngine::GameObject> holder = (*holders)[index];
    return &*holder;
}
} // namespace

ISequenceDragSlot& ScriptedSequence3::Slot(int32_t kind)
{
    static ISequenceDragSlot s_None;
    switch (kind)
    {
    case 4:
        return GetSequenceTargets().DragSlot(&*dragPart10, SlotController::Part10);
    case 5:
        return GetSequenceTargets().DragSlot(Element(dragParts08, partIndex), SlotController::Part08);
    case 6:
        return GetSequenceTargets().DragSlot(Element(dragParts11, partIndex), SlotController::Part11);
    default:
        return s_None;
    }
}

void ScriptedSequence3::DriveSlot(int32_t kind, const GlidePoints& points)
{
    if (kind == 4 || kind == 6)
        Slot(kind).DragTo(points.current.x, points.current.y);
    else if (kind == 5)
        Slot(kind).DragBy(points.current.x - points.previous.x, points.current.y - points.previous.y);
}
} // namespace Screens
