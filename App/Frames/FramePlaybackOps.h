#pragma once

// What the playback, export and record coroutines of the two frame editors
// read and do, per editor: each editor carries its own copy of every
// coroutine, written once over PlaybackOps<Editor>, which names the editor's
// members and says where the copies differ. The first editor's names differ
// from the second's in places: isPlaying is playing, rangeStart and rangeEnd
// are the play range (scrubFirst, scrubLast), jumpHistory is the jump undo
// stack, playViaMainButton is the one-pass flag (playOnce), the renderer
// group is what moves between the layers (figureTransforms), guideObject is
// the key-toggle object and optionOverlay with optionButton the menu panel
// with its menu button; it shows and hides its handles where the second
// editor shows and hides its editing tools. Main thread only; private to the
// frame editors' library.
#include <cstdint>
#include <string>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Geometry.h"

namespace Frames::playback
{
inline managed::Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

inline void Log(const char* text)
{
    VeltoEngine::Debug::Log(Text(text).Get());
}

inline void LogNumber(const char* text, int32_t number)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(Text(text).Get(), managed::Strings::ToString(number).Get()).Get());
}

inline void LogFlag(const char* text, bool value)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(Text(text).Get(), Text(value ? "True" : "False").Get()).Get());
}

inline VeltoEngine::GameObject* Require(VeltoEngine::GameObject* object, const char* what)
{
    if (object == nullptr)
        managed::RaiseNullReferenceException(what);
    return object;
}

// The editing and the playback layer, looked up by name at every use.
inline int32_t EditingLayer()
{
    return VeltoEngine::LayerMask::NameToLayer(Text(ContentNames::kEditingLayer).Get());
}
inline int32_t PlaybackLayer()
{
    return VeltoEngine::LayerMask::NameToLayer(Text(ContentNames::kPlaybackLayer).Get());
}

inline EditorAudioSource& Audio()
{
    return GetEditorService<EditorAudioSource>();
}
inline EditorAnimatorParameters& Animators()
{
    return GetEditorService<EditorAnimatorParameters>();
}

// The local date and time as the export's folder stamp (one file-name
// element), and the export's folder tests under the persistent data folder
// (class library I/O errors on failure).
std::string ExportTimeStamp();
bool FolderExists(const std::string& name);
void CreateFolder(const std::string& name);

// Every object of the group on (`on`) or off: an object whose name holds the
// fixed part keeps active and has its behaviour of the fixed kind switched.
void SwitchGroup(managed::Array<managed::Ref<VeltoEngine::GameObject>>* group, bool on);

// The entry of the array, or the null-reference failure.
template <class A> VeltoEngine::GameObject* Entry(A* array, int32_t index, const char* what)
{
    if (array == nullptr || index >= array->GetLength() || !(*array)[index])
        managed::RaiseNullReferenceException(what);
    return (*array)[index].Get();
}

// The oneShotFlags entries set while a deletion and an insertion run.
inline constexpr int32_t kDeleteRunningSwitch = 16;
inline constexpr int32_t kInsertRunningSwitch = 19;

template <class E> struct PlaybackOps;

template <> struct PlaybackOps<FrameEditorB>
{
    static constexpr bool kSecondEditor = true;
    static bool& Playing(FrameEditorB& e) { return e.playing; }
    static bool& PlayOnce(FrameEditorB& e) { return e.playOnce; }
    static int32_t First(FrameEditorB& e) { return e.scrubFirst; }
    static int32_t Last(FrameEditorB& e) { return e.scrubLast; }
    static void SetFirst(FrameEditorB& e, int32_t frame) { e.scrubFirst = frame; }
    static IntStack& Jumps(FrameEditorB& e) { return *e.jumpUndoStack; }
    static VeltoEngine::GameObject* ServiceObject(FrameEditorB& e) { return e.ServiceGameObject(); }
    static void SetFigureLayer(FrameEditorB& e, int32_t layer)
    {
        if (!e.figureTransforms)
            managed::RaiseNullReferenceException("The figure's transforms are missing.");
        for (const managed::Ref<VeltoEngine::Transform>& entry : *e.figureTransforms)
        {
            if (!entry)
                managed::RaiseNullReferenceException("A figure transform is missing.");
            entry->get_gameObject()->set_layer(layer);
        }
    }
    static VeltoEngine::GameObject* PlayButton(FrameEditorB& e, bool menu)
    {
        const managed::Ref<VeltoEngine::Behaviour>& button = menu ? e.menuPlayButton : e.playButton;
        if (!button)
            managed::RaiseNullReferenceException("The play button's animator is missing.");
        return button->get_gameObject().Get();
    }
    static VeltoEngine::GameObject* MenuPanel(FrameEditorB& e) { return Require(e.menuPanelObject.Get(), "The menu panel is missing."); }
    // The menu button whose open bool shows the menu panel again.
    static VeltoEngine::GameObject* MenuPanelButton(FrameEditorB& e) { return Entry(e.menuButtons.Get(), 2, "The third menu button is missing."); }
    static VeltoEngine::GameObject* Ghost(FrameEditorB& e, int32_t which)
    {
        const managed::Ref<VeltoEngine::GameObject>* ghosts[] = {&e.ghostFigureA, &e.ghostFigureB, &e.ghostFigureC, &e.ghostFigureD};
        return Require(ghosts[which]->Get(), "An onion-skin figure is missing.");
    }
    static VeltoEngine::GameObject* KeyToggle(FrameEditorB& e) { return Require(e.keyToggleObject.Get(), "The key-toggle object is missing."); }
    static VeltoEngine::GameObject* MenuObject(FrameEditorB& e) { return Require(e.menuObject.Get(), "The menu object is missing."); }
    static VeltoEngine::GameObject* MenuButton(FrameEditorB& e, int32_t index) { return Entry(e.menuButtons.Get(), index, "A menu button is missing."); }
    static VeltoEngine::GameObject* ModalOverlay(FrameEditorB& e) { return Require(e.modalOverlay.Get(), "The modal overlay is missing."); }
    static managed::Array<managed::Ref<VeltoEngine::GameObject>>* Group(FrameEditorB& e) { return e.coroutineGroup.Get(); }
    static VeltoEngine::GameObject* RecordIndicator(FrameEditorB& e) { return e.recordIndicator.Get(); }
    static void SetEditingVisible(FrameEditorB& e, bool visible) { GetFrameEditorBCommands().SetEditingVisible(e, visible); }
    static void Apply(FrameEditorB& e, int32_t frame) { e.ApplyFrame(frame); }
    static void AfterStartApply(FrameEditorB&) {}
    static void AfterExportApply(FrameEditorB&) {}
    static void Stop(FrameEditorB& e) { GetFrameEditorBCommands().StopPlayback(e); }
    static void RecordJumpUndo(FrameEditorB& e) { GetFrameEditorBCommands().RecordUndo(e, FrameUndoAction::Jump); }
    static void ShowStopMessage(FrameEditorB& e) { e.ShowTableMessage(PlaybackTexts::kStopKey); }
};

template <> struct PlaybackOps<FrameEditorA>
{
    static constexpr bool kSecondEditor = false;
    static bool& Playing(FrameEditorA& e) { return e.isPlaying; }
    static bool& PlayOnce(FrameEditorA& e) { return e.playViaMainButton; }
    static int32_t First(FrameEditorA& e) { return e.rangeStart; }
    static int32_t Last(FrameEditorA& e) { return e.rangeEnd; }
    static void SetFirst(FrameEditorA& e, int32_t frame) { e.rangeStart = frame; }
    static FrameEditorA::FrameNumberStack& Jumps(FrameEditorA& e) { return *e.jumpHistory; }
    static VeltoEngine::GameObject* ServiceObject(FrameEditorA& e) { return Require(e.serviceObject.Get(), "The frame editor has no service object."); }
    static void SetFigureLayer(FrameEditorA& e, int32_t layer)
    {
        if (!e.rendererGroup)
            managed::RaiseNullReferenceException("The renderer group is missing.");
        for (const managed::Ref<VeltoEngine::Component>& entry : *e.rendererGroup)
        {
            if (!entry)
                managed::RaiseNullReferenceException("A renderer of the group is missing.");
            entry->get_gameObject()->set_layer(layer);
        }
    }
    static VeltoEngine::GameObject* PlayButton(FrameEditorA& e, bool menu)
    {
        return Require((menu ? e.menuPlayButton : e.playButton).Get(), "The play button's animator is missing.");
    }
    static VeltoEngine::GameObject* MenuPanel(FrameEditorA& e) { return Require(e.optionOverlay.Get(), "The option's overlay object is missing."); }
    static VeltoEngine::GameObject* MenuPanelButton(FrameEditorA& e) { return Require(e.optionButton.Get(), "The option button is missing."); }
    static VeltoEngine::GameObject* Ghost(FrameEditorA& e, int32_t which)
    {
        if (!e.ghosts || which >= e.ghosts->GetLength() || !(*e.ghosts)[which])
            managed::RaiseNullReferenceException("A ghost figure is missing.");
        return Require((*e.ghosts)[which]->figure.Get(), "A ghost figure is missing.");
    }
    static VeltoEngine::GameObject* KeyToggle(FrameEditorA& e) { return Require(e.guideObject.Get(), "The key-toggle object is missing."); }
    static VeltoEngine::GameObject* MenuObject(FrameEditorA& e) { return Require(e.menuObject.Get(), "The menu object is missing."); }
    static VeltoEngine::GameObject* MenuButton(FrameEditorA& e, int32_t index) { return Entry(e.menuButtons.Get(), index, "A menu button is missing."); }
    static VeltoEngine::GameObject* ModalOverlay(FrameEditorA& e) { return Require(e.modalOverlay.Get(), "The modal overlay is missing."); }
    static managed::Array<managed::Ref<VeltoEngine::GameObject>>* Group(FrameEditorA& e) { return e.coroutineGroup.Get(); }
    static VeltoEngine::GameObject* RecordIndicator(FrameEditorA& e) { return e.recordIndicator.Get(); }
    static void SetEditingVisible(FrameEditorA& e, bool visible) { e.SetHandlesVisible(visible); }
    static void Apply(FrameEditorA& e, int32_t frame) { e.ApplyFrame(frame, false); }
    static void AfterStartApply(FrameEditorA& e) { GetFrameNavigationServices().CaptureJointPoints(e); }
    static void AfterExportApply(FrameEditorA& e)
    {
        e.UpdateIkSolvers();
        GetFrameNavigationServices().CaptureJointPoints(e);
    }
    static void Stop(FrameEditorA& e) { e.StopPlayback(); }
    static void RecordJumpUndo(FrameEditorA& e) { GetFrameNavigationServices().PushStepUndo(e, FrameStepUndo::Jump); }
    static void ShowStopMessage(FrameEditorA& e) { e.ShowTableMessage(PlaybackTexts::kStopKey); }
};

// The four onion-skin figures hidden.
template <class E> void HideGhosts(E& e)
{
    for (int32_t g = 0; g < 4; ++g)
        PlaybackOps<E>::Ghost(e, g)->SetActive(false);
}

// The stop of playback, export or recording, the same for both editors:
// steps 1 to 7, the undo bookkeeping only for a playback that pushed the
// frame it started from (an export or a recording pushes none), then the
// running playback's stepper and play toggle ended.
template <class E> void StopPlaybackSteps(E& e)
{
    using P = PlaybackOps<E>;
    P::ShowStopMessage(e);
    VeltoEngine::GameObject* service = P::ServiceObject(e);
    if (Audio().IsPlaying(service))
        Audio().Stop(service);
    P::Playing(e) = !P::Playing(e);
    Animators().SetBool(P::PlayButton(e, P::PlayOnce(e)), Text(PlaybackTexts::kPlayStateParameter).Get(), P::Playing(e));
    P::PlayOnce(e) = false;
    P::SetEditingVisible(e, !P::Playing(e));
    P::SetFigureLayer(e, EditingLayer());
    if (Animators().GetBool(P::MenuPanelButton(e), Text(PlaybackTexts::kMenuPanelParameter).Get()))
        P::MenuPanel(e)->SetActive(true);
    if (e.startFramePushed)
    {
        e.startFramePushed = false;
        auto& jumps = P::Jumps(e);
        if (jumps.GetCount() > 0 && jumps.Peek() == e.currentFrame)
            jumps.Pop();
        else if (jumps.GetCount() > 0)
            P::RecordJumpUndo(e);
    }
    VeltoEngine::Application::set_targetFrameRate(-1);
    Audio().Stop(e.get_gameObject().Get());
    // The stop ends the running playback's stepper and play toggle: a
    // stepper still in its wait must not step beside the next playback's.
    e.playStepping = false;
    ++e.playbackNumber;
}
} // namespace Frames::playback
