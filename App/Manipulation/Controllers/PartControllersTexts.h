#pragma once

// The texts the part drag controllers log.
namespace Manipulation::PartControllersTexts
{
// PartDragController51's undo line, followed by its object's name.
inline constexpr const char* kOwnDragUndoLog = "PartDragController51: undoing the move of ";
} // namespace Manipulation::PartControllersTexts
