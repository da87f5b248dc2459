/*
 * Turns the first touch on a round dial into a frame number and moves the frame editor to it. A
 * press highlights the knob, reads the frame count and current frame from the editor and works out
 * the sector size. Drags turn the dial until the knob points at the touch, then read the frame
 * back from the dial's own angle. A release undoes the changes to the knob and the sprite. Start
 * must run first, since it stores the scale, sprite and position the other steps rely on.
 */
#include "App/Frames/FrameDial.h"

#include <cmath>
#include <cstdlib>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Transform.h"

namespace Frames
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// A reference the scene must have set: the null-reference failure when it
// is missing or destroyed.
template <class T> T& DialRequire(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return *reference;
}

Transform& DialTransformOf(const Ref<GameObject>& object)
{
    return *managed::Cast<Transform>(DialRequire(object).get_transform().Get());
}

VeltoEngine::Renderer& DialRendererOf(const Ref<GameObject>& object)
{
    Ref<VeltoEngine::Renderer> renderer = DialRequire(object).GetComponent<VeltoEngine::Renderer>();
    return DialRequire(renderer);
}

// The turn axis is the unit normal of the dial's plane, (0, 0, 1) or
// (0, 0, -1), or zero when the two directions are parallel; its z is compared
// with room for the normalisation's rounding.
bool TurnsForward(Vector3 axis)
{
    return axis.z > 0.5f;
}
bool TurnsBack(Vector3 axis)
{
    return axis.z < -0.5f;
}

bool MoreThanOneTouch()
{
    return VeltoEngine::Input::get_touchCount() > 1;
}
} // namespace

void FrameDial::Describe(managed::ClassBuilder<FrameDial>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "FrameDial", kAppAssembly).Flags(kTypeSealed);
    d.Field("knob", &FrameDial::knob, kFieldPublic);
    d.Field("centerObject", &FrameDial::centerObject, kFieldPublic);
    d.Field("knobDirection", &FrameDial::knobDirection, kFieldPrivate);
    d.Field("touchDirection", &FrameDial::touchDirection, kFieldPrivate);
    d.Field("touchPoint", &FrameDial::touchPoint, kFieldPrivate);
    d.Field("turnAngle", &FrameDial::turnAngle, kFieldPrivate);
    d.Field("turnAxis", &FrameDial::turnAxis, kFieldPrivate);
    d.Field("turning", &FrameDial::turning, kFieldPrivate);
    d.Field("knobHighlightMaterial", &FrameDial::knobHighlightMaterial, kFieldPublic);
    d.Field("editorHost", &FrameDial::editorHost, kFieldPrivate);
    d.Field("frameCount", &FrameDial::frameCount, kFieldPrivate);
    d.Field("frame", &FrameDial::frame, kFieldPrivate);
    d.Field("previousFrame", &FrameDial::previousFrame, kFieldPrivate);
    d.Field("lastFrame", &FrameDial::lastFrame, kFieldPrivate);
    d.Field("dialValue", &FrameDial::dialValue, kFieldPrivate);
    d.Field("sectorAngle", &FrameDial::sectorAngle, kFieldPrivate);
    d.Field("savedMaterial", &FrameDial::savedMaterial, kFieldPrivate);
    d.Field("knobScale", &FrameDial::knobScale, kFieldPrivate);
    d.Field("pressedSprite", &FrameDial::pressedSprite, kFieldPublic);
    d.Field("normalSprite", &FrameDial::normalSprite, kFieldPrivate);
    d.Field("restPosition", &FrameDial::restPosition, kFieldPrivate);
    d.Field("held", &FrameDial::held, kFieldPrivate);
    d.Method<&FrameDial::Start>("Start", kMethodPrivate);
    // The engine's cursor messages.
    d.Method<&FrameDial::MouseDown>("OnCursorPress", kMethodPrivate);
    d.Method<&FrameDial::MouseDrag>("OnCursorDrag", kMethodPrivate);
    d.Method<&FrameDial::MouseUp>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FrameDial)

void FrameDial::Start()
{
    editorHost = GameObject::FindWithTag(managed::String::Create(FramesTexts::kFrameEditorTag).Get());
    knobScale = DialTransformOf(knob).get_localScale();
    normalSprite = GetEditorService<EditorSpriteRenderer>().GetSprite(get_gameObject().Get());
    if (!pressedSprite)
        pressedSprite = normalSprite;
    restPosition = managed::Cast<Transform>(get_transform().Get())->get_position();
}

// Looks the editor up afresh at each call through the object found in Start, and raises when
// either that object or its FrameEditorB is missing.
FrameEditorB& FrameDial::Editor()
{
    return DialRequire(DialRequire(editorHost).GetComponent<FrameEditorB>());
}

Vector3 FrameDial::KnobDirection()
{
    EditorSceneGeometry& geometry = GetEditorService<EditorSceneGeometry>();
    const Vector3 knobCentre = geometry.RendererBounds(&DialRequire(knob)).get_center();
    const Vector3 dialCentre = geometry.RendererBounds(get_gameObject().Get()).get_center();
    Vector3 direction = knobCentre - dialCentre;
    // The knob and the dial may lie at different depths. Without z that difference stays out of
    // the angle and the cross product taken in MouseDrag.
    direction.z = 0.0f;
    return direction;
}

Vector3 FrameDial::TouchInWorld()
{
    const VeltoEngine::Vector2 touch = VeltoEngine::Input::GetTouch(0).get_position();
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    return GetEditorService<EditorSceneGeometry>().ScreenToWorldPoint(camera.Get(), Vector3(touch.x, touch.y, 0.0f));
}

void FrameDial::MouseDown()
{
    if (MoreThanOneTouch())
        return;
    // Set before the centre test, so a press on the centre also counts as held: its drags still
    // run, but turning is false and they stop at the log line.
    held = true;
    DialTransformOf(knob).set_localScale(knobScale * kHeldKnobScale);
    GetEditorService<EditorSpriteRenderer>().SetSprite(get_gameObject().Get(), pressedSprite.Get());
    knobDirection = KnobDirection();
    touchPoint = TouchInWorld();
    touchPoint.z = 1.0f;
    if (GetEditorService<EditorSceneGeometry>().RendererBounds(&DialRequire(centerObject)).Contains(touchPoint))
    {
        turning = false;
        return;
    }
    VeltoEngine::Renderer& knobRenderer = DialRendererOf(knob);
    // Must be read before the highlight goes on, or MouseUp would put the highlight back as the
    // knob's own material.
    savedMaterial = knobRenderer.get_material();
    knobRenderer.set_material(knobHighlightMaterial.Get());
    turning = true;
    FrameEditorB& editor = Editor();
    frameCount = editor.frameCount;
    frame = editor.currentFrame;
    // The frame before the current one, wrapping at the start: with 12 frames, frame 1 gives 12
    // and frame 5 gives 4.
    previousFrame = lastFrame = frame == 1 ? frameCount : frame - 1;
    // With 12 frames each sector spans 360 / 12 = 30 degrees. The count is read at the press, so
    // the sectors keep their size during the whole drag.
    sectorAngle = 360.0f / static_cast<float>(frameCount);
}

void FrameDial::MouseDrag()
{
    if (MoreThanOneTouch() || !held)
        return;
    knobDirection = KnobDirection();
    previousFrame = lastFrame = frame;
    touchPoint = TouchInWorld();
    if (GetEditorService<EditorSceneGeometry>().RendererBounds(&DialRequire(centerObject)).Contains(touchPoint) || !turning)
    {
        VeltoEngine::Debug::Log(managed::String::Create(FramesTexts::kDialCentreTouched).Get());
        return;
    }

    const Vector3 dialCentre = GetEditorService<EditorSceneGeometry>().RendererBounds(get_gameObject().Get()).get_center();
    touchDirection = Vector3(touchPoint.x, touchPoint.y, 0.0f) - dialCentre;
    turnAxis = Vector3::Cross(touchDirection, knobDirection).get_normalized();
    turnAngle = Vector3::Angle(touchDirection, knobDirection);
    // Vector3::Angle has no sign, so the direction comes from the cross product's z. With the knob
    // at (1, 0) and the touch at (0, 1), z is -1 and the angle becomes -90; RotateSelf then gets
    // +90 and carries the knob to the touch.
    if (TurnsBack(turnAxis))
        turnAngle = -turnAngle;

    Transform& dial = *managed::Cast<Transform>(get_transform().Get());
    dial.RotateSelf(0.0f, 0.0f, -turnAngle);
    dial.set_position(restPosition);

    // Frame numbers rise as the angle falls, hence the subtraction from 360. With 12 frames an
    // angle of 300 gives 60 / 30 + 1 = 3, and 285 gives 3.5, which the cast cuts to 3. An angle of
    // exactly 0 gives 13, one past the last frame.
    dialValue = (360.0f - dial.get_eulerAngles().z) / sectorAngle + 1.0f;
    frame = static_cast<int32_t>(dialValue);
    if (frame == previousFrame)
        return;

    FrameEditorB& editor = Editor();
    // Steps between frames 1 and 2 take the call at the end in both directions. Other steps of one
    // frame go by direction: forward through OnTimelineMoved, where 13 of 12 becomes 1, otherwise
    // through JumpToFrame.
    const bool betweenFirstTwo = (lastFrame == 2 && frame == 1) || (lastFrame == 1 && frame == 2);
    if (std::abs(frame - lastFrame) <= 1 && !betweenFirstTwo)
    {
        if (TurnsForward(turnAxis))
        {
            if (frame > frameCount)
                frame = 1;
            editor.OnTimelineMoved(frame);
        }
        else
        {
            editor.JumpToFrame(frame);
        }
        return;
    }
    editor.OnTimelineMoved(frame);
}

void FrameDial::MouseUp()
{
    held = false;
    // A dial never yet pressed outside its centre still has frame 0, and a turn can end one past
    // the last; both become 1.
    if (frame > frameCount || frame <= 0)
        frame = 1;
    GetEditorService<EditorSpriteRenderer>().SetSprite(get_gameObject().Get(), normalSprite.Get());
    // A touch that began on the centre highlighted nothing: before the first
    // highlight there is no material to put back, and the knob keeps its
    // own.
    if (savedMaterial)
        DialRendererOf(knob).set_material(savedMaterial.Get());
    DialTransformOf(knob).set_localScale(knobScale);
}
} // namespace Frames
