#pragma once

#include "App/Shared/ContentNames.h"

// Every text the undo history and the selection display log or look up.
namespace Manipulation::UndoAndSelectionTexts
{
// The three lines logged before an undo runs: the first as it is, the count
// of entries after kUndoCountPrefix, the top entry's target and method after
// kUndoTopPrefix: the target's class (kUndoNoTarget for a static function),
// an engine object's name in quotes, a dot and the method (kUndoNoMethod for
// a C++ function without a described method).
inline constexpr const char* kUndoRunning = "UndoHistory: undoing the last change";
inline constexpr const char* kUndoCountPrefix = "UndoHistory: entries ";
inline constexpr const char* kUndoTopPrefix = "UndoHistory: top entry ";
inline constexpr const char* kUndoNoTarget = "(static)";
inline constexpr const char* kUndoNoMethod = "(function)";
// The text-table key of the message the frame editor shows for an undo.
inline constexpr const char* kUndoMessageKey = "Undo";

// The selection display's highlight material resource and the bool
// parameters of the two indicators' animators.
inline constexpr const char* kHighlightMaterialResource = ContentNames::kSelectionHighlightMaterialPath;
inline constexpr const char* kIndicatorParameterA = "ModeA";
inline constexpr const char* kIndicatorParameterB = "ModeB";
} // namespace Manipulation::UndoAndSelectionTexts
