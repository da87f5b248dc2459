#pragma once

// The frame editors' follower hook (Frames::EditorFollowerPart) answered by
// the PartDragController03 on the object given; a missing object or
// controller is the managed null-reference failure.
// RegisterPartControllerClasses installs it.
namespace Manipulation
{
void InstallEditorFollowerAnswer();
} // namespace Manipulation
