// The playback coroutines of both frame editors: the play toggle (switches
// playback on or off, then watches it until it ends) and the frame stepper
// (one frame of the play range every 0.1 s, looping or once), with the
// stepper hook that starts the stepper of a new playback, and the group
// switch the export and the recording share. Each editor's copies come from
// one body over PlaybackOps<Editor>; "second editor only" and "first editor
// only" steps are marked. Main thread only.
#include "App/Frames/FramePlaybackOps.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Button.h"

namespace Frames
{
using managed::Ref;
using managed::String;

namespace playback
{
void SwitchGroup(managed::Array<Ref<VeltoEngine::GameObject>>* group, bool on)
{
    if (group == nullptr)
        managed::RaiseNullReferenceException("The coroutine group is missing.");
    const Ref<String> part = Text(PlaybackTexts::kGroupSwitchNamePart);
    for (const Ref<VeltoEngine::GameObject>& member : *group)
    {
        if (!member)
            managed::RaiseNullReferenceException("An object of the coroutine group is missing.");
        if (managed::Strings::Contains(member->get_name().Get(), part.Get()))
        {
            const Ref<VeltoEngine::UI::Button> button = member->GetComponent<VeltoEngine::UI::Button>();
            if (!button)
                managed::RaiseNullReferenceException("A kept object of the coroutine group has no button to switch.");
            button->set_enabled(on);
        }
        else
            member->SetActive(on);
    }
}
} // namespace playback

namespace playback
{
template <class E> Ref<managed::IEnumerator> PlayToggle(E& e)
{
    using P = PlaybackOps<E>;
    VeltoEngine::GameObject* own = e.get_gameObject().Get();
    // 1. (Second editor only.)
    if constexpr (P::kSecondEditor)
        if (Audio().HasClip(own))
            LogFlag(PlaybackTexts::kClipReadyLog, Audio().IsClipReady(own));
    if (P::Playing(e))
    {
        // 2. This run stops playback.
        P::SetFigureLayer(e, EditingLayer());
        Audio().Stop(own);
        P::PlayOnce(e) = false;
    }
    else
    {
        // 3. This run starts it.
        P::SetFigureLayer(e, PlaybackLayer());
        P::Jumps(e).Push(e.currentFrame);
        e.startFramePushed = true;
        P::MenuPanel(e)->SetActive(false);
        if constexpr (P::kSecondEditor)
            LogNumber(PlaybackTexts::kPlaybackStartLog, e.currentFrame);
        HideGhosts(e);
    }
    // 4, 5.
    const bool wasPlaying = P::Playing(e);
    P::Playing(e) = !wasPlaying;
    P::SetEditingVisible(e, wasPlaying);
    Animators().SetBool(P::PlayButton(e, P::PlayOnce(e)), Text(PlaybackTexts::kPlayStateParameter).Get(), P::Playing(e));
    e.SaveCurrentFrame();
    VeltoEngine::Application::set_targetFrameRate(24);
    if constexpr (P::kSecondEditor)
        LogFlag(PlaybackTexts::kPlayOnceLog, P::PlayOnce(e));
    // 6, 7. A run that stops playback leaves the last frame shown applied,
    // and the current frame stays that frame: set to the range's start, the
    // next step would store the figure's pose into the start frame.
    if (P::Playing(e))
    {
        P::Apply(e, P::First(e));
        P::AfterStartApply(e);
        e.currentFrame = e.playFrame = P::First(e);
    }
    e.playStepping = true;
    e.playStepperStarted = false;
    const int32_t playback = ++e.playbackNumber;
    // The end test, after the first step and at every end of frame. A stop
    // (or a newer playback) that ended this playback already did what the
    // end does to the playback state, which may be a newer one's by now.
    for (;;)
    {
        const bool ended = playback != e.playbackNumber;
        if (ended || !P::Playing(e) || (e.currentFrame >= P::Last(e) && P::PlayOnce(e)))
        {
            if (!ended)
            {
                e.playStepping = false;
                if (P::PlayOnce(e))
                    P::Stop(e);
            }
            e.ghostsDirty = true;
            // A playback BeginPlayback started gives back the busy mark.
            if constexpr (P::kSecondEditor)
                if (e.busyPlayback == playback)
                {
                    e.busy = false;
                    e.busyPlayback = 0;
                }
            co_return;
        }
        co_yield managed::New<VeltoEngine::WaitForEndOfFrame>();
    }
}

// A stepper belongs to the playback that was current when it started: one
// still waiting when a stop ended that playback ends there, before it
// touches the frame of a playback or recording started since.
template <class E> Ref<managed::IEnumerator> FrameStepper(E& e)
{
    using P = PlaybackOps<E>;
    const int32_t playback = e.playbackNumber;
    for (bool resumed = false;; resumed = true)
    {
        if (playback != e.playbackNumber)
            co_return;
        if (resumed)
            ++e.playFrame;
        if (!e.playStepping)
            co_return;
        if constexpr (!P::kSecondEditor)
            LogNumber(PlaybackTexts::kStepperFrameLog, e.playFrame);
        VeltoEngine::GameObject* service = P::ServiceObject(e);
        if (e.playFrame == P::First(e) && !Audio().IsPlaying(service))
            Audio().Play(service);
        P::Apply(e, e.playFrame);
        e.currentFrame = e.playFrame;
        const int32_t shown = e.playFrame;
        if (shown >= P::Last(e))
        {
            if (Audio().IsPlaying(service))
                Audio().Stop(service);
            if (P::PlayOnce(e))
                e.playStepping = false;
            else
                e.playFrame = P::First(e) - 1;
        }
        co_yield e.wait100ms;
    }
}

template <class E> void StepperHook(E& e)
{
    if (e.playStepping && !e.playStepperStarted)
    {
        e.StartFrameStepper();
        e.playStepperStarted = true;
    }
}
} // namespace playback

Ref<managed::IEnumerator> FrameEditorB::PlayToggleRoutine()
{
    return playback::PlayToggle(*this);
}

Ref<managed::IEnumerator> FrameEditorB::FrameStepperRoutine()
{
    return playback::FrameStepper(*this);
}

void FrameEditorB::StartPlayToggle()
{
    StartCoroutine(PlayToggleRoutine().Get());
}

void FrameEditorB::StartFrameStepper()
{
    StartCoroutine(FrameStepperRoutine().Get());
}

void FrameEditorB::PlaybackStepperHook()
{
    playback::StepperHook(*this);
}

Ref<managed::IEnumerator> FrameEditorA::PlaybackRoutine()
{
    return playback::PlayToggle(*this);
}

Ref<managed::IEnumerator> FrameEditorA::FrameStepperRoutine()
{
    return playback::FrameStepper(*this);
}

void FrameEditorA::StartFrameStepper()
{
    StartCoroutine(FrameStepperRoutine().Get());
}

void FrameEditorA::PlaybackStepperHook()
{
    playback::StepperHook(*this);
}
} // namespace Frames
