#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The mesh kinds. Each entry names a generator and its parameters (JSON
// members); the generator builds a Mesh with the mesh's own setters and the
// engine writes it.
//   "BuiltinMesh": a built-in resource mesh named by its table name
//     ("Cube.fbx"), made into "velto default resources" at its table id;
//   "Mesh": a mesh of a scene's shared assets ("sharedassets%d.assets").
// Parameters: "generator" (required) and its own, with these defaults:
//   "cube": "size" 1 (edge length);
//   "sphere": "radius" 0.5, "rings" 16, "segments" 24;
//   "capsule": "radius" 0.5, "height" 2, "rings" 8 (per half sphere), "segments" 24;
//   "plane": "width" 10, "depth" 10, "cellsX" 10, "cellsZ" 10;
//   "lightSphere": "subdivisions" 0 (0 to 4), a point light's volume
//     holding the unit sphere (MeshGenerators.h);
//   "lightPyramid": a spot light's volume, apex at the origin, base at z 1;
//   "bodyPart": "bone" (required: a bone of the biped figure's table);
//   "figure": the skinned figure mesh (FigureMeshes.h).
// Every generator also takes "readable" (true, the default: the player keeps
// the mesh's data on the CPU after upload) and "compression" (0, the default,
// stores the plain form; 1 to 3 the compressed form at that level).
inline constexpr const char* kMeshAssetKind = "Mesh";
inline constexpr const char* kBuiltinMeshAssetKind = "BuiltinMesh";

void RegisterMeshAssetKinds();
// Adds the default description's meshes: the built-in "Cube.fbx",
// "New-Sphere.fbx", "New-Capsule.fbx" and "New-Plane.fbx", the deferred
// lights' volumes "icosahedron.fbx", "icosphere.fbx" (two subdivisions) and
// "pyramid.fbx", and in the first
// scene's shared assets one body part per sized bone of the biped figure
// (named after the bone) and the skinned figure.
void AddDefaultMeshAssets(DataFolderDescription& description);
