#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Mesh;

// Geometry the data maker generates, in plain arrays: one UV set, one list
// of triangles. Triangles face outward as the engine's front faces (for
// (b - a) x (c - a) along the surface normal: clockwise seen from outside in
// the engine's left-handed space), and every vertex has a unit normal and a
// unit tangent along increasing u with the bitangent's sign in w.
struct GeneratedGeometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> indices;
};

// A box of the given size about centre, aligned with the axes: four vertices
// and two triangles per face (24 vertices), each face's UVs covering 0..1.
void GenerateBoxGeometry(const Vector3f& centre, const Vector3f& size, GeneratedGeometry& out);
// A sphere about the origin: rings bands from pole to pole (at least 2) and
// segments around the y axis (at least 3); the seam's vertices are doubled
// for the UVs, each pole has one vertex per segment.
bool GenerateSphereGeometry(float radius, int rings, int segments, GeneratedGeometry& out, std::string& error);
// A capsule along the y axis about the origin: height end to end (at least
// twice the radius), two half spheres of rings bands each (at least 1) and
// segments around (at least 3), joined by one band of cylinder.
bool GenerateCapsuleGeometry(float radius, float height, int rings, int segments, GeneratedGeometry& out, std::string& error);
// A plane in x and z facing +y about the origin: width along x, depth
// along z, cellsX by cellsZ cells (each at least 1), UVs 0..1 across.
bool GeneratePlaneGeometry(float width, float depth, int cellsX, int cellsZ, GeneratedGeometry& out, std::string& error);

// The deferred lights' volumes. An icosahedron about the origin, each face
// split in four subdivisions times (0: 20 faces, 12 vertices), pushed out
// until every face lies at distance 1 or more: scaled by a point light's
// range it holds the light's whole sphere. Faces share their corners' vertices
// (normals point out from the centre).
void GenerateEnclosingSphereGeometry(int subdivisions, GeneratedGeometry& out);
// A pyramid with its apex at the origin and its square base at z = 1 over
// x and y in -1..1: scaled by a spot light's reach and the width of its cone
// there, it holds the cone.
void GeneratePyramidGeometry(GeneratedGeometry& out);

// Appends source moved by the matrix (positions as points, normals and
// tangents turned by its rotation; no scale); indices follow on.
void AppendTransformedGeometry(const GeneratedGeometry& source, const Matrix4x4f& matrix, GeneratedGeometry& out);

// Puts the geometry into the mesh with its setters: positions, normals,
// tangents, UV set 0, one triangle sub-mesh (32-bit indices only when a
// vertex index passes 65535) and the bounds. False with the reason when the
// mesh refused it.
bool FillMeshWithGeometry(const GeneratedGeometry& geometry, Mesh& mesh, std::string& error);
