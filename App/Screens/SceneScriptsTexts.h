#pragma once

#include "App/Shared/ContentNames.h"

// The small scene scripts' own texts: the object names they find, the
// resources and behaviour types they load or switch, the method they invoke
// by name and every line they log. Tags, preference keys and scene names are
// in App/Shared/ContentNames.h.
namespace Screens::SceneScriptsTexts
{
// Props and helpers.
inline constexpr const char* kLiftStep = "Lift prop: step ";
inline constexpr const char* kPropHighlightMaterialPath = "Materials/PropHighlight";
inline constexpr const char* kHintBehaviourTypeName = "HintPulse";
inline constexpr const char* kPoseKeeperCapture = "Capture";
inline constexpr const char* kCounterRotatorDelta = "Counter rotator: parent turned by ";
inline constexpr const char* kIdleHintObjectName = "IdleHintHand";
inline constexpr const char* kIdleHintStarted = "Idle hint: started";
inline constexpr const char* kIdleHintVariants[4] = {"Idle hint: left and right", "Idle hint: down and up", "Idle hint: left, then right",
                                                     "Idle hint: right and left"};
inline constexpr const char* kMessageLoggerEntered = "Message logger: the pointer entered";

// The mouse zoom orbit camera's wheel axis (the pointer axes are the drag
// axes of ContentNames).
inline constexpr const char* kWheelAxis = "Mouse ScrollWheel";

// The range selector's objects and its line for values inside the bounds.
inline constexpr const char* kRangeSelectorObjectName = "RangeSelector";
inline constexpr const char* kRangeUpperInputName = "RangeUpperInput";
inline constexpr const char* kRangeLowerInputName = "RangeLowerInput";
inline constexpr const char* kRangeHighCompanionName = "RangeHighCompanion";
inline constexpr const char* kRangeLowCompanionName = "RangeLowCompanion";
inline constexpr const char* kRangeHighLabelName = "RangeHighLabel";
inline constexpr const char* kRangeLowLabelName = "RangeLowLabel";
inline constexpr const char* kRangeLowHandleName = "RangeLowHandle";
inline constexpr const char* kRangeHighHandleName = "RangeHighHandle";
inline constexpr const char* kRangeFillBName = "RangeFillB";
inline constexpr const char* kRangeFillAName = "RangeFillA";
inline constexpr const char* kRangeValueInBounds = "Range selector: the value lies within the bounds";

// Small scripts.
inline constexpr const char* kFollowedObjectName = "FollowedObject";
inline constexpr const char* kDragHighlightMaterialPath = "Materials/DragHighlight";
inline constexpr const char* kDragCompanionName = "DragCompanion";
inline constexpr const char* kDragMoveReleased = "Drag highlight: released";
inline constexpr const char* kResetPanelName = "ResetPanel";
inline constexpr const char* kResetProjectDialogName = "ResetProjectDialog";
inline constexpr const char* kLeaderNearName = "LeaderLabelNear";
inline constexpr const char* kLeaderMiddleTextA = "Inner";
inline constexpr const char* kLeaderMiddleTextB = "Close";
inline constexpr const char* kNoticeHideLater = "HideLater";
inline constexpr const char* kFontScalerMeasured = "Font scaler: diagonal ";
inline constexpr const char* kFontScalerDpi = " inches at dpi ";

// Splash and sample frames.
inline constexpr const char* kSampleFramesCount = "Sample frames: frame count ";
inline constexpr const char* kSampleFramesApplied = "Sample frames applied: frame count ";
// A sample project text the second editor's reader refuses: the reason, then
// the line it stopped at.
inline constexpr const char* kSampleProjectRefused = "Sample frames: the project is refused: ";
inline constexpr const char* kSampleProjectLine = ", line ";

// Highlights, the drag with undo.
inline constexpr const char* kTouchHighlightMaterialPath = "Materials/TouchHighlight";
inline constexpr const char* kTouchControlObjectName = "TouchControl";
inline constexpr const char* kTouchControlTypeName = "TouchControl";
inline constexpr const char* kTouchReleased = "Touch highlight: released";
inline constexpr const char* kDraggedObjectName = "DraggedObject";
inline constexpr const char* kDragUndoMove = "Object drag: undoing the move of ";
} // namespace Screens::SceneScriptsTexts
