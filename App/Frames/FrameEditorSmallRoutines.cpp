// The small timed coroutines of both frame editors: each does its work, waits
// and finishes. Started from code through the editors' starters or by name
// from scenes. Main thread only.
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::Vector3;
namespace RoutineTexts = FrameEditorBTexts;

namespace
{
Ref<VeltoEngine::WaitForSeconds> RoutineWait(float seconds)
{
    return managed::New<VeltoEngine::WaitForSeconds>(seconds);
}

Ref<VeltoEngine::Transform> RoutineTransformOfObject(VeltoEngine::GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The object is missing.");
    return managed::Cast<VeltoEngine::Transform>(gameObject->get_transform().Get());
}

// Takes the count rather than a flag, so the blocker stays while any panel is open: closing one of
// two leaves 1 and it still shows, and 0 hides it.
void RoutineSetBlockerActive(VeltoEngine::GameObject* blocker, int32_t openPanelCount)
{
    if (blocker == nullptr)
        managed::RaiseNullReferenceException("The blocker is missing.");
    blocker->SetActive(openPanelCount != 0);
}

void RoutineClearSketch(ModeSwitchRecord* record)
{
    if (record == nullptr)
        managed::RaiseNullReferenceException("The mode-switch record is missing.");
    record->sketchActive = false;
}
} // namespace

// Enlarges the frame label for 0.58 s and then puts frameLabelScale back. While the timelines are
// shown, the label is first rewritten with the current frame number; the flag is dropped after the
// wait, so a later run pulses without rewriting unless the flag is raised again.
Ref<managed::IEnumerator> FrameEditorB::LabelPulseRoutine()
{
    if (timelinesShown)
    {
        const Ref<VeltoEngine::UI::Text> text = frameLabel ? frameLabel->GetComponent<VeltoEngine::UI::Text>() : Ref<VeltoEngine::UI::Text>();
        if (!text)
            managed::RaiseNullReferenceException("The frame label has no text.");
        text->set_text(managed::Strings::Concat(String::Create(FramesTexts::kAppendedFrameLabel).Get(),
                                                managed::Strings::ToString(currentFrame).Get())
                           .Get());
    }
    const Ref<VeltoEngine::Transform> label = RoutineTransformOfObject(frameLabel.Get());
    // Computed from the stored scale and not from the label's present one, so overlapping pulses
    // do not add up: a stored x of 2 gives 3 each time.
    label->set_localScale(Vector3(1.5f * frameLabelScale.x, 1.5f * frameLabelScale.y, 1.0f));
    co_yield RoutineWait(0.58f);
    timelinesShown = false;
    label->set_localScale(frameLabelScale);
}

// Applies the current frame after a short wait and saves it in that order, so the saved frame is
// the one just applied. busy is lowered last, once both steps are done.
Ref<managed::IEnumerator> FrameEditorB::ApplyLoadedPoseRoutine()
{
    VeltoEngine::Debug::Log(String::Create(RoutineTexts::kApplyLoadedPoseLog).Get());
    co_yield RoutineWait(0.1f);
    ApplyFrame(currentFrame);
    SaveCurrentFrame();
    busy = false;
}

Ref<managed::IEnumerator> FrameEditorB::StartupDelayRoutine()
{
    co_yield RoutineWait(0.2f);
    overlaySuppressed = false;
}

// Shows the message label and hides it after one second. It polls every frame instead of using one
// fixed wait, so the time can be extended while it runs: clearing messageTimerArmed restarts the
// second. A message armed at 10.0 s and cleared at 10.6 s hides at about 11.6 s.
Ref<managed::IEnumerator> FrameEditorB::MessageHideRoutine()
{
    messageShownAt = VeltoEngine::Time::get_time();
    if (!messageLabel)
        managed::RaiseNullReferenceException("The message label is missing.");
    messageLabel->SetActive(true);
    while (VeltoEngine::Time::get_time() - messageShownAt < 1.0f)
    {
        if (!messageTimerArmed)
        {
            messageTimerArmed = true;
            messageShownAt = VeltoEngine::Time::get_time();
        }
        co_yield nullptr;
    }
    messageLabel->SetActive(false);
    messageTimerArmed = false;
}

Ref<managed::IEnumerator> FrameEditorB::LimitWarningRoutine()
{
    if (!limitWarning)
        managed::RaiseNullReferenceException("The limit warning is missing.");
    limitWarning->SetActive(true);
    co_yield RoutineWait(1.4f);
    limitWarning->SetActive(false);
}

Ref<managed::IEnumerator> FrameEditorB::BlockerRefreshRoutine()
{
    blockerRefreshRunning = true;
    co_yield RoutineWait(0.55f);
    // The open-panel count is read here, after the wait, so panels opened or closed during the
    // 0.55 s are taken into account.
    UpdateBlocker();
    blockerRefreshRunning = false;
}

Ref<managed::IEnumerator> FrameEditorB::DelayedSceneLoadRoutine()
{
    co_yield RoutineWait(0.2f);
    // Cleared before the load; a missing record raises here and the scene is not loaded.
    RoutineClearSketch(modeSwitchRecord.Get());
    LoadSceneOrStay(String::Create(RoutineTexts::kDelayedSceneName).Get());
}

Ref<managed::IEnumerator> FrameEditorB::StaticPauseRoutine()
{
    co_yield RoutineWait(0.4f);
}

// An ordinary function that hands out the routine, so a start by name runs the same wait as a
// start from code.
Ref<managed::IEnumerator> FrameEditorB::StaticPauseByName()
{
    return StaticPauseRoutine();
}

void FrameEditorB::StartStaticCoroutine()
{
    StartCoroutine(StaticPauseRoutine().Get());
}

// The name has to match the routine's name as the runtime knows it; the compiler does not check
// the text, so renaming a routine means changing its constant too.
void FrameEditorB::StartNamedRoutine(const char* name)
{
    StartCoroutineByName(String::Create(name).Get());
}

void FrameEditorB::StartApplyLoadedPose()
{
    StartCoroutine(ApplyLoadedPoseRoutine().Get());
}

void FrameEditorB::StartLimitWarning()
{
    StartNamedRoutine(RoutineTexts::kLimitWarningRoutine);
}

void FrameEditorB::StartBlockerRefresh()
{
    StartCoroutine(BlockerRefreshRoutine().Get());
}

// A request during a running refresh can be dropped without loss, since that run reads the panel
// count at its end. StartBlockerRefresh itself makes no such check.
void FrameEditorB::RequestBlockerRefresh()
{
    if (!blockerRefreshRunning)
        StartBlockerRefresh();
}

void FrameEditorB::StartDelayedSceneLoad()
{
    StartNamedRoutine(RoutineTexts::kDelayedSceneLoadRoutine);
}

void FrameEditorB::StartStoredFrameRestore()
{
    StartCoroutine(StoredFrameRestoreRoutine().Get());
}

void FrameEditorB::StartLibraryLoad()
{
    StartCoroutine(LibraryLoadRoutine().Get());
}

void FrameEditorB::StartStartupDelay()
{
    StartCoroutine(StartupDelayRoutine().Get());
}

// pauseHold is lowered only when the routine resumes after its wait, so stopping the routine
// midway would leave the flag raised.
Ref<managed::IEnumerator> FrameEditorA::ShortPauseRoutine()
{
    pauseHold = true;
    co_yield RoutineWait(0.4f);
    pauseHold = false;
}

Ref<managed::IEnumerator> FrameEditorA::PlainWaitRoutine()
{
    co_yield RoutineWait(0.1f);
}

// Same delay and order as the second editor's refresh, but on this editor's own flag, count and
// blocker.
Ref<managed::IEnumerator> FrameEditorA::BlockerRefreshRoutine()
{
    blockerRefreshRunning = true;
    co_yield RoutineWait(0.55f);
    UpdateBlocker();
    blockerRefreshRunning = false;
}

Ref<managed::IEnumerator> FrameEditorA::DelayedSceneLoadRoutine()
{
    co_yield RoutineWait(0.2f);
    RoutineClearSketch(modeSwitchRecord.Get());
    LoadSceneOrStay(String::Create(RoutineTexts::kDelayedSceneName).Get());
}

void FrameEditorA::UpdateBlocker()
{
    RoutineSetBlockerActive(blocker.Get(), openPanelCount);
}

void FrameEditorB::UpdateBlocker()
{
    RoutineSetBlockerActive(blocker.Get(), openPanelCount);
}
} // namespace Frames
