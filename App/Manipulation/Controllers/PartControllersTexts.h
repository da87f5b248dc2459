#pragma once

#include "App/Shared/ContentNames.h"

// The texts the part drag controllers log.
namespace Manipulation::PartControllersTexts
{
// PartDragController51's undo line, followed by its object's name.
inline constexpr const char* kOwnDragUndoLog = "PartDragController51: undoing the move of ";
} // namespace Manipulation::PartControllersTexts

// The limited rotators and toggles: the handle objects found by name (H1 to
// H4, pairs A to C with the part names that choose a pair's first name), the
// part names that turn the roll the other way, and the log lines.
namespace Manipulation::LimitedRotatorTexts
{
inline constexpr const char* kHandleH1 = "LimitHandleNeck";
inline constexpr const char* kHandleH2 = "LimitHandleWrist";
inline constexpr const char* kHandleH3 = "LimitHandleAnkle";
inline constexpr const char* kHandleH4 = "ToggleHandle";
inline constexpr const char* kPairAFirst = "LimitHandleShoulderL";
inline constexpr const char* kPairASecond = "LimitHandleShoulderR";
inline constexpr const char* kPairATest = "ShoulderL";
inline constexpr const char* kPairBFirst = "LimitHandleHipL";
inline constexpr const char* kPairBSecond = "LimitHandleHipR";
inline constexpr const char* kPairBTest42 = "ThighL";
inline constexpr const char* kPairBTest44 = "FootL";
inline constexpr const char* kPairCFirst = "LimitHandleElbowL";
inline constexpr const char* kPairCSecond = "LimitHandleElbowR";
inline constexpr const char* kPairCTest = "ForearmL";
// 31's sign name; 45 and 46 share the second.
inline constexpr const char* kSignName31 = "UpperArmL";
inline constexpr const char* kSignName45 = "ForearmL";
inline constexpr const char* kReleaseLog = "Limited turn released";
inline constexpr const char* kCameraTurnReleaseLog = "Camera turn released";
inline constexpr const char* kCameraRightLog = "Turn about the camera's right: ";
inline constexpr const char* kCameraUpLog = "Turn about the camera's up: ";
inline constexpr const char* kStartZLog = "Start z angle: ";
inline constexpr const char* kStartXLog = "Start x angle: ";
inline constexpr const char* kToggleReleaseLog = "Toggle released";
} // namespace Manipulation::LimitedRotatorTexts

// The whole-figure placement tools: the tags of the stage, the turned figure
// and its parts, the letter that begins an IK figure's name, the move
// gizmo's handle names, and the diagnostic lines.
namespace Manipulation::PlacementTexts
{
inline constexpr const char* kStageTag = ContentNames::kStageTag;
inline constexpr const char* kTurnedFigureTag = ContentNames::kTurnedFigureTag;
inline constexpr const char* kFigurePartTag = ContentNames::kFigurePartTag;
inline constexpr const char* kIkLetter = "I";
inline constexpr const char* kUpHandleName = "MoveHandleUp";
inline constexpr const char* kRightHandleName = "MoveHandleRight";
inline constexpr const char* kForwardHandleName = "MoveHandleForward";
inline constexpr const char* kAxisPressLog = "Axis handle pressed at ";
inline constexpr const char* kDepthAxisLog = "Axis handle along the view";
inline constexpr const char* kAxisMoveLog = "Axis handle moved by ";
} // namespace Manipulation::PlacementTexts
