#pragma once

#include "Runtime/Math/Color.h"
#include "Tools/BundleMaker/DataFolderDescription.h"

// The app's opening scene "Splash" (ContentNames::kSplashSceneName,
// "Assets/Scenes/Splash.velto"): a camera (its default clear colour) that
// carries the splash sequence, and an overlay canvas of its three
// screens: screen A, the whole screen in the app's dark blue; screen B, the
// whole screen in a lighter blue; screen C, a white panel in its middle with
// the app's name. Screen A shows first; 1.5 s later screens B and C; 1.5 s
// after that the main menu loads.
SceneDescription MakeSplashSceneDescription();

// The splash screens' colours, as a frame shows them: screen A in the
// camera's own clear colour (the engine's default background), so that the
// app's first frames show one colour whether or not the canvas has drawn.
inline const ColorRGBAf kSplashScreenAColour(0.19215687f, 0.3019608f, 0.4745098f, 1.0f);
inline const ColorRGBAf kSplashScreenBColour(0.30f, 0.52f, 0.78f, 1.0f);
inline const ColorRGBAf kSplashScreenCColour(1.0f, 1.0f, 1.0f, 1.0f);
// Screen C's panel, as fractions of the screen: centred, this wide and tall.
inline constexpr float kSplashPanelWidth = 0.5f;
inline constexpr float kSplashPanelHeight = 0.3f;

// The splash scene alone, as scene 0, with the default settings and assets
// (for the content check; the menu it leads to is not in it).
DataFolderDescription MakeSplashDataFolderDescription();
