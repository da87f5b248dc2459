/*
 * Holds the core of the second frame editor: its registration with the managed runtime, its
 * frame-changed event, and the storing and applying of frames. A frame lives twice under one
 * index, as a FrameSnapshot in frames and as a text line in frameLines. StoreFrame reads the
 * figure's transforms into both and carries the result on to the unedited frames that follow;
 * ApplyFrame goes the other way, from the snapshot alone, and finishes by running the IK offset
 * bone. Both match parts by name and by their position in the part arrays, so those arrays must
 * keep their order between a store and an apply.
 */
#include "App/Frames/FrameEditorB.h"

#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/ClassLibrary/StringBuilder.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
namespace EditorTexts = FrameEditorTexts;

// The saved-pose library's methods (FrameEditorBPoseLibrary.cpp).
void DescribeFrameEditorBPoseLibrary(managed::ClassBuilder<FrameEditorB>& d);

namespace
{
// The static fields sit in one managed statics object. This returns a reference into it, so a
// write through the result changes the value for every editor.
FrameEditorBStatics& EditorBStatics()
{
    return *managed::GetStatics<FrameEditorBStatics>();
}

// A combined delegate of another class is the invalid cast a typed event
// raises.
Ref<FrameEditorB::FrameChangedHandler> AsFrameChangedB(const Ref<managed::Delegate>& combined)
{
    return managed::Cast<FrameEditorB::FrameChangedHandler>(combined.Get());
}

Ref<FrameEditorB::FrameChangedHandler> CurrentFrameChangedB()
{
    return managed::ReadField(EditorBStatics().frameChanged);
}

// Makes a new managed string at each call, which is why StoreFrame fetches the format once ahead
// of its loops.
Ref<String> NumberFormat()
{
    return String::Create(EditorTexts::kNumberFormat);
}

// Compares by content, since the expected string is newly made here and could never be the same
// object as the part's name. Each call allocates that string, and the loops over the parts call
// this several times per part.
bool NameIs(GameObject* part, const char* name)
{
    Ref<String> partName = part->get_name();
    Ref<String> expected = String::Create(name);
    return String::Equals(partName.Get(), expected.Get());
}

Ref<Transform> TransformOf(GameObject* gameObject)
{
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

// Gives a borrowed pointer: the array's own reference keeps the object alive, so the result must
// not outlast the array's entry.
GameObject* Element(const Ref<GameObjectArray>& array, int32_t index)
{
    return (*array)[index].Get();
}
} // namespace

// Registers the class under the names the managed side looks up. The quoted string is the managed
// name and the member pointer is the C++ one, so renaming a C++ member leaves the managed name
// alone, while changing a string breaks whatever finds the member by it. A new field or method is
// unknown to the runtime until it has a line here.
void FrameEditorB::Describe(managed::ClassBuilder<FrameEditorB>& d)
{
    using namespace managed;
    // For the two event accessors, which belong to the class and not to one editor. The routine
    // CreateStaticPause further down is static too, but private, and so spells out its own flags.
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kFramesNamespace, "FrameEditorB", kAppAssembly).Flags(kTypeSealed);
    // Both static fields are stored in FrameEditorBStatics and listed again in that class's
    // Describe. Names and access flags must agree in the two places.
    d.StaticField("FrameChanged", &FrameEditorBStatics::frameChanged, kFieldPrivate);
    d.StaticField("MaxFrames", &FrameEditorBStatics::maxFrames, kFieldPublic);
    d.Field("pickerKind", &FrameEditorB::pickerKind, kFieldPublic);
    d.Field("playStepping", &FrameEditorB::playStepping, kFieldPublic);
    d.Field("playFrame", &FrameEditorB::playFrame, kFieldPublic);
    d.Field("selectionHudObject", &FrameEditorB::selectionHudObject, kFieldPublic);
    d.Field("escapePanel", &FrameEditorB::escapePanel, kFieldPublic);
    d.Field("answerFlag", &FrameEditorB::answerFlag, kFieldPublic);
    d.Field("coroutineGroup", &FrameEditorB::coroutineGroup, kFieldPublic);
    d.Field("ghostLabelBefore", &FrameEditorB::ghostLabelBefore, kFieldPublic);
    d.Field("ghostLabelAfter", &FrameEditorB::ghostLabelAfter, kFieldPublic);
    d.Field("limitWarning", &FrameEditorB::limitWarning, kFieldPublic);
    d.Field("frameLabelText", &FrameEditorB::frameLabelText, kFieldPublic);
    d.Field("feedbackGraphicT", &FrameEditorB::feedbackGraphicT, kFieldPublic);
    d.Field("feedbackGraphicR", &FrameEditorB::feedbackGraphicR, kFieldPublic);
    d.Field("alternateGraphicT", &FrameEditorB::alternateGraphicT, kFieldPublic);
    d.Field("alternateGraphicR", &FrameEditorB::alternateGraphicR, kFieldPublic);
    d.Field("modeDialog", &FrameEditorB::modeDialog, kFieldPublic);
    d.Field("animatedButtonA", &FrameEditorB::animatedButtonA, kFieldPublic);
    d.Field("animatedButtonB", &FrameEditorB::animatedButtonB, kFieldPublic);
    d.Field("openPanelCount", &FrameEditorB::openPanelCount, kFieldPublic);
    d.Field("poseStripEntries", &FrameEditorB::poseStripEntries, kFieldPublic);
    d.Field("toolGroup", &FrameEditorB::toolGroup, kFieldPublic);
    d.Field("poseStripTemplate", &FrameEditorB::poseStripTemplate, kFieldPublic);
    d.Field("popupPanels", &FrameEditorB::popupPanels, kFieldPublic);
    d.Field("toolAnimatorObject", &FrameEditorB::toolAnimatorObject, kFieldPublic);
    d.Field("playButton", &FrameEditorB::playButton, kFieldPublic);
    d.Field("menuPlayButton", &FrameEditorB::menuPlayButton, kFieldPublic);
    d.Field("toolToggle", &FrameEditorB::toolToggle, kFieldPublic);
    // Differs from the static MaxFrames by its first letter alone. The constructor copies the
    // static value into it, so a later change of the static does not reach an editor that already
    // exists.
    d.Field("maxFrames", &FrameEditorB::maxFrames, kFieldPublic);
    d.Field("scrubLast", &FrameEditorB::scrubLast, kFieldPublic);
    d.Field("scrubFirst", &FrameEditorB::scrubFirst, kFieldPublic);
    d.Field("partButtonsA", &FrameEditorB::partButtonsA, kFieldPublic);
    d.Field("partButtonsB", &FrameEditorB::partButtonsB, kFieldPublic);
    d.Field("inputLockA", &FrameEditorB::inputLockA, kFieldPublic);
    d.Field("inputLockB", &FrameEditorB::inputLockB, kFieldPublic);
    d.Field("coroutineObjects", &FrameEditorB::coroutineObjects, kFieldPublic);
    d.Field("frameCount", &FrameEditorB::frameCount, kFieldPublic);
    // Used directly as the index into frames and frameLines by SaveCurrentFrame and the
    // edited-flag methods, so it must name an existing entry in both lists before they are called.
    d.Field("currentFrame", &FrameEditorB::currentFrame, kFieldPublic);
    d.Field("figureTransforms", &FrameEditorB::figureTransforms, kFieldPublic);
    d.Field("headerObjects", &FrameEditorB::headerObjects, kFieldPublic);
    d.Field("updatedSinceStep", &FrameEditorB::updatedSinceStep, kFieldPublic);
    d.Field("poseDirty", &FrameEditorB::poseDirty, kFieldPublic);
    d.Field("timelinesShown", &FrameEditorB::timelinesShown, kFieldPublic);
    d.Field("savedPartPosition", &FrameEditorB::savedPartPosition, kFieldPublic);
    d.Field("cleanupRequested", &FrameEditorB::cleanupRequested, kFieldPublic);
    d.Field("overlaySuppressed", &FrameEditorB::overlaySuppressed, kFieldPublic);
    d.Field("switchAfterExport", &FrameEditorB::switchAfterExport, kFieldPublic);
    d.Field("backdrop", &FrameEditorB::backdrop, kFieldPublic);
    d.Field("figureRoot", &FrameEditorB::figureRoot, kFieldPublic);
    d.Field("demoTarget", &FrameEditorB::demoTarget, kFieldPublic);
    // Turned to the frame's reference rotation by ApplyFrame, together with the root part, and in
    // poseOffsetMode again with the yaw part. Its own rotation is not stored in a frame.
    d.Field("follower", &FrameEditorB::follower, kFieldPublic);
    d.Field("marker", &FrameEditorB::marker, kFieldPublic);
    d.Field("editingPanel", &FrameEditorB::editingPanel, kFieldPublic);
    d.Field("playing", &FrameEditorB::playing, kFieldPublic);
    d.Field("editingGroup", &FrameEditorB::editingGroup, kFieldPublic);
    d.Field("frames", &FrameEditorB::frames, kFieldPublic);
    d.Field("frameLines", &FrameEditorB::frameLines, kFieldPublic);
    d.Field("figure", &FrameEditorB::figure, kFieldPublic);
    d.Field("skeleton", &FrameEditorB::skeleton, kFieldPublic);
    d.Field("frameCountField", &FrameEditorB::frameCountField, kFieldPublic);
    d.Field("frameLabel", &FrameEditorB::frameLabel, kFieldPublic);
    d.Field("frameLabelScale", &FrameEditorB::frameLabelScale, kFieldPublic);
    // Required whenever a frame is applied, whatever the mode: ApplyFrame asks for its offset bone
    // at the start and runs that bone at the end.
    d.Field("ikComponent", &FrameEditorB::ikComponent, kFieldPublic);
    // The order of this array and of rotationParts is part of the data. A part's index is its slot
    // in the snapshot's arrays and its place in the text line, so reordering either array would
    // give stored values to the wrong parts. A part may stand in both.
    d.Field("positionParts", &FrameEditorB::positionParts, kFieldPublic);
    d.Field("rotationParts", &FrameEditorB::rotationParts, kFieldPublic);
    d.Field("defaultThumbnail", &FrameEditorB::defaultThumbnail, kFieldPublic);
    d.Field("launchCounter", &FrameEditorB::launchCounter, kFieldPublic);
    d.Field("frameListReceiver", &FrameEditorB::frameListReceiver, kFieldPublic);
    d.Field("shrinkSize", &FrameEditorB::shrinkSize, kFieldPublic);
    d.Field("shrinkPosition", &FrameEditorB::shrinkPosition, kFieldPublic);
    d.Field("shrinkActive", &FrameEditorB::shrinkActive, kFieldPublic);
    d.Field("shrinkTarget", &FrameEditorB::shrinkTarget, kFieldPublic);
    d.Field("pointerRestA", &FrameEditorB::pointerRestA, kFieldPublic);
    d.Field("pointerRestB", &FrameEditorB::pointerRestB, kFieldPublic);
    d.Field("busyObject", &FrameEditorB::busyObject, kFieldPublic);
    d.Field("sketchModeObject", &FrameEditorB::sketchModeObject, kFieldPublic);
    d.Field("menuPanelObject", &FrameEditorB::menuPanelObject, kFieldPublic);
    d.Field("messageLabel", &FrameEditorB::messageLabel, kFieldPublic);
    d.Field("messageTimerArmed", &FrameEditorB::messageTimerArmed, kFieldPublic);
    d.Field("messageShownAt", &FrameEditorB::messageShownAt, kFieldPublic);
    // Decides how much ApplyFrame restores. Off, it sets the local rotations and the root's
    // rotation; on, it also sets the offset bone's targets, the stored positions and the two late
    // rotations.
    d.Field("poseOffsetMode", &FrameEditorB::poseOffsetMode, kFieldPublic);
    d.Field("launchFlagA", &FrameEditorB::launchFlagA, kFieldPublic);
    d.Field("launchFlagB", &FrameEditorB::launchFlagB, kFieldPublic);
    d.Field("demoRunning", &FrameEditorB::demoRunning, kFieldPublic);
    d.Field("highlightMaterial", &FrameEditorB::highlightMaterial, kFieldPublic);
    d.Field("oneShotFlags", &FrameEditorB::oneShotFlags, kFieldPublic);
    d.Field("demoPointer", &FrameEditorB::demoPointer, kFieldPublic);
    d.Field("demoTimer", &FrameEditorB::demoTimer, kFieldPublic);
    d.Field("backdropScale", &FrameEditorB::backdropScale, kFieldPublic);
    d.Field("screenCorner", &FrameEditorB::screenCorner, kFieldPublic);
    d.Field("projectionCamera", &FrameEditorB::projectionCamera, kFieldPublic);
    d.Field("captureRunning", &FrameEditorB::captureRunning, kFieldPublic);
    d.Field("captureTexture", &FrameEditorB::captureTexture, kFieldPublic);
    // StoreFrame writes these transforms into the first section of the text line and into the
    // snapshot's bone arrays, in array order. ApplyFrame does not read them back: it poses the
    // parts and lets the IK work on the result.
    d.Field("bones", &FrameEditorB::bones, kFieldPublic);
    d.Field("legacyBones", &FrameEditorB::legacyBones, kFieldPublic);
    d.Field("ghostBonesA", &FrameEditorB::ghostBonesA, kFieldPublic);
    d.Field("ghostBonesB", &FrameEditorB::ghostBonesB, kFieldPublic);
    d.Field("ghostBonesC", &FrameEditorB::ghostBonesC, kFieldPublic);
    d.Field("ghostBonesD", &FrameEditorB::ghostBonesD, kFieldPublic);
    d.Field("blocker", &FrameEditorB::blocker, kFieldPublic);
    d.Field("popupOpen", &FrameEditorB::popupOpen, kFieldPublic);
    d.Field("ghostFigureA", &FrameEditorB::ghostFigureA, kFieldPublic);
    d.Field("ghostFigureB", &FrameEditorB::ghostFigureB, kFieldPublic);
    d.Field("ghostFigureC", &FrameEditorB::ghostFigureC, kFieldPublic);
    d.Field("ghostFigureD", &FrameEditorB::ghostFigureD, kFieldPublic);
    d.Field("toggleValue", &FrameEditorB::toggleValue, kFieldPublic);
    d.Field("guiHidden", &FrameEditorB::guiHidden, kFieldPublic);
    d.Field("pressFlag", &FrameEditorB::pressFlag, kFieldPublic);
    d.Field("releaseFlag", &FrameEditorB::releaseFlag, kFieldPublic);
    d.Field("blockerRefreshRunning", &FrameEditorB::blockerRefreshRunning, kFieldPublic);
    d.Field("sketchOverlayObject", &FrameEditorB::sketchOverlayObject, kFieldPublic);
    d.Field("demoRunCount", &FrameEditorB::demoRunCount, kFieldPublic);
    d.Field("exportPrefix", &FrameEditorB::exportPrefix, kFieldPublic);
    d.Field("exportFrameRate", &FrameEditorB::exportFrameRate, kFieldPublic);
    d.Field("exportSizeMultiplier", &FrameEditorB::exportSizeMultiplier, kFieldPublic);
    d.Field("exportFolderName", &FrameEditorB::exportFolderName, kFieldPublic);
    d.Field("exportRunning", &FrameEditorB::exportRunning, kFieldPublic);
    d.Field("exportFrameCounter", &FrameEditorB::exportFrameCounter, kFieldPublic);
    d.Field("sketchMode", &FrameEditorB::sketchMode, kFieldPublic);
    d.Field("playOnce", &FrameEditorB::playOnce, kFieldPublic);
    d.Field("scrubStart", &FrameEditorB::scrubStart, kFieldPublic);
    d.Field("scrubbing", &FrameEditorB::scrubbing, kFieldPublic);
    d.Field("menuObject", &FrameEditorB::menuObject, kFieldPublic);
    d.Field("keyToggleObject", &FrameEditorB::keyToggleObject, kFieldPublic);
    d.Field("appMode", &FrameEditorB::appMode, kFieldPublic);
    d.Field("libraryCount", &FrameEditorB::libraryCount, kFieldPublic);
    d.Field("savingPose", &FrameEditorB::savingPose, kFieldPublic);
    d.Field("sidePanelOpen", &FrameEditorB::sidePanelOpen, kFieldPublic);
    d.Field("thumbnails", &FrameEditorB::thumbnails, kFieldPublic);
    d.Field("cleanupAfterShrink", &FrameEditorB::cleanupAfterShrink, kFieldPublic);
    d.Field("cameraLocked", &FrameEditorB::cameraLocked, kFieldPublic);
    d.Field("ghostsDirty", &FrameEditorB::ghostsDirty, kFieldPublic);
    d.Field("markerStart", &FrameEditorB::markerStart, kFieldPublic);
    d.Field("serviceObject", &FrameEditorB::serviceObject, kFieldPublic);
    d.Field("undoing", &FrameEditorB::undoing, kFieldPublic);
    d.Field("nextFrameUndoStack", &FrameEditorB::nextFrameUndoStack, kFieldPublic);
    d.Field("previousFrameUndoStack", &FrameEditorB::previousFrameUndoStack, kFieldPublic);
    d.Field("snapshotStackA", &FrameEditorB::snapshotStackA, kFieldPublic);
    d.Field("snapshotStackB", &FrameEditorB::snapshotStackB, kFieldPublic);
    d.Field("poseUndoStack", &FrameEditorB::poseUndoStack, kFieldPublic);
    d.Field("countUndoStack", &FrameEditorB::countUndoStack, kFieldPublic);
    d.Field("intStackA", &FrameEditorB::intStackA, kFieldPublic);
    d.Field("intStackB", &FrameEditorB::intStackB, kFieldPublic);
    d.Field("intStackC", &FrameEditorB::intStackC, kFieldPublic);
    d.Field("removedFramesStack", &FrameEditorB::removedFramesStack, kFieldPublic);
    d.Field("removedLinesStack", &FrameEditorB::removedLinesStack, kFieldPublic);
    d.Field("jumpUndoStack", &FrameEditorB::jumpUndoStack, kFieldPublic);
    d.Field("scrubStartFrame", &FrameEditorB::scrubStartFrame, kFieldPublic);
    d.Field("frameTimeline", &FrameEditorB::frameTimeline, kFieldPublic);
    d.Field("frameTimelineB", &FrameEditorB::frameTimelineB, kFieldPublic);
    d.Field("resetTargets", &FrameEditorB::resetTargets, kFieldPublic);
    // The point ApplyFrame turns the position parts about when the stored heading differs from the
    // present one. Its world position is read anew for each part.
    d.Field("pivot", &FrameEditorB::pivot, kFieldPublic);
    d.Field("resetTargetB", &FrameEditorB::resetTargetB, kFieldPublic);
    d.Field("captureHideObject", &FrameEditorB::captureHideObject, kFieldPublic);
    d.Field("handlesRActive", &FrameEditorB::handlesRActive, kFieldPublic);
    d.Field("handlesTActive", &FrameEditorB::handlesTActive, kFieldPublic);
    d.Field("libraryPanel", &FrameEditorB::libraryPanel, kFieldPublic);
    d.Field("poseStrip", &FrameEditorB::poseStrip, kFieldPublic);
    d.Field("selectablesRoot", &FrameEditorB::selectablesRoot, kFieldPublic);
    d.Field("modalOpen", &FrameEditorB::modalOpen, kFieldPublic);
    d.Field("touchTaken", &FrameEditorB::touchTaken, kFieldPublic);
    d.Field("busy", &FrameEditorB::busy, kFieldPublic);
    d.Field("ghostsEnabled", &FrameEditorB::ghostsEnabled, kFieldPublic);
    d.Field("textTable", &FrameEditorB::textTable, kFieldPublic);
    d.Field("helpOverlay", &FrameEditorB::helpOverlay, kFieldPublic);
    d.Field("textTableAsset", &FrameEditorB::textTableAsset, kFieldPublic);
    d.Field("initialToolPanel", &FrameEditorB::initialToolPanel, kFieldPublic);
    d.Field("modalOverlay", &FrameEditorB::modalOverlay, kFieldPublic);
    d.Field("menuButtons", &FrameEditorB::menuButtons, kFieldPublic);
    d.Field("pendingSwitchObject", &FrameEditorB::pendingSwitchObject, kFieldPublic);
    d.Field("modeSwitchChoice", &FrameEditorB::modeSwitchChoice, kFieldPublic);
    d.Field("modeSwitchRecord", &FrameEditorB::modeSwitchRecord, kFieldPublic);
    d.Field("requestedFramePanel", &FrameEditorB::requestedFramePanel, kFieldPublic);
    d.Field("sequenceHost", &FrameEditorB::sequenceHost, kFieldPublic);
    d.Field("cameraToggleLabel", &FrameEditorB::cameraToggleLabel, kFieldPublic);
    d.Field("modeSwitchPanel", &FrameEditorB::modeSwitchPanel, kFieldPublic);
    d.Field("sidePanel", &FrameEditorB::sidePanel, kFieldPublic);
    d.Field("numberPanel", &FrameEditorB::numberPanel, kFieldPublic);
    d.Field("libraryFullPanel", &FrameEditorB::libraryFullPanel, kFieldPublic);
    d.Field("deletePanel", &FrameEditorB::deletePanel, kFieldPublic);
    d.Field("recordIndicator", &FrameEditorB::recordIndicator, kFieldPublic);
    d.Field("pendingImport", &FrameEditorB::pendingImport, kFieldPublic);
    d.Field("playStepperStarted", &FrameEditorB::playStepperStarted, kFieldPublic);
    // Run-time state, marked as not serialized so that it is not saved with the object.
    // startFramePushed and busyPlayback below carry the same pair of flags.
    d.Field("playbackNumber", &FrameEditorB::playbackNumber, kFieldPrivate | kFieldNotSerialized);
    d.Field("wait100ms", &FrameEditorB::wait100ms, kFieldPublic);
    // Params names the arguments in the order of the C++ signature, as in "index" then "which" for
    // PoseOnionFigure. The names must be kept in step with the signature by hand.
    d.Method<&FrameEditorB::add_FrameChanged>("add_FrameChanged", kStatic).Params({"value"});
    d.Method<&FrameEditorB::remove_FrameChanged>("remove_FrameChanged", kStatic).Params({"value"});
    d.Method<&FrameEditorB::StoreFrame>("StoreFrame").Params({"index"});
    d.Method<&FrameEditorB::SaveCurrentFrame>("SaveCurrentFrame");
    d.Method<&FrameEditorB::ApplyFrame>("ApplyFrame").Params({"index"});
    d.Method<&FrameEditorB::IsCurrentFrameEdited>("IsCurrentFrameEdited");
    d.Method<&FrameEditorB::SetCurrentFrameEdited>("SetCurrentFrameEdited").Params({"value"});
    d.Method<&FrameEditorB::SetAnswerFlag>("SetAnswerFlag");
    d.Method<&FrameEditorB::GoToNextFrame>("GoToNextFrame");
    d.Method<&FrameEditorB::GoToPreviousFrame>("GoToPreviousFrame");
    d.Method<&FrameEditorB::StepForward>("StepForward");
    d.Method<&FrameEditorB::StepBack>("StepBack");
    d.Method<&FrameEditorB::OnTimelineMoved>("OnTimelineMoved").Params({"frame"});
    d.Method<&FrameEditorB::JumpToFrame>("JumpToFrame").Params({"frame"});
    d.Method<&FrameEditorB::SetFrameCountFromField>("SetFrameCountFromField");
    d.Method<&FrameEditorB::ResizeToFieldCount>("ResizeToFieldCount");
    d.Method<&FrameEditorB::RefreshTimelines>("RefreshTimelines");
    d.Method<&FrameEditorB::RefreshOnionSkin>("RefreshOnionSkin");
    d.Method<&FrameEditorB::PoseOnionFigure>("PoseOnionFigure").Params({"index", "which"});
    d.Method<&FrameEditorB::PoseOnionFigureBLogged>("PoseOnionFigureBLogged").Params({"index"});
    d.Method<&FrameEditorB::ColourFrameLabel>("ColourFrameLabel");
    d.Method<&FrameEditorB::StartLabelPulse>("StartLabelPulse");
    d.Method<&FrameEditorB::UpdateScrubbing>("UpdateScrubbing");
    d.Method<&FrameEditorB::Start>("Start", kMethodPrivate);
    d.Method<&FrameEditorB::Update>("Update", kMethodPrivate);
    // The engine finds its messages by name, so this method must be registered as LateUpdate.
    // Under its C++ name PerFrameChecks it would be an ordinary method that the engine does not
    // call.
    d.Method<&FrameEditorB::PerFrameChecks>("LateUpdate", kMethodPrivate);
    d.Method<&FrameEditorB::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&FrameEditorB::ShrinkStep>("ShrinkStep");
    d.Method<&FrameEditorB::LoadTextTable>("LoadTextTable");
    d.Method<&FrameEditorB::SetEditingVisible>("SetEditingVisible").Params({"show"});
    d.Method<&FrameEditorB::ToggleToolPanel>("ToggleToolPanel").Params({"panel"});
    d.Method<&FrameEditorB::RequestCleanup>("RequestCleanup");
    d.Method<&FrameEditorB::ClearPendingImport>("ClearPendingImport");
    d.Method<&FrameEditorB::StartStoredFrameRestore>("StartStoredFrameRestore");
    d.Method<&FrameEditorB::StartLibraryLoad>("StartLibraryLoad");
    d.Method<&FrameEditorB::StartStartupDelay>("StartStartupDelay");
    d.Method<&FrameEditorB::ImportProjectFile>("ImportProjectFile").Params({"path"});
    d.Method<&FrameEditorB::BuildPoseStrip>("BuildPoseStrip");
    // Adds its methods to the same builder at this point, so they come after BuildPoseStrip and
    // before RequestUndo in the class's method list.
    DescribeFrameEditorBPoseLibrary(d);
    d.Method<&FrameEditorB::RequestUndo>("RequestUndo");
    d.Method<&FrameEditorB::UndoNextStep>("UndoNextStep");
    d.Method<&FrameEditorB::UndoAddFrame>("UndoAddFrame");
    d.Method<&FrameEditorB::UndoPreviousStep>("UndoPreviousStep");
    d.Method<&FrameEditorB::UndoJump>("UndoJump");
    d.Method<&FrameEditorB::UndoCountChange>("UndoCountChange");
    d.Method<&FrameEditorB::UndoPoseChange>("UndoPoseChange");
    d.Method<&FrameEditorB::UndoDeleteFrame>("UndoDeleteFrame");
    d.Method<&FrameEditorB::ResetCurrentPose>("ResetCurrentPose").Params({"confirmed"});
    d.Method<&FrameEditorB::ExportProject>("ExportProject").Params({"path"});
    d.Method<&FrameEditorB::ImportProjectText>("ImportProjectText").Params({"content"});
    d.Method<&FrameEditorB::ResetProject>("ResetProject").Params({"confirmed"});
    d.Method<&FrameEditorB::OpenModeSwitch>("OpenModeSwitch").Params({"choice"});
    d.Method<&FrameEditorB::LoadPendingModeScene>("LoadPendingModeScene");
    d.Method<&FrameEditorB::OpenRequestedFrame>("OpenRequestedFrame");
    d.Method<&FrameEditorB::ToggleProjectList>("ToggleProjectList");
    d.Method<&FrameEditorB::OpenSaveDialog>("OpenSaveDialog").Params({"panel"});
    d.Method<&FrameEditorB::SaveAndLeave>("SaveAndLeave");
    d.Method<&FrameEditorB::HandFramesToReceiver>("HandFramesToReceiver");
    // Several routines take their managed name from a constant, which lets code that starts a
    // coroutine by name share the spelling with this registration. Where the name is a literal,
    // any such caller has to repeat it exactly.
    d.Method<&FrameEditorB::GuidedDemo>(FrameEditorBProjectTexts::kGuidedDemoRoutine, kMethodPrivate);
    d.Method<&FrameEditorB::FlagFlashRoutine>(FrameEditorBProjectTexts::kFlagFlashRoutine, kMethodPrivate).Params({"index"});
    d.Method<&FrameEditorB::StartFlagFlash>("StartFlagFlash").Params({"index"});
    d.Method<&FrameEditorB::SkipGuidedDemo>("SkipGuidedDemo");
    d.Method<&FrameEditorB::ShowMessage>("ShowMessage").Params({"text"});
    d.Method<&FrameEditorB::UpdateBlocker>("UpdateBlocker");
    d.Method<&FrameEditorB::ClosePopup>("ClosePopup");
    d.Method<&FrameEditorB::SetModalFlags>("SetModalFlags").Params({"on"});
    d.Method<&FrameEditorB::ToggleModalPanel>("ToggleModalPanel").Params({"panel"});
    d.Method<&FrameEditorB::ClosePanelObject>("ClosePanelObject").Params({"panel"});
    d.Method<&FrameEditorB::SetFeedbackAlpha>("SetFeedbackAlpha").Params({"code","alpha"});
    d.Method<&FrameEditorB::OpenPanelOnTouch>("OpenPanelOnTouch").Params({"panel"});
    d.Method<&FrameEditorB::TogglePanelOnTouch>("TogglePanelOnTouch").Params({"panel"});
    d.Method<&FrameEditorB::TogglePopupA>("TogglePopupA");
    d.Method<&FrameEditorB::TogglePopupB>("TogglePopupB");
    d.Method<&FrameEditorB::ToggleSidePanel>("ToggleSidePanel");
    d.Method<&FrameEditorB::CloseSidePanel>("CloseSidePanel");
    d.Method<&FrameEditorB::ToggleToolAnimatorPanel>("ToggleToolAnimatorPanel");
    d.Method<&FrameEditorB::CloseToolPanelOnTouch>("CloseToolPanelOnTouch");
    d.Method<&FrameEditorB::ToggleMenuButton>("ToggleMenuButton").Params({"button"});
    d.Method<&FrameEditorB::RestoreCameraView>("RestoreCameraView");
    d.Method<&FrameEditorB::ToggleCameraControl>("ToggleCameraControl");
    d.Method<&FrameEditorB::CameraLockButton>("CameraLockButton").Params({"button"});
    d.Method<&FrameEditorB::ToggleOnionSkin>("ToggleOnionSkin").Params({"button"});
    d.Method<&FrameEditorB::SelectHandleSetT>("SelectHandleSetT");
    d.Method<&FrameEditorB::SelectHandleSetR>("SelectHandleSetR");
    d.Method<&FrameEditorB::ToggleMusic>("ToggleMusic").Params({"button"});
    d.Method<&FrameEditorB::ToggleSketchMode>("ToggleSketchMode").Params({"button"});
    d.Method<&FrameEditorB::ToggleSketchModeLight>("ToggleSketchModeLight").Params({"button"});
    d.Method<&FrameEditorB::SetToggleValue>("SetToggleValue").Params({"value"});
    d.Method<&FrameEditorB::PointerPressed>("PointerPressed");
    d.Method<&FrameEditorB::PointerReleased>("PointerReleased");
    d.Method<&FrameEditorB::OpenWebsiteLink>("OpenWebsiteLink");
    d.Method<&FrameEditorB::OpenHelpLink>("OpenHelpLink");
    d.Method<&FrameEditorB::OpenUrlNative>("OpenUrlNative").Params({"address"});
    d.Method<&FrameEditorB::HideHelpOverlay>("HideHelpOverlay");
    d.Method<&FrameEditorB::RestoreFollowerPart>("RestoreFollowerPart");
    d.Method<&FrameEditorB::EmptyCallback>("EmptyCallback");
    d.Method<&FrameEditorB::LabelPulseRoutine>("LabelPulseRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::ApplyLoadedPoseRoutine>("ApplyLoadedPoseRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::StartupDelayRoutine>("StartupDelayRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::MessageHideRoutine>(FrameEditorBTexts::kMessageHideRoutine, kMethodPrivate);
    d.Method<&FrameEditorB::LimitWarningRoutine>(FrameEditorBTexts::kLimitWarningRoutine, kMethodPrivate);
    d.Method<&FrameEditorB::BlockerRefreshRoutine>("BlockerRefreshRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::DelayedSceneLoadRoutine>(FrameEditorBTexts::kDelayedSceneLoadRoutine, kMethodPrivate);
    d.Method<&FrameEditorB::StoredFrameRestoreRoutine>("StoredFrameRestoreRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::LibraryLoadRoutine>("LibraryLoadRoutine", kMethodPrivate);
    // The names cross over here. The static C++ routine is registered as CreateStaticPause, while
    // the name in kStaticPauseRoutine belongs to the instance method StaticPauseByName, so a
    // lookup by that constant finds the instance method.
    d.Method<&FrameEditorB::StaticPauseRoutine>("CreateStaticPause", kMethodPrivate | kMethodStatic);
    d.Method<&FrameEditorB::StaticPauseByName>(FrameEditorBTexts::kStaticPauseRoutine, kMethodPrivate);
    d.Method<&FrameEditorB::StartStaticCoroutine>("StartStaticCoroutine");
    d.Method<&FrameEditorB::StartApplyLoadedPose>("StartApplyLoadedPose");
    d.Method<&FrameEditorB::StartLimitWarning>("StartLimitWarning");
    d.Method<&FrameEditorB::StartBlockerRefresh>("StartBlockerRefresh");
    d.Method<&FrameEditorB::RequestBlockerRefresh>("RequestBlockerRefresh");
    d.Method<&FrameEditorB::StartDelayedSceneLoad>("StartDelayedSceneLoad");
    // The frame routines come in pairs: the private coroutine takes the index "i", and a public
    // Start method with the same argument stands for it towards callers.
    d.Method<&FrameEditorB::InsertFrameRoutine>("InsertFrameRoutine", kMethodPrivate).Params({"i"});
    d.Method<&FrameEditorB::DeleteFrameRoutine>("DeleteFrameRoutine", kMethodPrivate).Params({"i"});
    d.Method<&FrameEditorB::RemoveEntryRoutine>("RemoveEntryRoutine", kMethodPrivate).Params({"i"});
    d.Method<&FrameEditorB::StartInsertFrame>("StartInsertFrame").Params({"i"});
    d.Method<&FrameEditorB::StartDeleteFrame>("StartDeleteFrame").Params({"i"});
    d.Method<&FrameEditorB::StartRemoveEntry>("StartRemoveEntry").Params({"i"});
    d.Field("startFramePushed", &FrameEditorB::startFramePushed, kFieldPrivate | kFieldNotSerialized);
    d.Field("recordedVideoPath", &FrameEditorB::recordedVideoPath, kFieldPublic);
    d.Field("busyPlayback", &FrameEditorB::busyPlayback, kFieldPrivate | kFieldNotSerialized);
    d.Field("stripPanelButton", &FrameEditorB::stripPanelButton, kFieldPublic);
    d.Method<&FrameEditorB::BeginPlayback>("BeginPlayback");
    d.Method<&FrameEditorB::ShowFrameCountMessage>("ShowFrameCountMessage");
    d.Method<&FrameEditorB::ShowFrameNumber>("ShowFrameNumber");
    d.Method<&FrameEditorB::OnTouchStrip>("OnTouchStrip");
    d.Method<&FrameEditorB::OnTouchPanel>("OnTouchPanel");
    d.Method<&FrameEditorB::TogglePlayback>("TogglePlayback");
    d.Method<&FrameEditorB::PlayCommand>("PlayCommand");
    d.Method<&FrameEditorB::RecordCommand>("RecordCommand");
    d.Method<&FrameEditorB::StopPlayback>("StopPlayback");
    d.Method<&FrameEditorB::ExportImagesCommand>("ExportImagesCommand");
    d.Method<&FrameEditorB::DeleteFrameCommand>("DeleteFrameCommand");
    d.Method<&FrameEditorB::InsertFrameCommand>("InsertFrameCommand");
    d.Method<&FrameEditorB::OpenFilePicker>("OpenFilePicker").Params({"kind"});
    d.Method<&FrameEditorB::PickFile>("PickFile");
    // Takes the chosen path as its one argument, as OnRecordingFinished does below. The parameter
    // lists here must go on matching what the callers of these two pass.
    d.Method<&FrameEditorB::OnFilePicked>("OnFilePicked").Params({"path"});
    d.Method<&FrameEditorB::PlaybackStepperHook>("PlaybackStepperHook");
    d.Method<&FrameEditorB::OnRecordingFinished>("OnRecordingFinished").Params({"path"});
    d.Method<&FrameEditorB::PlayToggleRoutine>("PlayToggleRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::FrameStepperRoutine>("FrameStepperRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::ImageExportRoutine>("ImageExportRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::RecordRoutine>("RecordRoutine", kMethodPrivate);
    d.Method<&FrameEditorB::StartPlayToggle>("StartPlayToggle");
    d.Method<&FrameEditorB::StartFrameStepper>("StartFrameStepper");
    d.Method<&FrameEditorB::StartRecordCoroutine>("StartRecordCoroutine");
    d.Method<&FrameEditorB::StartImageExport>("StartImageExport");
}
MANAGED_CLASS_DEFINE(FrameEditorB)

void FrameEditorBStatics::Describe(managed::ClassBuilder<FrameEditorBStatics>& d)
{
    using namespace managed;
    // The slash is the notation for a type nested in another, so the managed side sees this class
    // as Statics inside FrameEditorB.
    d.Name(kFramesNamespace, "FrameEditorB/Statics", kAppAssembly);
    // In C++ these are ordinary members of the single statics object. The kFieldStatic flag is
    // what presents them as static fields.
    d.Field("FrameChanged", &FrameEditorBStatics::frameChanged, kFieldPrivate | kFieldStatic);
    d.Field("MaxFrames", &FrameEditorBStatics::maxFrames, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FrameEditorBStatics)

FrameEditorB::FrameEditorB()
{
    // Text fields start as empty strings and lists as empty lists, not as null, so code can read a
    // length or add an item straight after construction, before Start has run.
    pickerKind = String::Create("");
    poseStripEntries = managed::New<GameObjectList>();
    // Thirty flags, so the valid indices are 0 to 29. The array is not resized here, and a flag
    // with a higher index needs a larger number.
    oneShotFlags = managed::NewArray<bool>(30);
    // Taken once, at construction. get_MaxFrames goes on reading the static value, so the two can
    // differ later.
    maxFrames = get_MaxFrames();
    exportPrefix = String::Create(FrameEditorTexts::kExportPrefix);
    exportFolderName = String::Create("");
    // frames and frameLines are parallel lists: entry i of one describes the same frame as entry i
    // of the other. Both start empty, and StoreFrame replaces entries without adding any, so an
    // index must have been added to both lists before it is stored.
    frames = managed::New<SnapshotList>();
    frameLines = managed::New<LineList>();
    thumbnails = managed::New<TextureList>();
    // An array of length zero makes a loop over the old bones do nothing, with no null test
    // needed.
    legacyBones = managed::NewArray<Ref<Transform>>(0);
    // The data of the undo steps is split over stacks by type and purpose, and what is pushed on
    // one must be popped by the step it was pushed for. They all exist from construction on, so a
    // push needs no null test.
    nextFrameUndoStack = managed::New<IntStack>();
    previousFrameUndoStack = managed::New<IntStack>();
    snapshotStackA = managed::New<SnapshotStack>();
    snapshotStackB = managed::New<LineStack>();
    poseUndoStack = managed::New<SnapshotStack>();
    countUndoStack = managed::New<IntStack>();
    intStackA = managed::New<IntStack>();
    intStackB = managed::New<IntStack>();
    intStackC = managed::New<IntStack>();
    removedFramesStack = managed::New<SnapshotArrayStack>();
    removedLinesStack = managed::New<LineArrayStack>();
    jumpUndoStack = managed::New<IntStack>();
    // One wait of 0.1 seconds, built once so that routines can yield the same object again and
    // again without allocating a new one for every pause.
    wait100ms = managed::New<VeltoEngine::WaitForSeconds>(0.1f);
}

// The function passed to ChangeField builds the new handler list from the current value it is
// given and touches nothing else, so it stays right even if it is run again on a newer value.
// Adding the same handler twice makes it run twice for each change.
void FrameEditorB::add_FrameChanged(FrameChangedHandler* value)
{
    managed::ChangeField(EditorBStatics().frameChanged, value, [](FrameChangedHandler* current, FrameChangedHandler* added)
                         { return AsFrameChangedB(managed::Delegate::Combine(current, added)); });
}

// Removes one occurrence, the last that matches, so a handler added twice has to be removed twice.
// A handler that is not in the list changes nothing. Taking out the last one leaves null, which
// RaiseFrameChanged tests for.
void FrameEditorB::remove_FrameChanged(FrameChangedHandler* value)
{
    managed::ChangeField(EditorBStatics().frameChanged, value, [](FrameChangedHandler* current, FrameChangedHandler* removed)
                         { return AsFrameChangedB(managed::Delegate::Remove(current, removed)); });
}

void FrameEditorB::RaiseFrameChanged()
{
    // The field is read once into a local reference, and both the test and the call use that. A
    // handler removed in between, or during the call, can therefore not turn the call into one on
    // null; changes to the list take effect at the next raise. With no handler nothing happens.
    if (Ref<FrameChangedHandler> handler = CurrentFrameChangedB())
        handler->Invoke();
}

// Reads the shared value at each call, unlike the instance field maxFrames, which keeps the value
// from construction.
int32_t FrameEditorB::get_MaxFrames()
{
    return EditorBStatics().maxFrames;
}

// Name of the part whose world rotation StoreFrame takes as the frame's reference rotation.
// ApplyFrame gives that rotation back to it in both modes.
Ref<String> FrameEditorB::RootPartName()
{
    return String::Create(EditorTexts::kRootPartName);
}

// Name of the part that stands for the offset bone. When storing, the reference rotation comes
// from the bone's target angles and not from the part's transform; when applying, the part's
// stored position also becomes the bone's target position.
Ref<String> FrameEditorB::YawPartName()
{
    return String::Create(EditorTexts::kYawPartName);
}

// Name of the part that gets its stored position alone when a frame is applied: unlike the other
// parts it is not turned about the pivot.
Ref<String> FrameEditorB::MarkerPartName()
{
    return String::Create(EditorTexts::kMarkerPartName);
}

// Name of the first of two parts whose stored local rotation ApplyFrame holds back until the part
// has been turned about the pivot.
Ref<String> FrameEditorB::LateRotatedPartNameA()
{
    return String::Create(EditorTexts::kLateRotatedPartNameA);
}

// The second part treated this way; it has its own held-back rotation, so the two cannot take each
// other's value.
Ref<String> FrameEditorB::LateRotatedPartNameB()
{
    return String::Create(EditorTexts::kLateRotatedPartNameB);
}

// Reaches the bone through the component's solvers, under the name pelvis. A missing component
// raises a null reference with a clear message; the solvers object is not tested, so it must be
// set up before a frame is applied.
Ref<Posing::PoseOffsetBone> FrameEditorB::GetPoseOffsetBone()
{
    if (!ikComponent)
        managed::RaiseNullReferenceException("The frame editor has no IK component.");
    return ikComponent->solvers->pelvis;
}

// Writes the figure's present pose into entry index, as a snapshot and as text. The text has five
// sections: bones, position parts, rotation parts, the reference rotation and the edited flag. The
// entry must exist in both lists, and the snapshot's arrays must have room for all bones and
// parts. The edited flag is read, not set, so a caller that wants the frame marked has to do so
// beforehand.
void FrameEditorB::StoreFrame(int32_t index)
{
    // Emptied first and filled once the whole text is built. If a step in between raises, the line
    // is left empty and does not pair an old text with a half-updated snapshot.
    frameLines->SetItem(index, String::Create(""));
    // This is the list's own object, so the writes below change the stored frame at once and
    // nothing has to be put back into the list.
    const Ref<FrameSnapshot> record = frames->GetItem(index);
    const Ref<String> format = NumberFormat();
    Ref<managed::StringBuilder> line = managed::New<managed::StringBuilder>();

    const int32_t boneCount = bones->GetLength();
    for (int32_t k = 0; k < boneCount; ++k)
    {
        Transform* bone = (*bones)[k].Get();
        // Bones are stored in world space. The snapshot keeps the rotation as a quaternion, while
        // the text gets its Euler angles, written straight after the position with no separator
        // between them.
        const Vector3 position = bone->get_position();
        (*record->bonePositions)[k] = position;
        line->Append(position.ToString(format.Get()).Get());
        const Quaternion rotation = bone->get_rotation();
        (*record->boneRotations)[k] = rotation;
        line->Append(rotation.get_eulerAngles().ToString(format.Get()).Get());
        line->Append(EditorTexts::kItemSeparator);
    }
    // Stands in for a bone that does not exist: a zero position followed by the angles of no
    // rotation, in the same layout as a real bone, so that a reader can parse both alike.
    const Ref<String> filler = managed::Strings::Concat(Vector3(0.0f, 0.0f, 0.0f).ToString(format.Get()).Get(),
                                                        Quaternion::get_identity().get_eulerAngles().ToString(format.Get()).Get());
    // Pads the bone section to kBoneItems items. Say kBoneItems were 4 and there were 2 bones: the
    // loop above leaves "b0, separator, b1, separator", so the first filler adds no separator and
    // the second adds one before itself. That gives four items with three separators. When the
    // bones already fill the section nothing is added, and it ends with the separator after the
    // last bone.
    for (int32_t k = boneCount; k < kBoneItems; ++k)
    {
        if (k > boneCount)
            line->Append(EditorTexts::kItemSeparator);
        line->Append(filler.Get());
    }

    line->Append(EditorTexts::kSectionSeparator);
    // Positions are world positions, written one after another without an item separator.
    const int32_t positionCount = positionParts->GetLength();
    for (int32_t j = 0; j < positionCount; ++j)
    {
        GameObject* part = Element(positionParts, j);
        const Ref<Transform> transform = TransformOf(part);
        const Vector3 position = transform->get_position();
        (*record->partPositions)[j] = position;
        line->Append(position.ToString(format.Get()).Get());
        // The reference rotation comes from whichever of the two named parts is in the array: the
        // offset bone's target angles for the yaw part, the transform's world rotation for the
        // root part. With both present the later one in the array wins; with neither the snapshot
        // keeps the value it had.
        if (NameIs(part, EditorTexts::kYawPartName))
            record->referenceRotation = Quaternion::Euler(GetPoseOffsetBone()->targetRotation);
        if (NameIs(part, EditorTexts::kRootPartName))
            record->referenceRotation = transform->get_rotation();
    }

    line->Append(EditorTexts::kSectionSeparator);
    const int32_t rotationCount = rotationParts->GetLength();
    for (int32_t j = 0; j < rotationCount; ++j)
    {
        // Local rotation here, unlike the world values of the bones and positions, so a part's
        // rotation stays relative to its parent. ApplyFrame sets it back through
        // set_localRotation, and the two must stay in the same space.
        const Quaternion rotation = TransformOf(Element(rotationParts, j))->get_localRotation();
        (*record->partRotations)[j] = rotation;
        line->Append(rotation.ToString(format.Get()).Get());
    }

    line->Append(EditorTexts::kSectionSeparator);
    // Written in the default number format, not in the one used for the sections before it.
    line->Append(record->referenceRotation.ToString().Get());
    line->Append(EditorTexts::kSectionSeparator);
    // The flag must remain the last character of the line: the loop below clears it by replacing
    // whatever character stands at the end.
    line->Append(record->edited ? u'1' : u'0');
    const Ref<String> text = line->ToString();
    frameLines->SetItem(index, text);

    // Unedited frames after this one follow it, up to the next edited one.
    for (int32_t m = index + 1; m < frames->GetCount(); ++m)
    {
        const Ref<FrameSnapshot> follower = frames->GetItem(m);
        if (follower->edited)
            break;
        // Copies the contents into the follower's own object. Sharing one object between the
        // entries would make a later edit of one frame change them all.
        record->CopyTo(follower.Get());
        // Cleared after the copy, so that a flag copied from an edited source cannot mark the
        // follower as edited and end the run at it next time.
        follower->edited = false;
        // The stored frame's own text was taken before this loop, so turning the flag to 0 in the
        // builder does not alter it. A source line ending in 1 is thus followed by lines that are
        // equal except for a final 0.
        line->SetChar(line->GetLength() - 1, u'0');
        frameLines->SetItem(m, line->ToString());
    }

    // Only a store into entry 0 refreshes the timelines from here; a store into another frame
    // leaves them as they are.
    if (index == 0)
        RefreshTimelines();
}

// Also rewrites the unedited frames after the current one, as every store does. To mark the frame
// as edited, call SetCurrentFrameEdited first, because the store copies the flag into the text.
void FrameEditorB::SaveCurrentFrame()
{
    StoreFrame(currentFrame);
}

// Poses the figure from the snapshot at index; the text line is not consulted. The order matters:
// the offset bone's target angles, then the local rotations, then positions with the turn about
// the pivot, and last the offset bone itself. currentFrame is not changed, so a caller that moves
// to another frame sets it separately.
void FrameEditorB::ApplyFrame(int32_t index)
{
    const Ref<FrameSnapshot> record = frames->GetItem(index);
    // Fetched in both modes because the bone is run at the end in both. A missing IK component
    // therefore raises here, before any part has moved.
    const Ref<Posing::PoseOffsetBone> offsetBone = GetPoseOffsetBone();
    float turn = 0.0f;
    if (poseOffsetMode)
    {
        // Must be read before the next line overwrites the target: the difference is how far the
        // figure's heading changes, in degrees. From 30 to a stored 75 the turn is 45. From 350 to
        // 10 it is -340, which ends at the same heading as a turn of 20.
        const float oldYaw = offsetBone->targetRotation.y;
        // Undoes the Quaternion::Euler conversion that StoreFrame makes for the yaw part. The
        // angles may come back in another form that describes the same rotation.
        offsetBone->targetRotation = record->referenceRotation.get_eulerAngles();
        turn = offsetBone->targetRotation.y - oldYaw;
    }

    // Starts as no rotation, the value used if a late part stands in positionParts but not in
    // rotationParts.
    Quaternion lateRotationA = Quaternion::get_identity();
    Quaternion lateRotationB = Quaternion::get_identity();
    const int32_t rotationCount = rotationParts->GetLength();
    for (int32_t j = 0; j < rotationCount; ++j)
    {
        GameObject* part = Element(rotationParts, j);
        const Quaternion rotation = (*record->partRotations)[j];
        // The two late parts are not rotated yet. The turn about the pivot in the next loop also
        // rotates a part, and would spoil a local rotation set now.
        if (NameIs(part, EditorTexts::kLateRotatedPartNameA))
            lateRotationA = rotation;
        else if (NameIs(part, EditorTexts::kLateRotatedPartNameB))
            lateRotationB = rotation;
        else
            TransformOf(part)->set_localRotation(rotation);
    }

    const int32_t positionCount = positionParts->GetLength();
    for (int32_t k = 0; k < positionCount; ++k)
    {
        GameObject* part = Element(positionParts, k);
        const Ref<Transform> transform = TransformOf(part);
        // Stands before the mode test, so the root and the follower take the stored rotation even
        // when positions are not restored.
        if (NameIs(part, EditorTexts::kRootPartName))
        {
            transform->set_rotation(record->referenceRotation);
            TransformOf(follower.Get())->set_rotation(record->referenceRotation);
        }
        // Without poseOffsetMode the stored positions are left unused, and the parts stay where
        // they are.
        if (!poseOffsetMode)
            continue;
        const Vector3 position = (*record->partPositions)[k];
        if (NameIs(part, EditorTexts::kYawPartName))
        {
            transform->set_position(position);
            // The part and the bone's target get the same position, so that the bone, when it runs
            // at the end, works towards the place where the part now is.
            offsetBone->targetPosition = position;
            TransformOf(follower.Get())->set_rotation(record->referenceRotation);
        }
        else if (NameIs(part, EditorTexts::kMarkerPartName))
        {
            transform->set_position(position);
        }
        else
        {
            // Turns the part about the vertical axis through the pivot. That changes both its
            // position and its rotation, and the next line then overwrites the position with the
            // stored one, so what remains of the turn is the new heading. With a turn of 0 the
            // part keeps its rotation.
            transform->RotateAround(TransformOf(pivot.Get())->get_position(), Vector3(0.0f, 1.0f, 0.0f), turn);
            transform->set_position(position);
            // Now that the turn is done, the held-back local rotation replaces what the turn left,
            // so these two parts end exactly at their stored rotation.
            if (NameIs(part, EditorTexts::kLateRotatedPartNameA))
                transform->set_localRotation(lateRotationA);
            else if (NameIs(part, EditorTexts::kLateRotatedPartNameB))
                transform->set_localRotation(lateRotationB);
        }
    }

    // Runs last, in both modes, so that it works from the targets and part transforms set above.
    // Called earlier, it would use those of the previous frame.
    offsetBone->Apply();
}

// An edited frame keeps its own pose: it ends the run of followers that a store of an earlier
// frame rewrites.
bool FrameEditorB::IsCurrentFrameEdited()
{
    return frames->GetItem(currentFrame)->edited;
}

// Changes the snapshot alone. The flag character at the end of the frame's text line keeps its old
// value until the frame is stored again.
void FrameEditorB::SetCurrentFrameEdited(bool value)
{
    frames->GetItem(currentFrame)->edited = value;
}

void FrameEditorB::SetAnswerFlag()
{
    answerFlag = true;
}
} // namespace Frames
