#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Tools/BundleMaker/DataFolderDescription.h"

// The app's main menu scene "MainMenu" (ContentNames::kMainMenuSceneName,
// "Assets/Scenes/MainMenu.velto"):
// the main camera with the menu behaviour (its button pictures and styles,
// the movie screen) and the camera's safe-area viewport, an overlay canvas
// fitted to the safe area holding the two loading indicators and the movie
// screen, and the five mode buttons of modes 1 to 5 (a box collider, the press
// behaviour and its face and label), which the camera's MenuButtonLayout
// places over the menu's button rectangles; modes 6 and 7 are reached from
// the frame editors' mode switch.

// The menu's remote banner: its picture (the one the app ships, shown until
// a banner server's replaces it) anchored at the bottom middle of the menu's
// canvas, kMenuBannerSize reference points at kMenuBannerLift above the
// bottom edge, in kMenuBannerColour; a tap opens kMenuBannerLink.
inline constexpr const char* kMenuBannerLink = "https://velto3d.example/banner";
inline const Vector2f kMenuBannerSize(300.0f, 150.0f);
inline constexpr float kMenuBannerLift = 40.0f;
inline const ColorRGBAf kMenuBannerColour(0.15f, 0.70f, 0.65f, 1.0f);

// The mode buttons the menu shows, left to right.
inline constexpr int kMenuModes[] = {1, 2, 3, 4, 5};

SceneDescription MakeMainMenuSceneDescription();

// Where the menu shows the mode button of `mode` (one of kMenuModes) on a
// screen of the size: the middle of the menu's button rectangle, a fifth of
// the width wide and 0.4 of the height tall from a quarter of the height
// down, the i-th (from 0) of kMenuModes i fifths across (points from the top
// left, as touches give them). (-1, -1) for a mode the menu has no button
// for.
Vector2f MainMenuButtonCentre(const Vector2f& screen, int mode);

// What the menu scene uses, into the shared assets of the scene of that
// index: the five button pictures and the mode buttons' materials.
void AddMainMenuSceneAssets(DataFolderDescription& description, int scene);

// The menu scene alone, as scene 0, with the default settings and assets and
// its own (for the content check; its mode buttons open scenes it lacks).
DataFolderDescription MakeMainMenuDataFolderDescription();
