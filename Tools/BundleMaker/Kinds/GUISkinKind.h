#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The built-in GUI skin kind "BuiltinGUISkin": one entry, named
// "GameSkin/GameSkin.guiskin", made into "velto default resources" at its
// table id (11000) with its script asset "GUISkin" at that one's (12001) and
// the skin's 26 textures ("GameSkin/box.png" .. "GameSkin/textfield
// hover.png", panels drawn in code) at theirs (11001-11026).
// Tests/Player/ProbePlayerTests.cpp draws a box, a label and a button of the
// skin through velto-probe-player (PlayerProbes.GUIProbe) against
// Tests/Player/GUIProbePlayerTests.png.
// The skin is the managed GUISkin of the GUI module, its twenty built-in
// styles named as the skin names them (the scrollbars' parts by their
// suffixes) and given the default look of the GUI (spacing, alignment, fixed
// sizes, text colours, the textures as their states' backgrounds; no font:
// the styles fall back to the built-in font), no custom styles; written
// through the managed serialization. No parameters ({}).
inline constexpr const char* kBuiltinGUISkinAssetKind = "BuiltinGUISkin";
inline constexpr const char* kBuiltinGUISkinName = "GameSkin/GameSkin.guiskin";

void RegisterGUISkinAssetKind();
// Adds the default description's built-in skin when the process's assemblies
// hold the GUI module's (the program's do; a process without it makes none).
void AddDefaultGUISkinAssets(DataFolderDescription& description);
