#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"

// The first frame editor's scene "FrameEditor" (ContentNames::kModeSceneNames[5]):
// the editor on the object tagged "FrameEditor" with every partner its
// start-up finds by name or tag, the posable figure (AppFigure.h), the view
// camera with the undo history, the ghosts, the editor's overlay objects and
// buttons, and a light.

// The scene's project path ("Assets/Scenes/FrameEditor.velto": its loaded
// name is the mode-5 scene's).
const char* FrameEditorScenePath();

SceneDescription MakeFrameEditorSceneDescription();

// What the scene's scripts load from the resources: the editor's text table
// "Texts/FrameEditorTexts" and the highlight materials.
void AddFrameEditorSceneAssets(DataFolderDescription& description);

// The frame editor's scene alone, as scene 0, with the default settings and
// assets and its own (for the content check and the tests).
DataFolderDescription MakeFrameEditorDataFolderDescription();

// The editor's text table: one "key:text" line per message the first
// editor shows.
const char* FrameEditorTextTable();
