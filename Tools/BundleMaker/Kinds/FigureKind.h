#pragma once

#include <string>

#include "Tools/BundleMaker/DataFolderDescription.h"

// The mannequin as scene objects, from the biped figure's table
// (App/Shared/BipedFigure.h): a root game object carrying a
// SkinnedMeshRenderer over the skinned "Mannequin" mesh (Kinds/FigureMeshes.h)
// with the "Standard Material", and under it one game object per bone at its
// rest position and rotation, nested as the table nests them. The renderer's
// "m_Bones" are the bones in table order and its root bone is the table's
// first bone.

// The figure's root object, named name, placed in the scene at the path
// parentPath (empty for a scene root) so that its bones are found by path.
GameObjectDescription MakeFigureObjectDescription(const std::string& name, const std::string& parentPath);

// The default folder with the mannequin in place of the scene's cube, seen
// by the main camera and lit by the directional light: the scene tests and
// benchmarks draw.
DataFolderDescription MakeMannequinSceneDescription();

// The name of the figure's root object in that scene ("Velto/Scene/" + it).
inline constexpr const char* kMannequinObjectName = "Mannequin";
