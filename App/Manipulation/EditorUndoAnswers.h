#pragma once

// The frame editors' undo manager and selection colliders
// (Frames::EditorUndoManager, Frames::EditorSelectionColliders) answered by
// the UndoHistory on the editor's service object and the SelectionHud on the
// object given; a missing component is the managed null-reference failure.
// RegisterUndoAndSelectionClasses installs them.
namespace Manipulation
{
void InstallEditorUndoAnswers();
} // namespace Manipulation
