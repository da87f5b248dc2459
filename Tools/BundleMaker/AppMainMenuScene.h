#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"

// The app's main menu scene "MainMenu" (ContentNames::kMainMenuSceneName,
// "Assets/Scenes/MainMenu.velto"):
// the main camera with the menu behaviour (its button pictures and styles,
// the movie screen) and the camera's safe-area viewport, an overlay canvas
// fitted to the safe area holding the two loading indicators and the movie
// screen, and one mode button (a box collider, the press behaviour and its
// face and label) per mode whose scene the Data folder holds.

// The mode buttons the menu shows: the modes whose scenes are made.
inline constexpr int kMenuModes[] = {5};

SceneDescription MakeMainMenuSceneDescription();

// What the menu scene uses, into the shared assets of the scene of that
// index: the five button pictures and the mode buttons' materials.
void AddMainMenuSceneAssets(DataFolderDescription& description, int scene);

// The menu scene alone, as scene 0, with the default settings and assets and
// its own (for the content check; its mode buttons open scenes it lacks).
DataFolderDescription MakeMainMenuDataFolderDescription();
