#pragma once

// The frame editors' follower hook (Frames::EditorFollowerPart) answered by
// the PartDragController03 on the object given, and their dragging mark
// (Frames::PartDragServices) by the PartDragController01 on it; a missing
// object or controller is the managed null-reference failure.
// RegisterPartControllerClasses installs it.
namespace Manipulation
{
void InstallEditorFollowerAnswer();
} // namespace Manipulation
