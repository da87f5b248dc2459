#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Math/Matrix4x4.h"
#include "Tools/BundleMaker/Kinds/MeshGenerators.h"

class Mesh;

// The mannequin's meshes, from the biped figure's table (App/Shared/BipedFigure.h)
// that the app builds the figure's bones from.

// The name of the skinned figure mesh.
inline constexpr const char* kFigureSkinnedMeshName = "Mannequin";

// A bone's rest matrix in the figure's space (the root's): the table's local
// positions and rotations (Euler degrees in the engine's default order)
// multiplied down from the root.
Matrix4x4f GetFigureBoneRestMatrix(size_t bone);
// The hash a skinned mesh keeps for a bone's name: the CRC-32 of its bytes.
uint32_t HashFigureBoneName(const char* name);

// A bone's body part in the bone's rest space: a box of the table's size
// (along the bone's x, y and z) from the bone's origin along its segment,
// centred halfway to the middle of its children; a bone without children
// reaches on along the line from its parent. False for a bone of no size
// (the root), which has no part.
bool GenerateFigureBodyPartGeometry(size_t bone, GeneratedGeometry& out);
// The centre of that box in the bone's rest space (the figure's colliders
// are fitted to it).
Vector3f GetFigureBodyPartCentre(size_t bone);

// The whole figure as one skinned mesh: every body part placed by its bone's
// rest matrix, each vertex weighted 1.0 to its part's bone (bone indices are
// the table's), one bind pose per bone (the inverse of its rest matrix) and
// one bone-name hash per bone, the root bone's hash.
bool BuildFigureSkinnedMesh(Mesh& mesh, std::string& error);
