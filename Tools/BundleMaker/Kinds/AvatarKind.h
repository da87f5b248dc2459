#pragma once

// The avatar kind "Avatar": one Avatar named as the entry, of the made figure
// (Kinds/FigureKind.h) whose root object has the path "figure" in the entry's
// scene, written by its own transfer into the scene's shared assets
// (Kinds/AvatarKind/FigureAvatar.h gives its skeleton, poses, human and axes).
// Parameters: "figure" (required, a non-empty path whose last name is the
// root object's), "humanoid" (a boolean, default false: a generic avatar).
// Other members are refused.
inline constexpr const char* kAvatarKind = "Avatar";

void RegisterAvatarAssetKind();
