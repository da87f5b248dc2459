#pragma once

// The shared coroutines of the guided sequences, written once over the
// member's type: every member declares the same field names (those of its
// script), so the script interpreter, the pointer glide and the cover fade
// read them by name. Include only in a member's .cpp file.
//
// A member M provides:
//   kPointers            1, or 2 when it glides a second pointer;
//   kTrailing            whether its glide keeps the trailing point at 0.8;
//   kExtraTrailKind      the kind whose trailing progress grows by a further
//                        0.007 of the step (-1 for none);
//   MovePointer(...)     its described glide coroutine (count, kind or kind);
//   FadeCover(graphic)   its described fade coroutine;
//   Slot(kind)           the drag slot of a part-drag kind (raises the
//                        null-reference or index failure for a missing one);
//   DriveSlot(kind, points) the slot gesture of one glide frame;
//   Editor()             the frame editor's calls;
//   Begin, RunScript, ApplyDefaults and Start, which with MovePointer and
//   FadeCover DescribeMethods describes.

#include <cmath>
#include <span>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/Sequences/SequenceCore.h"
#include "App/Screens/Sequences/SequenceScript.h"
#include "App/Screens/Sequences/SequenceServices.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Graphic.h"

namespace Screens
{
namespace sequence
{
using VeltoEngine::Vector2;

inline Vector2 Add(Vector2 a, Vector2 b)
{
    return a + b;
}
inline Vector2 Sub(Vector2 a, Vector2 b)
{
    return a - b;
}
// position + progress * delta, in 32-bit floats as the managed code computes it.
inline Vector2 Along(Vector2 position, float progress, Vector2 delta)
{
    return Add(position, progress * delta);
}

template <class M> managed::Ref<VeltoEngine::RectTransform> PointerRect(M& member)
{
    return RectOf(member.get_transform().Get());
}

template <class M> managed::Ref<VeltoEngine::RectTransform> SecondRect(M& member)
{
    managed::Ref<VeltoEngine::GameObject> second = member.secondPointer;
    return RectOf(second->get_transform().Get());
}

template <class M> void SetPointerAt(M& member, Vector2 position)
{
    PointerRect(member)->set_anchoredPosition(position);
}

// The glide, one frame per step (Part of the shared framework): progress
// in 32-bit floats, the gesture driven on every moving frame, a final snap
// onto the target that drives nothing.
template <class M> managed::Ref<managed::IEnumerator> Glide(M& member, int32_t count, int32_t kind)
{
    const bool two = M::kPointers == 2 && count == 2;
    const Vector2 delta = Sub(member.pointerTarget, member.pointerPosition);
    Vector2 secondDelta = Vector2::get_zero();
    Vector2 secondPrevious = Vector2::get_zero();
    if constexpr (M::kPointers == 2)
    {
        if (two)
        {
            secondDelta = Sub(member.secondPointerTarget, member.secondPointerPosition);
            secondPrevious = member.secondPointerPosition;
        }
    }
    Vector2 previous = member.pointerPosition;
    Vector2 previousTrail = member.pointerPosition;
    float progress = 0.0f;
    float trailProgress = 0.0f;
    for (;;)
    {
        if (progress >= 1.0f)
        {
            SetPointerAt(member, member.pointerTarget);
            member.pointerPosition = member.pointerTarget;
            if constexpr (M::kPointers == 2)
            {
                if (two)
                {
                    SecondRect(member)->set_anchoredPosition(member.secondPointerTarget);
                    member.secondPointerPosition = member.secondPointerTarget;
                }
            }
            co_return;
        }
        progress += member.stepFraction;
        const Vector2 current = Along(member.pointerPosition, progress, delta);
        SetPointerAt(member, current);
        Vector2 secondCurrent = Vector2::get_zero();
        if constexpr (M::kPointers == 2)
        {
            if (two)
            {
                secondCurrent = Along(member.secondPointerPosition, progress, secondDelta);
                SecondRect(member)->set_anchoredPosition(secondCurrent);
            }
        }
        GlidePoints points{current, previous, current, previousTrail};
        if constexpr (M::kTrailing)
        {
            trailProgress += 0.8f * member.stepFraction;
            points.trail = Along(member.pointerPosition, trailProgress, delta);
            if (kind == M::kExtraTrailKind)
            {
                trailProgress += 0.007f * member.stepFraction;
                points.trail = Along(member.pointerPosition, trailProgress, delta);
            }
        }
        switch (kind)
        {
        case kGlide:
            break;
        case kOrbit:
        {
            const Vector2 step = Sub(current, previous);
            member.Rig().OrbitBy(step.x, step.y);
            break;
        }
        case kPan:
        {
            const Vector2 step = Sub(current, previous);
            member.Rig().PanBy(step.x, step.y);
            break;
        }
        case kPinch:
            if (two)
                member.Rig().ZoomBy(Vector2::Distance(previous, secondPrevious) - Vector2::Distance(current, secondCurrent));
            break;
        default:
            member.DriveSlot(kind, points);
            break;
        }
        previous = current;
        previousTrail = points.trail;
        secondPrevious = secondCurrent;
        co_yield managed::Ref<managed::Object>();
    }
}

// The cover fade, by game time: SmoothStepFloat from fadeFrom to fadeTo, and
// one more frame after the progress reached 1 that sets exactly fadeTo.
template <class M> managed::Ref<managed::IEnumerator> Fade(M& member, managed::Ref<VeltoEngine::UI::Graphic> graphic)
{
    float progress = (VeltoEngine::Time::get_time() - member.fadeStartTime) / member.fadeDuration;
    const VeltoEngine::Color colour = graphic->get_color();
    for (;;)
    {
        if (!(progress < 1.0f))
        {
            graphic->set_color(VeltoEngine::Color(colour.r, colour.g, colour.b, member.fadeTo));
            co_return;
        }
        progress = (VeltoEngine::Time::get_time() - member.fadeStartTime) / member.fadeDuration;
        const float alpha = SmoothStepFloat(member.fadeFrom, member.fadeTo, progress);
        graphic->set_color(VeltoEngine::Color(colour.r, colour.g, colour.b, alpha));
        co_yield managed::Ref<managed::Object>();
    }
}

template <class M> managed::Ref<managed::Object> StartGlide(M& member, int32_t count, int32_t kind)
{
    if constexpr (M::kPointers == 2)
        return managed::Ref<managed::Object>(member.StartCoroutine(member.MovePointer(count, kind).Get()));
    else
        return managed::Ref<managed::Object>(member.StartCoroutine(member.MovePointer(kind).Get()));
}

template <class M> managed::Ref<managed::Object> StartFade(M& member, float from, float to)
{
    managed::Ref<VeltoEngine::GameObject> cover = member.cover;
    managed::Ref<VeltoEngine::UI::Graphic> graphic = cover->template GetComponent<VeltoEngine::UI::Graphic>();
    member.fadeFrom = from;
    member.fadeTo = to;
    member.fadeStartTime = VeltoEngine::Time::get_time();
    return managed::Ref<managed::Object>(member.StartCoroutine(member.FadeCover(graphic.Get()).Get()));
}

template <class M> void SetCaption(M& member, int32_t index, bool active)
{
    managed::Ref<GameObjectArray> captions = member.captions;
    managed::Ref<VeltoEngine::GameObject> caption = (*captions)[index];
    caption->SetActive(active);
}

template <class M> void SetScale(M& member, int32_t count, float scale)
{
    const VeltoEngine::Vector3 value(scale, scale, scale);
    Posing::TransformOf(&member)->set_localScale(value);
    if constexpr (M::kPointers == 2)
    {
        if (count == 2)
        {
            managed::Ref<VeltoEngine::GameObject> second = member.secondPointer;
            Posing::TransformOf(second->get_transform().Get())->set_localScale(value);
        }
    }
}

template <class M> void SetPointerGraphic(M& member, bool enabled)
{
    managed::Ref<VeltoEngine::UI::Graphic> graphic = member.template GetComponent<VeltoEngine::UI::Graphic>();
    graphic->set_enabled(enabled);
}

template <class M> Vector2 Point(M& member, const ScriptPoint& point)
{
    const int32_t i = member.aspectIndex >= 0 && member.aspectIndex < kAspectCount ? member.aspectIndex : 0;
    return Vector2(point.x[i], point.y[i]);
}

template <class M> void RunEditorCall(M& member, const Step& step)
{
    ISequenceEditor& editor = member.Editor();
    switch (static_cast<EditorCall>(step.arg))
    {
    case EditorCall::GoToNextFrame:
        editor.GoToNextFrame();
        break;
    case EditorCall::GoToPreviousFrame:
        editor.GoToPreviousFrame();
        break;
    case EditorCall::TogglePlayback:
        editor.TogglePlayback();
        break;
    case EditorCall::BeginPlayback:
        editor.BeginPlayback();
        break;
    case EditorCall::TogglePanel:
        editor.TogglePanel();
        break;
    case EditorCall::ResetCurrentPose:
        editor.ResetCurrentPose(step.arg2 != 0);
        break;
    case EditorCall::OnButtonObject:
        if constexpr (requires { member.buttonObject; })
            editor.OnButtonObject(member.buttonObject.Get());
        break;
    case EditorCall::OnNumberPanelObject:
        editor.OnButtonObject(editor.NumberPanel());
        break;
    case EditorCall::ToggleSidePanel:
        editor.ToggleSidePanel();
        break;
    case EditorCall::OpenNumberPanel:
        editor.OpenNumberPanel(step.arg2);
        break;
    case EditorCall::ShowFrameCountMessage:
        editor.ShowFrameCountMessage();
        break;
    case EditorCall::CloseSidePanel:
        editor.CloseSidePanel();
        break;
    case EditorCall::ToggleAnimationPanel:
        editor.ToggleAnimationPanel();
        break;
    case EditorCall::OnTouchStrip:
        editor.OnTouchStrip();
        break;
    case EditorCall::OnTouchPanel:
        editor.OnTouchPanel();
        break;
    case EditorCall::ShowFrameNumber:
        editor.ShowFrameNumber();
        break;
    }
}

// One step of a row; the yielding steps answer what the script yields.
template <class M> managed::Ref<managed::Object> RunStep(M& member, const Step& step)
{
    using namespace VeltoEngine;
    switch (step.kind)
    {
    case StepKind::State:
        break;
    case StepKind::ScreenShape:
        member.aspectRatios = NewAspectRatios();
        member.aspectIndex =
            AspectIndexFor(*member.aspectRatios, static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height()));
        break;
    case StepKind::CoverIn:
        member.cover->SetActive(true);
        return StartFade(member, 0.0f, 1.0f);
    case StepKind::CoverActive:
        member.cover->SetActive(true);
        break;
    case StepKind::FadeIn:
        return StartFade(member, 0.0f, 1.0f);
    case StepKind::CoverOut:
        return StartFade(member, 1.0f, 0.0f);
    case StepKind::CoverInactive:
        member.cover->SetActive(false);
        break;
    case StepKind::Wait:
        return managed::Ref<managed::Object>(managed::New<WaitForSeconds>(step.value));
    case StepKind::Press:
        SetScale(member, step.arg, 0.9f);
        break;
    case StepKind::Release:
        SetScale(member, step.arg, 1.0f);
        break;
    case StepKind::Glide:
        member.pointerTarget = Point(member, step.point);
        if constexpr (M::kPointers == 2)
        {
            if (step.arg2 == 2)
                member.secondPointerTarget = Point(member, step.second);
        }
        if (step.value >= 0.0f)
            member.stepFraction = step.value;
        return StartGlide(member, step.arg2, step.arg);
    case StepKind::GlideToTarget:
        if (step.value >= 0.0f)
            member.stepFraction = step.value;
        return StartGlide(member, 1, step.arg);
    case StepKind::CaptionOff:
        SetCaption(member, step.arg, false);
        break;
    case StepKind::CaptionOn:
        SetCaption(member, step.arg, true);
        break;
    case StepKind::Place:
        SetPointerAt(member, Point(member, step.point));
        member.pointerPosition = Point(member, step.point);
        break;
    case StepKind::PlaceSecond:
        if constexpr (M::kPointers == 2)
        {
            managed::Ref<RectTransform> rect = SecondRect(member);
            rect->set_anchoredPosition(Point(member, step.point));
            member.secondPointerPosition = rect->get_anchoredPosition();
        }
        break;
    case StepKind::PlaceAndTarget:
        SetPointerAt(member, Point(member, step.point));
        member.pointerPosition = Point(member, step.point);
        member.pointerTarget = Point(member, step.point);
        break;
    case StepKind::StorePositions:
        if constexpr (M::kPointers == 2)
            member.secondPointerPosition = Point(member, step.second);
        member.pointerPosition = Point(member, step.point);
        break;
    case StepKind::Turn:
        Posing::TransformOf(&member)->set_eulerAngles(Vector3(step.point.x[0], step.point.x[1], step.point.x[2]));
        break;
    case StepKind::HidePointer:
        SetPointerGraphic(member, false);
        break;
    case StepKind::ShowPointer:
        SetPointerGraphic(member, true);
        break;
    case StepKind::SecondPointer:
        if constexpr (M::kPointers == 2)
            member.secondPointer->SetActive(step.arg != 0);
        break;
    case StepKind::SlotBeginAt:
        member.Slot(step.arg).BeginDragAt(member.pointerTarget.x, member.pointerTarget.y);
        break;
    case StepKind::SlotBegin:
        member.Slot(step.arg).BeginDrag();
        break;
    case StepKind::SlotEnd:
        member.Slot(step.arg).EndDrag();
        break;
    case StepKind::SetPartIndex:
        if constexpr (requires { member.partIndex; })
            member.partIndex = step.arg;
        break;
    case StepKind::Selection:
    {
        ISequenceSelection& selection = member.Selection();
        if (step.arg == static_cast<int32_t>(SelectionCall::HandleSetA))
            selection.EnableHandleSetA();
        else if (step.arg == static_cast<int32_t>(SelectionCall::HandleSetB))
            selection.EnableHandleSetB();
        else
            selection.ClearSelection();
        break;
    }
    case StepKind::RigPreset:
        member.Rig().ApplyPreset(step.arg);
        break;
    case StepKind::Editor:
        RunEditorCall(member, step);
        break;
    case StepKind::Confirm:
    {
        managed::Ref<GameObject> button = member.confirmButton;
        member.Editor().Confirm(&*button, step.arg);
        break;
    }
    case StepKind::IkEnabled:
        member.Editor().SetIkEnabled(step.arg != 0);
        break;
    case StepKind::IkUpdate:
        member.Editor().UpdateIk();
        break;
    case StepKind::AimAtButton:
        if constexpr (requires { member.targetButtonParent; })
        {
            managed::Ref<GameObject> parent = member.targetButtonParent;
            managed::Ref<RectTransform> button = RectOf(Posing::TransformOf(parent->get_transform().Get())->GetChild(0).Get());
            member.pointerTarget = AimAt(button->get_position(), *PointerRect(member), Point(member, step.point));
        }
        break;
    case StepKind::AimAtPart:
        if constexpr (requires { member.AimAtPart(Vector2()); })
            member.AimAtPart(Point(member, step.point));
        break;
    case StepKind::End:
        member.Editor().LoadPendingModeScene();
        break;
    }
    return managed::Ref<managed::Object>();
}

// The script: state 0 first; each row's steps in order, then its one yield;
// the next row is state + 1; the script ends at End or after its last row.
template <class M> managed::Ref<managed::IEnumerator> Run(M& member, std::span<const Step> script)
{
    int32_t state = 0;
    for (;;)
    {
        const std::span<const Step> row = StateRow(script, state);
        if (row.empty())
            co_return;
        managed::Ref<managed::Object> yielded;
        bool ends = false;
        for (const Step& step : row)
        {
            yielded = RunStep(member, step);
            ends = ends || step.kind == StepKind::End;
        }
        if (ends)
            co_return;
        ++state;
        co_yield yielded;
    }
}

// Begin: the member's object active, the resting positions zero, the script
// started by its method name.
template <class M> void Begin(M& member)
{
    member.get_gameObject()->SetActive(true);
    member.pointerPosition = Vector2::get_zero();
    if constexpr (M::kPointers == 2)
        member.secondPointerPosition = Vector2::get_zero();
    member.StartCoroutineByName(managed::String::Create(kRunScriptMethod).Get());
}

// The engine-called initialisation hook: the cover fades from 0 to 1 in
// 0.1 s and the nearest screen shape is the first; a member that walks a
// list of part holders starts at its first.
template <class M> void ApplyDefaults(M& member)
{
    member.fadeFrom = 0.0f;
    member.fadeTo = 1.0f;
    member.fadeDuration = 0.1f;
    if constexpr (requires { member.partIndex; })
        member.partIndex = 0;
    member.aspectIndex = 0;
}

// The members' methods as every member describes them, after its fields:
// the glide takes the pointer count too in a member that glides two
// pointers; the initialisation hook is "Awake" and the empty one "Start".
template <class M> void DescribeMethods(managed::ClassBuilder<M>& d)
{
    d.template Method<&M::Begin>("Begin", managed::kMethodPublic);
    d.template Method<&M::RunScript>("RunScript", managed::kMethodPrivate);
    if constexpr (M::kPointers == 2)
        d.template Method<&M::MovePointer>("MovePointer", managed::kMethodPrivate).Params({"pointerCount", "kind"});
    else
        d.template Method<&M::MovePointer>("MovePointer", managed::kMethodPrivate).Params({"kind"});
    d.template Method<&M::FadeCover>("FadeCover", managed::kMethodPrivate).Params({"graphic"});
    d.template Method<&M::ApplyDefaults>("Awake", managed::kMethodPrivate);
    d.template Method<&M::Start>("Start", managed::kMethodPrivate);
}
} // namespace sequence
} // namespace Screens
