/*
 * Generates boxes, spheres, capsules, planes and light volumes as plain vertex and index arrays,
 * and copies such arrays into a Mesh. Spheres and capsules are described as rows of a profile that
 * GenerateLathe turns about the y axis; the other shapes write their vertices directly. Each shape
 * then passes through FinishGeneratedGeometry, which corrects the winding from the normals and
 * derives tangents from the UVs, so positions, normals, UVs and indices must be complete by then.
 * Boxes, spheres, capsules and planes are finished in a local geometry and then appended to the
 * caller's, while the light volumes are finished in the caller's geometry itself.
 * FillMeshWithGeometry is the last step and expects the vertex arrays to have equal lengths.
 */
#include "Tools/BundleMaker/Kinds/MeshGenerators.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
// One row of a surface turned about the y axis: its distance from the axis,
// height, the profile normal (out, up) and the v of its UVs. A row at
// distance 0 is a pole.
struct LatheRow
{
    float distance;
    float height;
    float normalOut;
    float normalUp;
    float v;
};

// u runs once around the axis: 0 lies on +x, 0.25 on +z, and 1 falls on +x again. The normal turns
// with the position, so its length is that of (normalOut, normalUp), which the callers make 1.
void AddLatheVertex(const LatheRow& row, float u, GeneratedGeometry& out)
{
    const float angle = u * 2.0f * kPI;
    const float c = std::cos(angle), s = std::sin(angle);
    out.positions.emplace_back(row.distance * c, row.height, row.distance * s);
    out.normals.emplace_back(row.normalOut * c, row.normalUp, row.normalOut * s);
    out.uvs.emplace_back(u, row.v);
}

// Rows from the top down; a pole row gets one vertex per segment at the
// middle of its u range and one triangle per segment.
void GenerateLathe(const std::vector<LatheRow>& rows, int segments, GeneratedGeometry& out)
{
    // The index of each row's first vertex. It has to be recorded because pole rows are one vertex
    // shorter than the others.
    std::vector<uint32_t> firsts;
    for (const LatheRow& row : rows)
    {
        firsts.push_back(static_cast<uint32_t>(out.positions.size()));
        // An exact comparison, so callers must store a true 0 for a pole; a tiny distance would
        // make an ordinary row.
        const bool pole = row.distance == 0.0f;
        // An ordinary row repeats its first position at u = 1, so the texture does not run
        // backwards across the last segment. With 4 segments it has u = 0, 0.25, 0.5, 0.75, 1, and
        // a pole row has 0.125, 0.375, 0.625, 0.875.
        for (int j = 0; j < (pole ? segments : segments + 1); ++j)
            AddLatheVertex(row, (static_cast<float>(j) + (pole ? 0.5f : 0.0f)) / static_cast<float>(segments), out);
    }
    for (size_t r = 0; r + 1 < rows.size(); ++r)
    {
        const uint32_t top = firsts[r], bottom = firsts[r + 1];
        const bool topPole = rows[r].distance == 0.0f, bottomPole = rows[r + 1].distance == 0.0f;
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j)
        {
            // Each segment between two rows is a quad cut in two. This half has its edge on the
            // top row, which shrinks to a point at a top pole, so it is left out there. At a
            // bottom pole its tip is the pole vertex of segment j.
            if (!topPole)
                out.indices.insert(out.indices.end(), {top + j, top + j + 1, bottomPole ? bottom + j : bottom + j + 1});
            // The other half has its edge on the bottom row and is left out when that row is a
            // pole. With a top pole, top + j is the pole vertex of the segment.
            if (!bottomPole)
                out.indices.insert(out.indices.end(), {top + j, bottom + j + 1, bottom + j});
        }
    }
}

// Turns every triangle whose winding disagrees with its vertices' normals.
void OrientGeneratedTriangles(GeneratedGeometry& geometry)
{
    // The generators can therefore list corners in either order, as long as the normals are right.
    // A triangle without area gives 0 and is left alone.
    for (size_t t = 0; t + 2 < geometry.indices.size(); t += 3)
    {
        const uint32_t a = geometry.indices[t], b = geometry.indices[t + 1], c = geometry.indices[t + 2];
        const Vector3f face = Cross(geometry.positions[b] - geometry.positions[a], geometry.positions[c] - geometry.positions[a]);
        const Vector3f normal = geometry.normals[a] + geometry.normals[b] + geometry.normals[c];
        if (Dot(face, normal) < 0.0f)
            std::swap(geometry.indices[t + 1], geometry.indices[t + 2]);
    }
}

// Tangents from the UVs of the triangles around each vertex, made
// perpendicular to its normal; w is -1 where the v direction runs against
// normal x tangent.
void ComputeGeneratedTangents(GeneratedGeometry& geometry)
{
    const size_t count = geometry.positions.size();
    // Sums of the u and v directions of the triangles that use each vertex. Shared vertices get a
    // blend; vertices doubled at a seam are summed apart.
    std::vector<Vector3f> alongU(count, Vector3f(0, 0, 0)), alongV(count, Vector3f(0, 0, 0));
    for (size_t t = 0; t + 2 < geometry.indices.size(); t += 3)
    {
        const uint32_t i[3] = {geometry.indices[t], geometry.indices[t + 1], geometry.indices[t + 2]};
        const Vector3f e1 = geometry.positions[i[1]] - geometry.positions[i[0]], e2 = geometry.positions[i[2]] - geometry.positions[i[0]];
        const float du1 = geometry.uvs[i[1]].x - geometry.uvs[i[0]].x, dv1 = geometry.uvs[i[1]].y - geometry.uvs[i[0]].y;
        const float du2 = geometry.uvs[i[2]].x - geometry.uvs[i[0]].x, dv2 = geometry.uvs[i[2]].y - geometry.uvs[i[0]].y;
        // Twice the triangle's signed area in UV space. Near 0 the UVs give no direction and the
        // division below would blow up, so the triangle adds nothing.
        const float determinant = du1 * dv2 - du2 * dv1;
        if (std::fabs(determinant) < 1e-12f)
            continue;
        // Solves e1 = du1 u + dv1 v and e2 = du2 u + dv2 v. With UV steps (1, 0) and (0, 1) the
        // determinant is 1, and u and v are simply e1 and e2.
        const Vector3f u = (e1 * dv2 - e2 * dv1) / determinant, v = (e2 * du1 - e1 * du2) / determinant;
        for (uint32_t vertex : i)
        {
            alongU[vertex] += u;
            alongV[vertex] += v;
        }
    }
    geometry.tangents.resize(count);
    for (size_t k = 0; k < count; ++k)
    {
        const Vector3f& n = geometry.normals[k];
        // Takes out the part along the normal, so that the tangent lies in the surface even where
        // the blended u direction does not.
        Vector3f tangent = alongU[k] - n * Dot(n, alongU[k]);
        if (SqrMagnitude(tangent) < 1e-12f)
        {
            // No UV direction here: any direction across the normal.
            const Vector3f other = std::fabs(n.x) < 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
            // The helper axis is never nearly parallel to n, because x is used only while |n.x| is
            // below 0.9. The cross product thus keeps a usable length for Normalize.
            tangent = Cross(other, n);
        }
        tangent = Normalize(tangent);
        // Where no triangle gave a v direction, alongV is zero and the sign is 1.
        const float sign = Dot(Cross(n, tangent), alongV[k]) < 0.0f ? -1.0f : 1.0f;
        geometry.tangents[k] = Vector4f(tangent, sign);
    }
}

void FinishGeneratedGeometry(GeneratedGeometry& geometry)
{
    // Works on everything in geometry, including what was there before the call. Most generators
    // therefore finish a local geometry first and append it afterwards.
    OrientGeneratedTriangles(geometry);
    ComputeGeneratedTangents(geometry);
}

// The largest plane, 1024 by 1024 cells, has 1025 x 1025 = 1050625 vertices, which 32-bit indices
// hold easily.
bool CheckTessellation(int value, int least, const char* name, std::string& error)
{
    // The bound keeps the vertex count far below what indices can name.
    if (value >= least && value <= 1024)
        return true;
    error = "\"" + std::string(name) + "\" must be " + std::to_string(least) + " to 1024, not " + std::to_string(value);
    return false;
}

bool CheckPositive(float value, const char* name, std::string& error)
{
    // NaN fails the first comparison, and infinity fails isfinite.
    if (value > 0.0f && std::isfinite(value))
        return true;
    error = "\"" + std::string(name) + "\" must be a positive number";
    return false;
}
} // namespace

namespace
{
// Flat-shaded: three vertices of their own per triangle, normal the face's
// (outward from the origin), UVs 0.
void AddFlatTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, GeneratedGeometry& out)
{
    // The normal is flipped when it points towards the origin, but the corners keep their order;
    // OrientGeneratedTriangles corrects the winding later. For a triangle whose plane passes
    // through the origin the test gives about 0 and decides nothing.
    Vector3f normal = Normalize(Cross(b - a, c - a));
    const uint32_t first = static_cast<uint32_t>(out.positions.size());
    out.positions.insert(out.positions.end(), {a, b, c});
    if (Dot(normal, a + b + c) < 0.0f)
        normal = -normal;
    out.normals.insert(out.normals.end(), {normal, normal, normal});
    out.uvs.insert(out.uvs.end(), {Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0)});
    out.indices.insert(out.indices.end(), {first, first + 1, first + 2});
}
} // namespace

void GenerateEnclosingSphereGeometry(int subdivisions, GeneratedGeometry& out)
{
    // The golden ratio, about 1.618. The corners (0, ±1, ±t) and their rotations form a regular
    // icosahedron, which the loop below scales to unit length.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<Vector3f> corners = {Vector3f(-1, t, 0), Vector3f(1, t, 0),   Vector3f(-1, -t, 0), Vector3f(1, -t, 0),
                                     Vector3f(0, -1, t), Vector3f(0, 1, t),   Vector3f(0, -1, -t), Vector3f(0, 1, -t),
                                     Vector3f(t, 0, -1), Vector3f(t, 0, 1),   Vector3f(-t, 0, -1), Vector3f(-t, 0, 1)};
    for (Vector3f& corner : corners)
        corner = Normalize(corner);
    std::vector<uint32_t> faces = {0, 11, 5, 0, 5,  1,  0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
                                   3, 9,  4, 3, 4,  2,  3, 2, 6, 3, 6,  8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};
    // Each level turns one face into four and adds a corner per edge: 20 faces and 12 corners
    // become 80 and 42, then 320 and 162.
    for (int level = 0; level < subdivisions; ++level)
    {
        // Each edge's midpoint once, for both faces that share the edge.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
        std::vector<uint32_t> finer;
        for (size_t f = 0; f + 2 < faces.size(); f += 3)
        {
            uint32_t middle[3];
            for (int e = 0; e < 3; ++e)
            {
                const uint32_t from = faces[f + e], to = faces[f + (e + 1) % 3];
                // Two faces that share an edge may walk it in opposite directions, so minmax gives
                // both the same key. The value is the index the new corner will get and is used
                // only if the edge is not in the map yet.
                const auto [at, fresh] = midpoints.try_emplace(std::minmax(from, to), static_cast<uint32_t>(corners.size()));
                if (fresh)
                    corners.push_back(Normalize(corners[from] + corners[to]));
                middle[e] = at->second;
            }
            // Three triangles at the old corners and one in the middle. middle[e] lies on the edge
            // from corner e to corner e + 1.
            finer.insert(finer.end(), {faces[f], middle[0], middle[2], middle[0], faces[f + 1], middle[1], middle[2], middle[1],
                                       faces[f + 2], middle[0], middle[1], middle[2]});
        }
        faces.swap(finer);
    }
    // Pushed out until the nearest face plane is at distance 1: the volume
    // holds the whole unit sphere.
    float nearest = 1.0f;
    // The corners lie on the unit sphere, so the flat faces cut inside it. For the plain
    // icosahedron the nearest plane is at about 0.795, and dividing by that moves the corners out
    // to about 1.258.
    for (size_t f = 0; f + 2 < faces.size(); f += 3)
    {
        const Vector3f& a = corners[faces[f]];
        const Vector3f normal = Normalize(Cross(corners[faces[f + 1]] - a, corners[faces[f + 2]] - a));
        nearest = std::min(nearest, std::fabs(Dot(normal, a)));
    }
    // The faces that meet at a corner share its vertex: a light's volume is
    // drawn twice (marked, then lit), and each draw transforms every vertex.
    const uint32_t first = static_cast<uint32_t>(out.positions.size());
    for (const Vector3f& corner : corners)
    {
        // Only the position is scaled. The unscaled corner already has unit length and serves as
        // the normal.
        out.positions.push_back(corner / nearest);
        out.normals.push_back(corner);
        out.uvs.push_back(Vector2f(0, 0));
    }
    for (uint32_t corner : faces)
        out.indices.push_back(first + corner);
    // All UVs are 0, so no triangle yields a UV direction and each tangent is the fallback one
    // across its normal.
    FinishGeneratedGeometry(out);
}

void GeneratePyramidGeometry(GeneratedGeometry& out)
{
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    // The side planes pass through the apex at the origin, where AddFlatTriangle cannot tell
    // outward from inward. The loop below sets these normals again from a point inside the
    // pyramid.
    for (int side = 0; side < 4; ++side)
        AddFlatTriangle(apex, base[side], base[(side + 1) % 4], out);
    // The sides' normals point away from the axis; the base faces +z.
    const Vector3f centre(0, 0, 0.5f);
    // Starts at vertex 0 and takes three vertices per triangle, so out must be empty on entry, and
    // the base must be added only after this loop.
    for (size_t k = 0; k < out.positions.size(); k += 3)
    {
        const Vector3f middle = (out.positions[k] + out.positions[k + 1] + out.positions[k + 2]) / 3.0f;
        const Vector3f normal = Normalize(Cross(out.positions[k + 1] - out.positions[k], out.positions[k + 2] - out.positions[k]));
        // For the side at y = -1, middle - centre is (0, -0.67, 0.17). The cross product gives (0,
        // 0.71, 0.71), the dot product is negative, and the normal turns to (0, -0.71, -0.71).
        const Vector3f outward = Dot(normal, middle - centre) < 0.0f ? -normal : normal;
        out.normals[k] = out.normals[k + 1] = out.normals[k + 2] = outward;
    }
    AddFlatTriangle(base[0], base[1], base[2], out);
    AddFlatTriangle(base[0], base[2], base[3], out);
    // The last six vertices are those of the two base triangles.
    for (size_t k = out.positions.size() - 6; k < out.positions.size(); ++k)
        out.normals[k] = Vector3f(0, 0, 1);
    FinishGeneratedGeometry(out);
}

void GenerateBoxGeometry(const Vector3f& centre, const Vector3f& size, GeneratedGeometry& out)
{
    GeneratedGeometry box;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            // The other two axes in cyclic order: for axis x, u is y and v is z. The index order
            // below thus faces outward on the positive side, and OrientGeneratedTriangles turns
            // the triangles of the negative side.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint32_t first = static_cast<uint32_t>(box.positions.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                // Bit 0 of corner picks the side along u and bit 1 the side along v, so the
                // corners run (-,-), (+,-), (-,+), (+,+).
                const float s = (corner & 1) != 0 ? 0.5f : -0.5f, t = (corner & 2) != 0 ? 0.5f : -0.5f;
                Vector3f position(0, 0, 0), normal(0, 0, 0);
                position[axis] = sign * 0.5f * size[axis];
                position[u] = s * size[u];
                position[v] = t * size[v];
                normal[axis] = sign;
                box.positions.push_back(centre + position);
                box.normals.push_back(normal);
                // Mirrored on the far faces, so each face reads the right way
                // round from outside.
                box.uvs.emplace_back(sign > 0.0f ? s + 0.5f : 0.5f - s, t + 0.5f);
            }
            box.indices.insert(box.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
        }
    FinishGeneratedGeometry(box);
    AppendTransformedGeometry(box, Matrix4x4f::identity, out);
}

bool GenerateSphereGeometry(float radius, int rings, int segments, GeneratedGeometry& out, std::string& error)
{
    // All checks come before any output, so a refused call leaves out as it was.
    if (!CheckPositive(radius, "radius", error) || !CheckTessellation(rings, 2, "rings", error) || !CheckTessellation(segments, 3, "segments", error))
        return false;
    std::vector<LatheRow> rows;
    for (int r = 0; r <= rings; ++r)
    {
        const float polar = kPI * static_cast<float>(r) / static_cast<float>(rings);
        // sin(kPI) is not exactly 0 in floating point. The literal 0 makes GenerateLathe see the
        // last row as a pole.
        const float outward = r == 0 || r == rings ? 0.0f : std::sin(polar);
        const float up = std::cos(polar);
        rows.push_back({radius * outward, radius * up, outward, up, 1.0f - static_cast<float>(r) / static_cast<float>(rings)});
    }
    GeneratedGeometry sphere;
    GenerateLathe(rows, segments, sphere);
    FinishGeneratedGeometry(sphere);
    AppendTransformedGeometry(sphere, Matrix4x4f::identity, out);
    return true;
}

bool GenerateCapsuleGeometry(float radius, float height, int rings, int segments, GeneratedGeometry& out, std::string& error)
{
    if (!CheckPositive(radius, "radius", error) || !CheckPositive(height, "height", error) || !CheckTessellation(rings, 1, "rings", error) ||
        !CheckTessellation(segments, 3, "segments", error))
        return false;
    // Exactly twice the radius is allowed. Both equators then coincide, and the band between them
    // has triangles without area, which add nothing to the tangents.
    if (height < 2.0f * radius)
    {
        error = "\"height\" must be at least twice the radius";
        return false;
    }
    // The height of each half sphere's centre above or below the origin: height 2 and radius 0.5
    // give 0.5.
    const float half = 0.5f * height - radius;
    std::vector<LatheRow> rows;
    for (int cap = 0; cap < 2; ++cap)
        for (int r = 0; r <= rings; ++r)
        {
            // The top cap from its pole to the equator, then the bottom cap
            // from its equator to its pole.
            const float polar = 0.5f * kPI * (static_cast<float>(cap * rings + r) / static_cast<float>(rings));
            const bool pole = (cap == 0 && r == 0) || (cap == 1 && r == rings);
            const float outward = pole ? 0.0f : std::sin(polar);
            const float up = std::cos(polar);
            const float y = (cap == 0 ? half : -half) + radius * up;
            // v follows the height, not the angle, so the texture is not squeezed on the cylinder.
            // For height 2 and radius 0.5 the equators get v = 0.75 and 0.25.
            rows.push_back({radius * outward, y, outward, up, (y + 0.5f * height) / height});
        }
    GeneratedGeometry capsule;
    GenerateLathe(rows, segments, capsule);
    FinishGeneratedGeometry(capsule);
    AppendTransformedGeometry(capsule, Matrix4x4f::identity, out);
    return true;
}

bool GeneratePlaneGeometry(float width, float depth, int cellsX, int cellsZ, GeneratedGeometry& out, std::string& error)
{
    if (!CheckPositive(width, "width", error) || !CheckPositive(depth, "depth", error) || !CheckTessellation(cellsX, 1, "cellsX", error) ||
        !CheckTessellation(cellsZ, 1, "cellsZ", error))
        return false;
    GeneratedGeometry plane;
    for (int z = 0; z <= cellsZ; ++z)
        for (int x = 0; x <= cellsX; ++x)
        {
            const float u = static_cast<float>(x) / static_cast<float>(cellsX), v = static_cast<float>(z) / static_cast<float>(cellsZ);
            plane.positions.emplace_back((u - 0.5f) * width, 0.0f, (v - 0.5f) * depth);
            plane.normals.emplace_back(0.0f, 1.0f, 0.0f);
            plane.uvs.emplace_back(u, v);
        }
    // Vertices per row, one more than the cells: 10 by 10 cells need 11 x 11 = 121 vertices and
    // give 200 triangles.
    const uint32_t row = static_cast<uint32_t>(cellsX) + 1;
    for (uint32_t z = 0; z < static_cast<uint32_t>(cellsZ); ++z)
        for (uint32_t x = 0; x < static_cast<uint32_t>(cellsX); ++x)
        {
            const uint32_t corner = z * row + x;
            // The first edge runs along +z and the second along +x, whose cross product is +y, so
            // the winding already agrees with the normals.
            plane.indices.insert(plane.indices.end(), {corner, corner + row, corner + 1, corner + 1, corner + row, corner + row + 1});
        }
    FinishGeneratedGeometry(plane);
    AppendTransformedGeometry(plane, Matrix4x4f::identity, out);
    return true;
}

void AppendTransformedGeometry(const GeneratedGeometry& source, const Matrix4x4f& matrix, GeneratedGeometry& out)
{
    // Taken before anything is pushed, since it is the offset of the source's indices. source must
    // already have its tangents and must not be out itself.
    const uint32_t first = static_cast<uint32_t>(out.positions.size());
    for (size_t i = 0; i < source.positions.size(); ++i)
    {
        out.positions.push_back(matrix.MultiplyPoint3(source.positions[i]));
        out.normals.push_back(Normalize(matrix.MultiplyVector3(source.normals[i])));
        const Vector4f& t = source.tangents[i];
        // w is copied unchanged, which holds for rotations and moves. A mirroring matrix would
        // need w and the winding reversed.
        out.tangents.emplace_back(Normalize(matrix.MultiplyVector3(Vector3f(t.x, t.y, t.z))), t.w);
        out.uvs.push_back(source.uvs[i]);
    }
    for (uint32_t index : source.indices)
        out.indices.push_back(first + index);
}

bool FillMeshWithGeometry(const GeneratedGeometry& geometry, Mesh& mesh, std::string& error)
{
    // Taken as the length of the normal, tangent and UV arrays too, so a shorter one would be read
    // past its end.
    const uint32_t count = static_cast<uint32_t>(geometry.positions.size());
    mesh.Clear(false);
    mesh.SetVertices(geometry.positions.data(), count);
    mesh.SetNormals(geometry.normals.data(), count);
    mesh.SetTangents(geometry.tangents.data(), count);
    mesh.SetUVs(0, &geometry.uvs.data()->x, count, 2);
    // 65536 vertices still fit 16-bit indices, because the highest index is then 65535. The format
    // is settled before SetIndices hands over the triangles.
    if (!mesh.SetIndexFormat(count > 0x10000 ? kIndexFormatUInt32 : kIndexFormatUInt16))
    {
        error = "the mesh refused its index format";
        return false;
    }
    mesh.SetSubMeshCount(1, false);
    if (!mesh.SetIndices(geometry.indices.data(), static_cast<uint32_t>(geometry.indices.size()), 0, kPrimitiveTriangles, true, 0))
    {
        error = "the mesh refused its triangles";
        return false;
    }
    mesh.RecalculateBounds();
    return true;
}
