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
