#pragma once

// The skinned mesh renderers' side of the animation module: renderers without
// bone transforms are bound to the nearest Animator's avatar skeleton and
// read their bone matrices from its pose. Installed and removed with the
// module.
void InstallAnimatorSkinning();
void RemoveAnimatorSkinning();

struct SkinMatrixJob;
// The skinning routine, installed as the deformation callback
// (SkinnedMeshAnimation.h): per skin bone the pose matrix of its skeleton
// node, brought into the root node's space (the inverse of the root's
// rotation and position) and multiplied by the mesh's bind pose, or with
// `direct` the pose matrix with its bottom row set to (0, 0, 0, 1). An
// Animator without a pose gives identity matrices and one error per run. A
// job that owns its record drops its mesh data reference and frees the
// record ("TempJobAlloc") at the end.
void RunSkinMatrixJob(SkinMatrixJob* job);
