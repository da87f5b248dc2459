#pragma once

// The literals of the small scene components: the names NameKindTag
// classifies by (kinds 2, 1 and 3) and the close button's own name and its
// panel's.
namespace Manipulation::SceneScriptTexts
{
inline constexpr const char* kKindTwoName = "PosedFigure";
inline constexpr const char* kKindOneName = "PosedProp";
inline constexpr const char* kKindThreeName = "PosedBackdrop";
inline constexpr const char* kCloseButtonName = "ClosePanelButton";
inline constexpr const char* kClosablePanelName = "ClosablePanel";
} // namespace Manipulation::SceneScriptTexts

// The pointer probes: the pick names N1 to N6 and the no-hit name, the
// switch object, the second probe tag, and the log lines.
namespace Manipulation::ProbeTexts
{
inline constexpr const char* kPickNames[6] = {"PickHead", "PickChest", "PickArm", "PickLeg", "PickSwitch", "PickFloor"};
inline constexpr const char* kNoHitName = "PickNothing";
inline constexpr const char* kSwitchObjectName = "PickSwitchTarget";
inline constexpr const char* kSecondProbeTag = "ProbeReset";
inline constexpr const char* kTapLog = "Tap probe cast";
inline constexpr const char* kStateLog = "Tap probe state: ";
inline constexpr const char* kSideCastLog = "Side probe cast";
inline constexpr const char* kSideMissLog = "Side probe: no hit";
inline constexpr const char* kPickHitLog = "Pick probe hit";
inline constexpr const char* kRepeatingMethodName = "LogInterval";
inline constexpr const char* kLabelledIntervalLog = "Press interval: ";
inline constexpr const char* kLoopIntervalLog = "Loop interval: ";
} // namespace Manipulation::ProbeTexts
