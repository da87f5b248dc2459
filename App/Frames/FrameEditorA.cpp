/*
 * Moves the first frame editor from frame to frame, adds a frame when a forward step leaves the
 * last one, and shows the short messages that go with it. A step writes the pose of the frame
 * being left where needed, changes currentFrame, then applies the new frame's snapshot where there
 * is one to show. The pose work itself goes through the frame navigation services. Snapshots and
 * texts sit in two lists that grow together and are indexed by frame number, starting at 1. The
 * class also registers its members with the managed runtime, and its coroutines are started by
 * those names.
 */
#include "App/Frames/FrameEditorA.h"

#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::Color;
using VeltoEngine::GameObject;
using VeltoEngine::Vector3;

// The thumbnail capture's and restore's members (FrameEditorThumbnails.cpp).
void DescribeFrameEditorAThumbnails(managed::ClassBuilder<FrameEditorA>& d);

namespace
{
FrameEditorAStatics& EditorStatics()
{
    return *managed::GetStatics<FrameEditorAStatics>();
}

// A combined delegate of another class in the slot is the invalid cast a
// typed event would raise.
Ref<FrameEditorA::FrameChangedHandler> AsFrameChanged(const Ref<managed::Delegate>& combined)
{
    return managed::Cast<FrameEditorA::FrameChangedHandler>(combined.Get());
}

// Clears the editor's busy flag when the entry ends, also when a hook or a
// handler raised: a flag left set would lock every later entry.
class BusyScope
{
public:
    // Sets the flag without looking at its old value, and the destructor writes false rather than
    // that old value. Scopes therefore must not nest: the inner one would unlock the editor while
    // the outer one still runs. GoToNextFrame and GoToPreviousFrame return on a set flag before
    // they make one.
    explicit BusyScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~BusyScope() { m_Flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_Flag;
};

Ref<VeltoEngine::UI::Graphic> GraphicOf(GameObject* holder)
{
    if (holder == nullptr)
        managed::RaiseNullReferenceException("The feedback object is missing.");
    return holder->GetComponent<VeltoEngine::UI::Graphic>();
}

Ref<VeltoEngine::UI::Text> TextOf(GameObject* holder)
{
    if (holder == nullptr)
        managed::RaiseNullReferenceException("The label object is missing.");
    return holder->GetComponent<VeltoEngine::UI::Text>();
}
} // namespace

// The same two slots are described twice: here as fields of the holder object and in
// FrameEditorA::Describe as static fields of the editor. Both descriptions point at the same
// members, so a change to a slot's name or type has to be made in both.
void FrameEditorAStatics::Describe(managed::ClassBuilder<FrameEditorAStatics>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "FrameEditorA/Statics", kAppAssembly);
    d.Field("FrameChanged", &FrameEditorAStatics::FrameChanged, kFieldPrivate | kFieldStatic);
    d.Field("FrameLimit", &FrameEditorAStatics::FrameLimit, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FrameEditorAStatics)

void FrameEditorA::Describe(managed::ClassBuilder<FrameEditorA>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kFramesNamespace, "FrameEditorA", kAppAssembly).Flags(kTypeSealed);
    d.StaticField("FrameChanged", &FrameEditorAStatics::FrameChanged, kFieldPrivate);
    d.StaticField("FrameLimit", &FrameEditorAStatics::FrameLimit, kFieldPublic);
    // The quoted name and the member pointer are given separately. Renaming the C++ member leaves
    // the registered name as it was, and code that looks a field up by name depends on the quoted
    // one.
    d.Field("frames", &FrameEditorA::frames, kFieldPublic);
    d.Field("frameTexts", &FrameEditorA::frameTexts, kFieldPublic);
    d.Field("currentFrame", &FrameEditorA::currentFrame, kFieldPublic);
    d.Field("frameCount", &FrameEditorA::frameCount, kFieldPublic);
    d.Field("maxFrames", &FrameEditorA::maxFrames, kFieldPublic);
    d.Field("rangeStart", &FrameEditorA::rangeStart, kFieldPublic);
    d.Field("rangeEnd", &FrameEditorA::rangeEnd, kFieldPublic);
    d.Field("isPlaying", &FrameEditorA::isPlaying, kFieldPublic);
    d.Field("isBusy", &FrameEditorA::isBusy, kFieldPublic);
    d.Field("isModal", &FrameEditorA::isModal, kFieldPublic);
    d.Field("openPanelCount", &FrameEditorA::openPanelCount, kFieldPublic);
    d.Field("captureOnLeave", &FrameEditorA::captureOnLeave, kFieldPublic);
    d.Field("updatedSinceStep", &FrameEditorA::updatedSinceStep, kFieldPublic);
    d.Field("frameAppended", &FrameEditorA::frameAppended, kFieldPublic);
    d.Field("anchorCache", &FrameEditorA::anchorCache, kFieldPublic);
    d.Field("ghostsDirty", &FrameEditorA::ghostsDirty, kFieldPublic);
    d.Field("replayingUndo", &FrameEditorA::replayingUndo, kFieldPublic);
    d.Field("textEntryOpen", &FrameEditorA::textEntryOpen, kFieldPublic);
    d.Field("scrubMode", &FrameEditorA::scrubMode, kFieldPublic);
    d.Field("addedFrames", &FrameEditorA::addedFrames, kFieldPublic);
    d.Field("positionedParts", &FrameEditorA::positionedParts, kFieldPublic);
    d.Field("feedbackGraphicA", &FrameEditorA::feedbackGraphicA, kFieldPublic);
    d.Field("feedbackGraphicB", &FrameEditorA::feedbackGraphicB, kFieldPublic);
    d.Field("messageLabel", &FrameEditorA::messageLabel, kFieldPublic);
    d.Field("frameLabel", &FrameEditorA::frameLabel, kFieldPublic);
    d.Field("maxReachedPopup", &FrameEditorA::maxReachedPopup, kFieldPublic);
    d.Field("frameLabelScale", &FrameEditorA::frameLabelScale, kFieldPublic);
    d.Field("textTable", &FrameEditorA::textTable, kFieldPublic);
    d.Field("messageTimerActive", &FrameEditorA::messageTimerActive, kFieldPublic);
    d.Field("messageShownAt", &FrameEditorA::messageShownAt, kFieldPublic);
    d.Field("rotatedParts", &FrameEditorA::rotatedParts, kFieldPublic);
    d.Field("bones", &FrameEditorA::bones, kFieldPublic);
    d.Field("rootHandle", &FrameEditorA::rootHandle, kFieldPublic);
    d.Field("freePart", &FrameEditorA::freePart, kFieldPublic);
    d.Field("rootOrientation", &FrameEditorA::rootOrientation, kFieldPublic);
    d.Field("handles", &FrameEditorA::handles, kFieldPublic);
    d.Field("handleRoot", &FrameEditorA::handleRoot, kFieldPublic);
    d.Field("ikComponents", &FrameEditorA::ikComponents, kFieldPublic);
    d.Field("ghosts", &FrameEditorA::ghosts, kFieldPublic);
    d.Field("ghostsEnabled", &FrameEditorA::ghostsEnabled, kFieldPublic);
    d.Field("appMode", &FrameEditorA::appMode, kFieldPublic);
    d.Field("startState", &FrameEditorA::startState, kFieldPublic);
    d.Field("poseCount", &FrameEditorA::poseCount, kFieldPublic);
    d.Field("poseThumbnails", &FrameEditorA::poseThumbnails, kFieldPublic);
    d.Field("placeholderThumbnail", &FrameEditorA::placeholderThumbnail, kFieldPublic);
    d.Field("poseUndoCopies", &FrameEditorA::poseUndoCopies, kFieldPublic);
    d.Field("savingPose", &FrameEditorA::savingPose, kFieldPublic);
    d.Field("captureTexture", &FrameEditorA::captureTexture, kFieldPublic);
    d.Field("previewVisible", &FrameEditorA::previewVisible, kFieldPublic);
    d.Field("previewRect", &FrameEditorA::previewRect, kFieldPublic);
    d.Field("previewTarget", &FrameEditorA::previewTarget, kFieldPublic);
    d.Field("captureBlocksKeys", &FrameEditorA::captureBlocksKeys, kFieldPublic);
    d.Field("leaveRequested", &FrameEditorA::leaveRequested, kFieldPublic);
    d.Field("leavePending", &FrameEditorA::leavePending, kFieldPublic);
    d.Field("quitQuestion", &FrameEditorA::quitQuestion, kFieldPublic);
    d.Field("dimBackground", &FrameEditorA::dimBackground, kFieldPublic);
    d.Field("libraryFullPanel", &FrameEditorA::libraryFullPanel, kFieldPublic);
    d.Field("deletePanelLabel", &FrameEditorA::deletePanelLabel, kFieldPublic);
    d.Field("editorLink", &FrameEditorA::editorLink, kFieldPublic);
    d.Field("deletedFrames", &FrameEditorA::deletedFrames, kFieldPublic);
    d.Field("deletedSnapshots", &FrameEditorA::deletedSnapshots, kFieldPublic);
    d.Field("deletedTexts", &FrameEditorA::deletedTexts, kFieldPublic);
    d.Field("oneShotFlags", &FrameEditorA::oneShotFlags, kFieldPublic);
    d.Field("pauseHold", &FrameEditorA::pauseHold, kFieldPublic);
    d.Field("blockerRefreshRunning", &FrameEditorA::blockerRefreshRunning, kFieldPublic);
    d.Field("blocker", &FrameEditorA::blocker, kFieldPublic);
    d.Field("modeSwitchRecord", &FrameEditorA::modeSwitchRecord, kFieldPublic);
    d.Field("touchOpened", &FrameEditorA::touchOpened, kFieldPublic);
    d.Field("serviceObject", &FrameEditorA::serviceObject, kFieldPublic);
    d.Field("leavingOverlay", &FrameEditorA::leavingOverlay, kFieldPublic);
    d.Field("loadingOverlay", &FrameEditorA::loadingOverlay, kFieldPublic);
    d.Field("savingOverlay", &FrameEditorA::savingOverlay, kFieldPublic);
    d.Field("sequenceHost", &FrameEditorA::sequenceHost, kFieldPublic);
    d.Field("buttonParent", &FrameEditorA::buttonParent, kFieldPublic);
    d.Field("selectionHudObject", &FrameEditorA::selectionHudObject, kFieldPublic);
    d.Field("figure", &FrameEditorA::figure, kFieldPublic);
    d.Field("backgroundQuad", &FrameEditorA::backgroundQuad, kFieldPublic);
    d.Field("guideObject", &FrameEditorA::guideObject, kFieldPublic);
    d.Field("guideSwitch", &FrameEditorA::guideSwitch, kFieldPublic);
    d.Field("sketchObject", &FrameEditorA::sketchObject, kFieldPublic);
    d.Field("settingsObject", &FrameEditorA::settingsObject, kFieldPublic);
    d.Field("menuPanel", &FrameEditorA::menuPanel, kFieldPublic);
    d.Field("settingsButton", &FrameEditorA::settingsButton, kFieldPublic);
    d.Field("optionOverlay", &FrameEditorA::optionOverlay, kFieldPublic);
    d.Field("lastCharacter", &FrameEditorA::lastCharacter, kFieldPublic);
    d.Field("holdPressed", &FrameEditorA::holdPressed, kFieldPublic);
    d.Field("holdReleased", &FrameEditorA::holdReleased, kFieldPublic);
    d.Field("noteLogged", &FrameEditorA::noteLogged, kFieldPublic);
    d.Field("libraryPanel", &FrameEditorA::libraryPanel, kFieldPublic);
    d.Field("libraryStrip", &FrameEditorA::libraryStrip, kFieldPublic);
    d.Field("frameTimeline", &FrameEditorA::frameTimeline, kFieldPublic);
    d.Field("frameTimelineB", &FrameEditorA::frameTimelineB, kFieldPublic);
    d.Field("handleButtonA", &FrameEditorA::handleButtonA, kFieldPublic);
    d.Field("handleButtonB", &FrameEditorA::handleButtonB, kFieldPublic);
    d.Field("feedbackCompanionA", &FrameEditorA::feedbackCompanionA, kFieldPublic);
    d.Field("feedbackCompanionB", &FrameEditorA::feedbackCompanionB, kFieldPublic);
    d.Field("projectPanelObject", &FrameEditorA::projectPanelObject, kFieldPublic);
    d.Field("popups", &FrameEditorA::popups, kFieldPublic);
    d.Field("guideGroup", &FrameEditorA::guideGroup, kFieldPublic);
    d.Field("handleSetA", &FrameEditorA::handleSetA, kFieldPublic);
    d.Field("handleSetB", &FrameEditorA::handleSetB, kFieldPublic);
    d.Field("highlightMaterial", &FrameEditorA::highlightMaterial, kFieldPublic);
    d.Field("modeName", &FrameEditorA::modeName, kFieldPublic);
    d.Field("startTime", &FrameEditorA::startTime, kFieldPublic);
    d.Field("extraValue", &FrameEditorA::extraValue, kFieldPublic);
    d.Field("startFlagA", &FrameEditorA::startFlagA, kFieldPublic);
    d.Field("startFlagB", &FrameEditorA::startFlagB, kFieldPublic);
    d.Field("jumpHistory", &FrameEditorA::jumpHistory, kFieldPublic);
    d.Field("countChanges", &FrameEditorA::countChanges, kFieldPublic);
    d.Field("countCutFrames", &FrameEditorA::countCutFrames, kFieldPublic);
    d.Field("countCutTexts", &FrameEditorA::countCutTexts, kFieldPublic);
    d.Field("scrubPosition", &FrameEditorA::scrubPosition, kFieldPublic);
    d.Field("pressFrame", &FrameEditorA::pressFrame, kFieldPublic);
    d.Field("handleModeA", &FrameEditorA::handleModeA, kFieldPublic);
    d.Field("handleModeB", &FrameEditorA::handleModeB, kFieldPublic);
    d.Field("cameraLocked", &FrameEditorA::cameraLocked, kFieldPublic);
    d.Field("sketchOn", &FrameEditorA::sketchOn, kFieldPublic);
    d.Field("switchAfterSave", &FrameEditorA::switchAfterSave, kFieldPublic);
    d.Field("switchTarget", &FrameEditorA::switchTarget, kFieldPublic);
    d.Field("deferredUnload", &FrameEditorA::deferredUnload, kFieldPublic);
    d.Field("posePanel", &FrameEditorA::posePanel, kFieldPublic);
    d.Field("posePanelLabel", &FrameEditorA::posePanelLabel, kFieldPublic);
    d.Field("deletePanel", &FrameEditorA::deletePanel, kFieldPublic);
    d.Field("stripContent", &FrameEditorA::stripContent, kFieldPublic);
    d.Field("stripTemplate", &FrameEditorA::stripTemplate, kFieldPublic);
    d.Field("stripItems", &FrameEditorA::stripItems, kFieldPublic);
    d.Field("libraryOpen", &FrameEditorA::libraryOpen, kFieldPublic);
    d.Field("pickedKind", &FrameEditorA::pickedKind, kFieldPublic);
    d.Method<&FrameEditorA::add_FrameChanged>("add_FrameChanged", kStatic).Params({"value"});
    d.Method<&FrameEditorA::remove_FrameChanged>("remove_FrameChanged", kStatic).Params({"value"});
    d.Method<&FrameEditorA::GoToNextFrame>("GoToNextFrame");
    d.Method<&FrameEditorA::GoToPreviousFrame>("GoToPreviousFrame");
    d.Method<&FrameEditorA::StepForward>("StepForward");
    d.Method<&FrameEditorA::StepBackward>("StepBackward");
    d.Method<&FrameEditorA::OnTimelineMoved>("OnTimelineMoved").Params({"frame"});
    d.Method<&FrameEditorA::SaveCurrentFrame>("SaveCurrentFrame");
    d.Method<&FrameEditorA::CaptureFrame>("CaptureFrame").Params({"frame"});
    d.Method<&FrameEditorA::ApplyFrame>("ApplyFrame").Params({"index", "skipExtraRotations"});
    d.Method<&FrameEditorA::SetHandlesVisible>("SetHandlesVisible").Params({"visible"});
    d.Method<&FrameEditorA::StopPlayback>("StopPlayback");
    d.Method<&FrameEditorA::ShowNeighbourGhosts>("ShowNeighbourGhosts");
    d.Method<&FrameEditorA::PlaceGhost>("PlaceGhost").Params({"index", "slot"});
    d.Method<&FrameEditorA::ShowGhostOfFrame>("ShowGhostOfFrame").Params({"index"});
    d.Method<&FrameEditorA::UpdateIkSolvers>("UpdateIkSolvers");
    d.Method<&FrameEditorA::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&FrameEditorA::OnSavePose>("OnSavePose");
    d.Method<&FrameEditorA::SavePoseToLibrary>("SavePoseToLibrary");
    d.Method<&FrameEditorA::LoadPoseFromLibrary>("LoadPoseFromLibrary").Params({"pose"});
    d.Method<&FrameEditorA::DeleteLibraryPose>("DeleteLibraryPose");
    d.Method<&FrameEditorA::SaveCapturedImage>("SaveCapturedImage").Params({"texture"});
    d.Method<&FrameEditorA::ShrinkPreview>("ShrinkPreview");
    d.Method<&FrameEditorA::LoadThumbnailsRoutine>("LoadThumbnailsRoutine", kMethodPrivate);
    d.Method<&FrameEditorA::ApplyLoadedPoseRoutine>("ApplyLoadedPoseRoutine", kMethodPrivate);
    DescribeFrameEditorAThumbnails(d);
    d.Method<&FrameEditorA::SaveProjectFile>("SaveProjectFile").Params({"path"});
    d.Method<&FrameEditorA::LoadProjectFile>("LoadProjectFile").Params({"path"});
    d.Method<&FrameEditorA::LoadProjectText>("LoadProjectText").Params({"text"});
    d.Method<&FrameEditorA::FinishProjectLoad>("FinishProjectLoad");
    d.Method<&FrameEditorA::SetCurrentFrameEdited>("SetCurrentFrameEdited").Params({"value"});
    d.Method<&FrameEditorA::IsCurrentFrameEdited>("IsCurrentFrameEdited");
    d.Method<&FrameEditorA::SetFeedbackAlpha>("SetFeedbackAlpha").Params({"code", "alpha"});
    d.Method<&FrameEditorA::ShowMessage>("ShowMessage").Params({"text"});
    // This routine, PulseFrameLabel and ShowMaxReachedPopup are started by name through
    // StartNamedCoroutine. The name registered here must equal the text constant passed there, and
    // the compiler cannot check that the two agree.
    d.Method<&FrameEditorA::HideMessageLater>("HideMessageLater", kMethodPrivate);
    d.Method<&FrameEditorA::LoadTextTable>("LoadTextTable");
    d.Method<&FrameEditorA::PulseFrameLabel>("PulseFrameLabel", kMethodPrivate);
    d.Method<&FrameEditorA::ShowMaxReachedPopup>("ShowMaxReachedPopup", kMethodPrivate);
    d.Method<&FrameEditorA::InsertFrameRoutine>("InsertFrameRoutine", kMethodPrivate).Params({"i"});
    d.Method<&FrameEditorA::DeleteFrameRoutine>("DeleteFrameRoutine", kMethodPrivate).Params({"i"});
    d.Method<&FrameEditorA::RemoveEntryRoutine>("RemoveEntryRoutine", kMethodPrivate).Params({"i"});
    d.Method<&FrameEditorA::StartInsertFrame>("StartInsertFrame").Params({"i"});
    d.Method<&FrameEditorA::StartDeleteFrame>("StartDeleteFrame").Params({"i"});
    d.Method<&FrameEditorA::StartRemoveEntry>("StartRemoveEntry").Params({"i"});
    d.Method<&FrameEditorA::UndoAddFrame>("UndoAddFrame");
    d.Method<&FrameEditorA::UndoDeleteFrame>("UndoDeleteFrame");
    d.Method<&FrameEditorA::ShortPauseRoutine>(FramesTexts::kShortPauseRoutineA, kMethodPrivate);
    d.Method<&FrameEditorA::PlainWaitRoutine>(FramesTexts::kPlainWaitRoutineA, kMethodPrivate);
    d.Method<&FrameEditorA::BlockerRefreshRoutine>(FramesTexts::kBlockerRefreshRoutineA, kMethodPrivate);
    d.Method<&FrameEditorA::DelayedSceneLoadRoutine>(FramesTexts::kDelayedSceneLoadRoutineA, kMethodPrivate);
    d.Method<&FrameEditorA::UpdateBlocker>("UpdateBlocker");
    // Start and Update here, like LateUpdate above, are messages the engine reaches by name, so
    // their spelling matters although no code in this class calls them.
    d.Method<&FrameEditorA::Start>("Start", kMethodPrivate);
    d.Method<&FrameEditorA::Update>("Update", kMethodPrivate);
    d.Method<&FrameEditorA::UndoNext>("UndoNext");
    d.Method<&FrameEditorA::UndoPrevious>("UndoPrevious");
    d.Method<&FrameEditorA::UndoJump>("UndoJump");
    d.Method<&FrameEditorA::UndoPoseChange>("UndoPoseChange");
    d.Method<&FrameEditorA::UndoFrameCountChange>("UndoFrameCountChange");
    d.Method<&FrameEditorA::RequestUndo>("RequestUndo");
    d.Method<&FrameEditorA::CancelDeferredUnload>("CancelDeferredUnload");
    d.Method<&FrameEditorA::RefreshPanelBlocker>("RefreshPanelBlocker");
    d.Method<&FrameEditorA::SetSideObjects>("SetSideObjects").Params({"value"});
    d.Method<&FrameEditorA::LoadPendingModeScene>("LoadPendingModeScene");
    d.Method<&FrameEditorA::RequestLeave>("RequestLeave");
    d.Method<&FrameEditorA::HideHelpOverlay>("HideHelpOverlay");
    d.Method<&FrameEditorA::RefreshTimelines>("RefreshTimelines");
    d.Method<&FrameEditorA::ToggleSwitch>("ToggleSwitch").Params({"switchObject"});
    d.Method<&FrameEditorA::ToggleGhosts>("ToggleGhosts").Params({"button"});
    d.Method<&FrameEditorA::OnCameraLockButton>("OnCameraLockButton").Params({"button"});
    d.Method<&FrameEditorA::ToggleCameraLock>("ToggleCameraLock");
    d.Method<&FrameEditorA::ToggleHandleModeA>("ToggleHandleModeA");
    d.Method<&FrameEditorA::ToggleHandleModeB>("ToggleHandleModeB");
    d.Method<&FrameEditorA::ApplyHandleModes>("ApplyHandleModes");
    d.Method<&FrameEditorA::ToggleSketch>("ToggleSketch").Params({"button"});
    d.Method<&FrameEditorA::ToggleSketchTool>("ToggleSketchTool").Params({"button"});
    d.Method<&FrameEditorA::OpenPanelByTouch>("OpenPanelByTouch").Params({"panel"});
    d.Method<&FrameEditorA::TogglePanelByTouch>("TogglePanelByTouch").Params({"panel"});
    d.Method<&FrameEditorA::ClosePanel>("ClosePanel").Params({"panel"});
    d.Method<&FrameEditorA::ToggleMenuPanel>("ToggleMenuPanel").Params({"panel"});
    d.Method<&FrameEditorA::OpenProjectListByTouch>("OpenProjectListByTouch");
    d.Method<&FrameEditorA::OpenNameEntryByTouch>("OpenNameEntryByTouch").Params({"panel"});
    d.Method<&FrameEditorA::TogglePopupPanel>("TogglePopupPanel");
    d.Method<&FrameEditorA::ToggleSharePanel>("ToggleSharePanel");
    d.Method<&FrameEditorA::RestoreCameraView>("RestoreCameraView");
    d.Method<&FrameEditorA::ToggleMute>("ToggleMute").Params({"button"});
    d.Method<&FrameEditorA::ToggleSettingsPanel>("ToggleSettingsPanel");
    d.Method<&FrameEditorA::CloseSettingsPanel>("CloseSettingsPanel");
    d.Method<&FrameEditorA::ToggleOverlayOption>("ToggleOverlayOption").Params({"button"});
    d.Method<&FrameEditorA::RecordCharacter>("RecordCharacter").Params({"code"});
    d.Method<&FrameEditorA::SetHoldPressed>("SetHoldPressed").Params({"button"});
    d.Method<&FrameEditorA::SetHoldReleased>("SetHoldReleased").Params({"button"});
    d.Method<&FrameEditorA::LogNote>("LogNote");
    d.Method<&FrameEditorA::IgnorePress>("IgnorePress");
    d.Method<&FrameEditorA::OpenUrlA>("OpenUrlA");
    d.Method<&FrameEditorA::OpenUrlB>("OpenUrlB");
    d.Method<&FrameEditorA::OpenUrlC>("OpenUrlC");
    d.Method<&FrameEditorA::OpenUrlOnTouch>("OpenUrlOnTouch");
    d.Method<&FrameEditorA::OpenUrlNative>("OpenUrlNative").Params({"address"});
    d.Method<&FrameEditorA::SaveAndSwitchMode>("SaveAndSwitchMode").Params({"target"});
    d.Method<&FrameEditorA::LeaveToMenu>("LeaveToMenu");
    d.Method<&FrameEditorA::OpenPoseLibrary>("OpenPoseLibrary");
    d.Method<&FrameEditorA::ClosePoseLibrary>("ClosePoseLibrary");
    d.Method<&FrameEditorA::BuildPoseStrip>("BuildPoseStrip");
    d.Method<&FrameEditorA::ShowPosePanel>("ShowPosePanel").Params({"pose"});
    d.Method<&FrameEditorA::ShowDeletePanel>("ShowDeletePanel").Params({"index"});
    d.Method<&FrameEditorA::LoadSelectedPose>("LoadSelectedPose");
    d.Method<&FrameEditorA::PickProjectFile>("PickProjectFile").Params({"kind"});
    d.Method<&FrameEditorA::OnProjectFilePicked>("OnProjectFilePicked").Params({"path"});
    d.Field("playViaMainButton", &FrameEditorA::playViaMainButton, kFieldPublic);
    d.Field("playStepping", &FrameEditorA::playStepping, kFieldPublic);
    d.Field("playStepperStarted", &FrameEditorA::playStepperStarted, kFieldPublic);
    // Left out of serialization, as startFramePushed is below: both hold state of the current run,
    // which scene data does not carry.
    d.Field("playbackNumber", &FrameEditorA::playbackNumber, kFieldPrivate | kFieldNotSerialized);
    d.Field("playFrame", &FrameEditorA::playFrame, kFieldPublic);
    d.Field("wait100ms", &FrameEditorA::wait100ms, kFieldPublic);
    d.Field("startFramePushed", &FrameEditorA::startFramePushed, kFieldPrivate | kFieldNotSerialized);
    d.Field("exportRunning", &FrameEditorA::exportRunning, kFieldPublic);
    d.Field("exportPrefix", &FrameEditorA::exportPrefix, kFieldPublic);
    d.Field("exportFolderName", &FrameEditorA::exportFolderName, kFieldPublic);
    d.Field("exportFrameCounter", &FrameEditorA::exportFrameCounter, kFieldPublic);
    d.Field("exportFrameRate", &FrameEditorA::exportFrameRate, kFieldPublic);
    d.Field("exportSizeMultiplier", &FrameEditorA::exportSizeMultiplier, kFieldPublic);
    d.Field("recordedVideoPath", &FrameEditorA::recordedVideoPath, kFieldPublic);
    d.Field("frameCountEntry", &FrameEditorA::frameCountEntry, kFieldPublic);
    d.Field("rendererGroup", &FrameEditorA::rendererGroup, kFieldPublic);
    d.Field("playButton", &FrameEditorA::playButton, kFieldPublic);
    d.Field("menuPlayButton", &FrameEditorA::menuPlayButton, kFieldPublic);
    d.Field("menuObject", &FrameEditorA::menuObject, kFieldPublic);
    d.Field("menuButtons", &FrameEditorA::menuButtons, kFieldPublic);
    d.Field("modalOverlay", &FrameEditorA::modalOverlay, kFieldPublic);
    d.Field("coroutineGroup", &FrameEditorA::coroutineGroup, kFieldPublic);
    d.Field("recordIndicator", &FrameEditorA::recordIndicator, kFieldPublic);
    d.Field("optionButton", &FrameEditorA::optionButton, kFieldPublic);
    d.Field("resetObjects", &FrameEditorA::resetObjects, kFieldPublic);
    d.Field("rootStartPosition", &FrameEditorA::rootStartPosition, kFieldPublic);
    d.Field("demoRunning", &FrameEditorA::demoRunning, kFieldPublic);
    d.Field("coroutineObjects", &FrameEditorA::coroutineObjects, kFieldPublic);
    d.Field("demoPointer", &FrameEditorA::demoPointer, kFieldPublic);
    d.Field("demoTarget", &FrameEditorA::demoTarget, kFieldPublic);
    d.Field("pointerRestA", &FrameEditorA::pointerRestA, kFieldPublic);
    d.Field("pointerRestB", &FrameEditorA::pointerRestB, kFieldPublic);
    d.Field("demoRunCount", &FrameEditorA::demoRunCount, kFieldPublic);
    d.Field("demoTimer", &FrameEditorA::demoTimer, kFieldPublic);
    // This name and the next come from the second editor's text constants, so editing those
    // constants changes what this class registers too.
    d.Method<&FrameEditorA::GuidedDemo>(FrameEditorBProjectTexts::kGuidedDemoRoutine, kMethodPrivate);
    d.Method<&FrameEditorA::FlagFlashRoutine>(FrameEditorBProjectTexts::kFlagFlashRoutine, kMethodPrivate).Params({"index"});
    d.Method<&FrameEditorA::StartFlagFlash>("StartFlagFlash").Params({"index"});
    d.Method<&FrameEditorA::SkipGuidedDemo>("SkipGuidedDemo");
    d.Method<&FrameEditorA::BeginPlayback>("BeginPlayback");
    d.Method<&FrameEditorA::PlayAnimation>("PlayAnimation");
    d.Method<&FrameEditorA::BeginVideoRecording>("BeginVideoRecording");
    d.Method<&FrameEditorA::BeginFrameExport>("BeginFrameExport");
    d.Method<&FrameEditorA::DeleteCurrentFrame>("DeleteCurrentFrame");
    d.Method<&FrameEditorA::InsertFrame>("InsertFrame");
    d.Method<&FrameEditorA::SetFrameCountFromInput>("SetFrameCountFromInput");
    d.Method<&FrameEditorA::ResizeFrameList>("ResizeFrameList");
    d.Method<&FrameEditorA::ResetCurrentPose>("ResetCurrentPose").Params({"confirmed"});
    d.Method<&FrameEditorA::ResetProject>("ResetProject").Params({"confirmed"});
    d.Method<&FrameEditorA::HandOverFrames>("HandOverFrames");
    d.Method<&FrameEditorA::LeaveLater>("LeaveLater", kMethodPrivate);
    d.Method<&FrameEditorA::PlaybackStepperHook>("PlaybackStepperHook");
    d.Method<&FrameEditorA::OnRecordingFinished>("OnRecordingFinished").Params({"path"});
    d.Method<&FrameEditorA::PlaybackRoutine>("PlaybackRoutine", kMethodPrivate);
    d.Method<&FrameEditorA::FrameStepperRoutine>("FrameStepperRoutine", kMethodPrivate);
    d.Method<&FrameEditorA::FrameExportRoutine>("FrameExportRoutine", kMethodPrivate);
    d.Method<&FrameEditorA::VideoRecordRoutine>("VideoRecordRoutine", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FrameEditorA)

FrameEditorA::FrameEditorA()
{
    // Copies the shared limit once. A later change of the static FrameLimit does not reach the
    // maxFrames of an editor that already exists, while get_FrameLimit returns the new value at
    // once.
    maxFrames = EditorStatics().FrameLimit;
    frames = managed::New<SnapshotList>();
    frameTexts = managed::New<TextList>();
    // Frame numbers start at 1 and index the lists directly, so frame 1 needs two entries, 0 and
    // 1. The steps below never go under frame 1, which leaves entry 0 as a filler. Each snapshot
    // gets its text at the same index, and StepForward keeps that pairing.
    for (int i = 0; i < 2; ++i)
    {
        Ref<FrameSnapshot> snapshot = managed::New<FrameSnapshot>();
        // An unedited frame is captured whenever it is left. Marked as edited, a starting frame is
        // captured only for the other two reasons in CaptureLeftFrame: it is the last frame, or
        // captureOnLeave is set.
        snapshot->edited = true;
        frames->Add(snapshot);
        frameTexts->Add(String::Create(""));
    }
    addedFrames = managed::New<FrameNumberStack>();
    poseThumbnails = managed::New<managed::Collections::Generic::List<Ref<VeltoEngine::Texture2D>>>();
    poseUndoCopies = managed::New<managed::Collections::Generic::Stack<Ref<FrameSnapshot>>>();
    // Starts empty, so ShowTableMessage finds no key and shows nothing until LoadTextTable has
    // filled it.
    textTable = managed::New<TextTable>();
    deletedFrames = managed::New<FrameNumberStack>();
    deletedSnapshots = managed::New<SnapshotStack>();
    deletedTexts = managed::New<TextStack>();
    oneShotFlags = managed::NewArray<bool>(30);
    jumpHistory = managed::New<FrameNumberStack>();
    countChanges = managed::New<FrameNumberStack>();
    countCutFrames = managed::New<managed::Collections::Generic::Stack<Ref<SnapshotList>>>();
    countCutTexts = managed::New<managed::Collections::Generic::Stack<Ref<TextList>>>();
    modeName = String::Create(FrameEditorATexts::kDefaultModeName);
    stripItems = managed::New<managed::Collections::Generic::List<Ref<GameObject>>>();
    wait100ms = managed::New<VeltoEngine::WaitForSeconds>(0.1f);
    exportPrefix = String::Create(FrameEditorTexts::kExportPrefix);
    exportFolderName = String::Create("");
}

// The lambda only computes the new value from the current one and has no other effect, so it may
// be run again if the slot changes meanwhile. Combining with null gives the other operand, so the
// first handler added to an empty slot simply becomes its value.
void FrameEditorA::add_FrameChanged(FrameChangedHandler* value)
{
    managed::ChangeField(EditorStatics().FrameChanged, value, [](FrameChangedHandler* current, FrameChangedHandler* added)
                         { return AsFrameChanged(managed::Delegate::Combine(current, added)); });
}

// With handlers A, B, A in the slot, removing A leaves A, B. Removing a handler that is not there
// changes nothing, and removing the last one leaves the slot null, which GoToNextFrame tests
// before it invokes.
void FrameEditorA::remove_FrameChanged(FrameChangedHandler* value)
{
    managed::ChangeField(EditorStatics().FrameChanged, value, [](FrameChangedHandler* current, FrameChangedHandler* removed)
                         { return AsFrameChanged(managed::Delegate::Remove(current, removed)); });
}

// The caller gets the handler list as it is at this moment. Delegates are immutable, so a handler
// that adds or removes another during Invoke changes the slot but not the list being run.
Ref<FrameEditorA::FrameChangedHandler> FrameEditorA::GetFrameChanged()
{
    return managed::ReadField(EditorStatics().FrameChanged);
}

int32_t FrameEditorA::get_FrameLimit()
{
    return EditorStatics().FrameLimit;
}

// Compares the loaded scene's whole name, case included, with the list in FramesTexts. A scene
// that is renamed or added counts as not belonging to the first editor until that list has its
// name.
bool FrameEditorA::IsActiveSceneFirstEditors()
{
    Ref<String> scene = VeltoEngine::Application::GetLoadedLevelName();
    for (const char* name : FramesTexts::kFirstEditorScenes)
        if (String::ToUTF8(scene.Get()) == name)
            return true;
    return false;
}

// Raises when the entry is null, so callers need no test of their own. The reference holds only as
// long as the list keeps this snapshot: do not use it after code that replaces or removes the
// entry.
FrameSnapshot& FrameEditorA::CurrentSnapshot()
{
    Ref<FrameSnapshot> snapshot = frames->GetItem(currentFrame);
    if (!snapshot)
        managed::RaiseNullReferenceException("The current frame holds no snapshot.");
    // The list keeps the snapshot alive for the caller's use.
    return *snapshot.Get();
}

// Writes the pose on screen into the frame only when one of three reasons holds: captureOnLeave is
// set, the frame is the last one, or it is not yet edited. With 5 frames, leaving an edited frame
// 3 with the flag clear keeps its stored pose, while leaving frame 5 always captures. The snapshot
// is looked at only when the first two tests fail.
void FrameEditorA::CaptureLeftFrame()
{
    if (captureOnLeave || currentFrame == frameCount || !CurrentSnapshot().edited)
        CaptureFrame(currentFrame);
}

void FrameEditorA::LeaveCurrentFrame()
{
    // Read before the capture below, which may overwrite the snapshot: the cache is to hold the
    // position stored up to now. Index 2 is the anchor part, the same index OnTimelineMoved uses
    // in positionedParts, so the two arrays must keep the same order.
    anchorCache = (*CurrentSnapshot().partPositions)[2];
    CaptureLeftFrame();
    // Cleared with every step. While it is still false, OnTimelineMoved puts the anchor part back
    // to the cached position.
    updatedSinceStep = false;
}

// Called before the step, so it acts on the frame being left: 5, 10, 15 and so on. Searching for
// unused assets is slow, and doing it at one frame in five spreads the cost.
void FrameEditorA::UnloadAssetsAtEveryFifthFrame()
{
    if (currentFrame % 5 == 0)
        VeltoEngine::Resources::UnloadUnusedAssets();
}

void FrameEditorA::StartNamedCoroutine(const char* name)
{
    StartCoroutineByName(String::Create(name).Get());
}

// True means the press was used up by stopping playback. Both callers test it first, so a press
// during playback stops it even while the editor is busy or modal, and takes no step.
bool FrameEditorA::StopPlaybackInstead()
{
    if (!isPlaying)
        return false;
    StopPlayback();
    return true;
}

void FrameEditorA::GoToNextFrame()
{
    if (StopPlaybackInstead() || isBusy || isModal)
        return;
    BusyScope busy(isBusy);
    // With frame 2 of 4 the plain next-frame text appears. On frame 4 of 4 with room left, the
    // new-frame text gets the separator and the number 5. At the maximum neither case holds and
    // StepForward shows the popup instead.
    if (currentFrame < frameCount)
        ShowTableMessage(FramesTexts::kNextFrameKey);
    else if (currentFrame == frameCount && currentFrame < maxFrames)
        ShowTableMessage(FramesTexts::kNewFrameKey,
                         managed::Strings::Concat(String::Create(FramesTexts::kNewFrameSeparator).Get(),
                                                  managed::Strings::ToString(currentFrame + 1).Get())
                             .Get());
    UnloadAssetsAtEveryFifthFrame();
    // Runs before the step, so handlers still see the old currentFrame and frameCount. The busy
    // flag is already set, so a handler that calls GoToNextFrame or GoToPreviousFrame returns
    // without a step. Going back and moving on the timeline do not raise the event.
    if (Ref<FrameChangedHandler> handlers = GetFrameChanged())
        handlers->Invoke();
    StepForward();
}

// Does the step without looking at playback, busy or modal state; GoToNextFrame makes those checks
// first. On a middle frame it moves on by one, on the last frame it adds a frame, and on the last
// frame at the maximum it stays and shows the popup.
void FrameEditorA::StepForward()
{
    const int32_t countBefore = frameCount;
    const int32_t frameBefore = currentFrame;
    bool appendedSnapshot = false;
    // Frame n lives at index n, so a new last frame needs an entry at frameCount + 1. With
    // frameCount 1 and two entries, 2 >= 2 holds and the entry for frame 2 is added. With more
    // entries than that, a spare snapshot is already there and is used again, which the test
    // before ApplyFrame treats differently.
    if (frameCount + 1 >= frames->GetCount() && currentFrame == frameCount)
    {
        frames->Add(managed::New<FrameSnapshot>());
        frameTexts->Add(String::Create(""));
        appendedSnapshot = true;
    }
    // Has to come before currentFrame changes, because it captures into the frame that
    // currentFrame names.
    LeaveCurrentFrame();
    bool createdLastFrame = false;
    if (currentFrame == frameCount)
    {
        if (frameCount >= maxFrames)
        {
            if (!maxReachedPopup)
                managed::RaiseNullReferenceException("The maximum-reached popup is missing.");
            // The popup's own active state tells whether its routine is still running, so repeated
            // presses at the maximum start it only once.
            if (!maxReachedPopup->get_activeSelf())
                StartNamedCoroutine(FramesTexts::kMaxReachedCoroutine);
        }
        else
        {
            // A step taken while an undo is replayed must not record itself, or undoing would fill
            // the undo history again. The new frame's number goes on addedFrames together with the
            // AddFrame record, so the two stay in step.
            if (!replayingUndo)
            {
                addedFrames->Push(currentFrame + 1);
                GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::AddFrame);
            }
            frameCount = currentFrame + 1;
            captureOnLeave = true;
            frameAppended = true;
            createdLastFrame = true;
        }
    }
    else if (!replayingUndo)
        GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::Next);
    // After an append frameCount has already grown, so this moves onto the new frame. At the
    // maximum the two are still equal and the editor stays where it is.
    if (currentFrame != frameCount)
        ++currentFrame;
    // Started after currentFrame and frameAppended are set, since PulseFrameLabel reads both to
    // write the label of an added frame.
    StartNamedCoroutine(FramesTexts::kPulseCoroutine);
    captureOnLeave = false;
    // Applies the snapshot except when there is none worth showing. Going from 4 to 5 of 5 meets
    // the first test, and any step that ends before the last frame meets the third. An added frame
    // that uses a spare entry meets the second and shows what that entry holds. A frame whose
    // snapshot was just made meets none, so the pose on screen stays as the start of the new
    // frame. Staying at the maximum applies nothing either.
    if (frameBefore == countBefore - 1 || (createdLastFrame && !appendedSnapshot) || currentFrame < frameCount)
        ApplyFrame(currentFrame, false);
    ghostsDirty = true;
    SetHandlesVisible(true);
}

// On frame 1 there is no message, undo record or move, but the label still pulses and the frame is
// still captured if it needs it. The step is done here rather than through StepBackward, so a
// change to one usually belongs in both.
void FrameEditorA::GoToPreviousFrame()
{
    if (StopPlaybackInstead() || isBusy || isModal)
        return;
    BusyScope busy(isBusy);
    if (currentFrame != 1)
    {
        ShowTableMessage(FramesTexts::kPreviousFrameKey);
        UnloadAssetsAtEveryFifthFrame();
    }
    StartNamedCoroutine(FramesTexts::kPulseCoroutine);
    // Pushed while currentFrame still names the frame being left, as in StepForward and
    // StepBackward; the undo service gets the editor in the state before the move.
    if (currentFrame != 1 && !replayingUndo)
        GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::Previous);
    LeaveCurrentFrame();
    if (currentFrame != 1)
    {
        --currentFrame;
        captureOnLeave = false;
        ApplyFrame(currentFrame, false);
        ghostsDirty = true;
    }
}

// Makes no playback, busy or modal check. In scrub mode rangeStart takes the place of frame 1 and
// no undo is recorded: with rangeStart 3, steps go 5, 4, 3 and then stay on 3, applying it again
// each time. Outside scrub mode a step on frame 1 returns after the pulse and the capture.
void FrameEditorA::StepBackward()
{
    StartNamedCoroutine(FramesTexts::kPulseCoroutine);
    LeaveCurrentFrame();
    if (currentFrame != 1 && !replayingUndo && !scrubMode)
        GetFrameNavigationServices().PushStepUndo(*this, FrameStepUndo::Previous);
    if (!scrubMode)
    {
        if (currentFrame == 1)
            return;
        --currentFrame;
    }
    else if (currentFrame != rangeStart)
        --currentFrame;
    captureOnLeave = false;
    ApplyFrame(currentFrame, false);
    ghostsDirty = true;
}

// Goes straight to the given frame and is ignored during playback. The number becomes currentFrame
// as it is, so the caller must pass one that has an entry in frames. It pushes no undo record
// itself.
void FrameEditorA::OnTimelineMoved(int32_t frame)
{
    if (isPlaying)
        return;
    if (captureOnLeave || currentFrame == frameCount || !CurrentSnapshot().edited)
    {
        CaptureFrame(currentFrame);
        captureOnLeave = true;
    }
    // Runs after the capture, which would otherwise overwrite the stored value again. When nothing
    // was updated since the last step, the anchor part and its position in the snapshot both get
    // anchorCache, so the scene and the stored frame agree. The last frame is left out.
    if (!updatedSinceStep && currentFrame != frameCount)
    {
        if (!positionedParts)
            managed::RaiseNullReferenceException("The editor has no positioned parts.");
        Ref<VeltoEngine::Transform> anchor = (*positionedParts)[2];
        if (!anchor)
            managed::RaiseNullReferenceException("The anchor part is missing.");
        anchor->set_position(anchorCache);
        (*CurrentSnapshot().partPositions)[2] = anchorCache;
    }
    updatedSinceStep = false;
    captureOnLeave = false;
    currentFrame = frame;
    ApplyFrame(currentFrame, false);
    ghostsDirty = true;
}

void FrameEditorA::SaveCurrentFrame()
{
    CaptureFrame(currentFrame);
}

// This method and the next three pass the editor itself to the navigation services and keep no
// state of their own. The services are fetched at each call, not stored in the editor.
void FrameEditorA::CaptureFrame(int32_t frame)
{
    GetFrameNavigationServices().CaptureFrame(*this, frame);
}

void FrameEditorA::ApplyFrame(int32_t index, bool skipExtraRotations)
{
    GetFrameNavigationServices().ApplyFrame(*this, index, skipExtraRotations);
}

void FrameEditorA::SetHandlesVisible(bool visible)
{
    GetFrameNavigationServices().SetHandlesVisible(*this, visible);
}

void FrameEditorA::StopPlayback()
{
    GetFrameNavigationServices().StopPlayback(*this);
}

// With a single frame the call is ignored and the mark keeps its value. Setting false has a later
// effect: CaptureLeftFrame then writes the pose on screen into this frame when it is left.
void FrameEditorA::SetCurrentFrameEdited(bool value)
{
    if (frameCount >= 2)
        CurrentSnapshot().edited = value;
}

bool FrameEditorA::IsCurrentFrameEdited()
{
    return CurrentSnapshot().edited;
}

// 'T' stands for graphic A, 'R' for graphic B and 'B' for both; other codes change nothing. The
// colour is replaced as a whole, so any tint the graphic had becomes white.
void FrameEditorA::SetFeedbackAlpha(char16_t code, float alpha)
{
    const Color colour(1.0f, 1.0f, 1.0f, alpha);
    switch (code)
    {
    case u'B':
        GraphicOf(feedbackGraphicB.Get())->set_color(colour);
        GraphicOf(feedbackGraphicA.Get())->set_color(colour);
        break;
    case u'T':
        GraphicOf(feedbackGraphicA.Get())->set_color(colour);
        break;
    case u'R':
        GraphicOf(feedbackGraphicB.Get())->set_color(colour);
        break;
    default:
        break;
    }
}

void FrameEditorA::ShowMessage(String* text)
{
    TextOf(messageLabel.Get())->set_text(text);
    // Once HideMessageLater has set the flag, a later message starts no second routine. Clearing
    // the flag below tells the running one to count its second anew for the new text.
    if (!messageTimerActive)
        StartNamedCoroutine(FramesTexts::kHideMessageCoroutine);
    messageTimerActive = false;
}

// A missing table or key leaves the message on screen as it was, with no error. A suffix, when
// given, is joined to the end of the table's text.
void FrameEditorA::ShowTableMessage(const char* key, String* suffix)
{
    Ref<String> text;
    if (!textTable || !textTable->TryGetValue(String::Create(key), text))
        return;
    ShowMessage(suffix != nullptr ? managed::Strings::Concat(text.Get(), suffix).Get() : text.Get());
}

// Hides the label one second after the latest message. A message at 10.0 sets the flag to true on
// the first pass. If another comes at 10.6, ShowMessage clears the flag, the next pass takes about
// 10.6 as the new start, and the label goes at about 11.6 instead of 11.0. The flag ends false, so
// the next message starts a new routine.
Ref<managed::IEnumerator> FrameEditorA::HideMessageLater()
{
    messageShownAt = VeltoEngine::Time::get_time();
    messageLabel->SetActive(true);
    while (VeltoEngine::Time::get_time() - messageShownAt < 1.0f)
    {
        if (!messageTimerActive)
        {
            messageTimerActive = true;
            messageShownAt = VeltoEngine::Time::get_time();
        }
        co_yield Ref<managed::Object>();
    }
    messageLabel->SetActive(false);
    messageTimerActive = false;
}

void FrameEditorA::LoadTextTable()
{
    Ref<VeltoEngine::Object> resource = VeltoEngine::Resources::LoadByPath(String::Create(FramesTexts::kTextTableResource).Get());
    // A missing resource is only logged. The table stays as it was and the editor goes on working
    // without its messages.
    if (!resource)
    {
        VeltoEngine::Debug::LogError(
            managed::Strings::Concat(String::Create(FramesTexts::kTextTableMissing).Get(), String::Create(FramesTexts::kTextTableResource).Get())
                .Get());
        return;
    }
    // The cast raises when the resource at that path is not a text asset.
    FillTextTable(managed::Cast<VeltoEngine::TextAsset>(resource.Get())->get_text().Get());
}

void FrameEditorA::FillTextTable(String* source)
{
    // The namespace is needed: inside the class the plain name finds this member, which hides the
    // free function of the same name.
    Frames::FillTextTable(*textTable, source);
}

Ref<managed::IEnumerator> FrameEditorA::PulseFrameLabel()
{
    // The text is written only for a frame that was just added. Other steps use this routine for
    // the pulse alone and leave the label's text as it is.
    if (frameAppended)
        TextOf(frameLabel.Get())
            ->set_text(managed::Strings::Concat(String::Create(FramesTexts::kAppendedFrameLabel).Get(),
                                                managed::Strings::ToString(currentFrame).Get())
                           .Get());
    Ref<VeltoEngine::Transform> label = managed::Cast<VeltoEngine::Transform>(frameLabel->get_transform().Get());
    // Scaled from the stored frameLabelScale, not from the label's present scale, so pulses that
    // overlap do not multiply: the factor stays 1.5 and does not grow to 2.25. Depth is kept.
    label->set_localScale(Vector3(frameLabelScale.x * 1.5f, frameLabelScale.y * 1.5f, frameLabelScale.z));
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.58f);
    frameAppended = false;
    label->set_localScale(frameLabelScale);
}

// The popup is active exactly from the start to the end of the 1.4 second wait, and StepForward
// relies on that to avoid a second run.
Ref<managed::IEnumerator> FrameEditorA::ShowMaxReachedPopup()
{
    maxReachedPopup->SetActive(true);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(1.4f);
    maxReachedPopup->SetActive(false);
}
} // namespace Frames
