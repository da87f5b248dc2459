#pragma once

// The skinned mesh renderers' side of the animation module: renderers without
// bone transforms are bound to the nearest Animator's avatar skeleton and
// read their bone matrices from its pose. Installed and removed with the
// module.
void InstallAnimatorSkinning();
void RemoveAnimatorSkinning();
