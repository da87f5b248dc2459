// The light-probe search walking a tetrahedral mesh of about 1,000 cells from
// the previous point's cell, beside a brute-force test of every cell for the
// same points.

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Camera/LightProbes/LightProbes.h"

namespace
{
// A 5 x 5 x 7 grid of unit cubes, each cut into the six tetrahedra around its
// main diagonal (1,050 cells), with the neighbours found through shared faces.
// Faces on the outside have no neighbour.
LightProbeData MakeProbeGrid()
{
    const int nx = 5, ny = 5, nz = 7;
    LightProbeData data;
    // x runs fastest, then y, then z, matching the order in which the positions are pushed below.
    // Vertex (1, 2, 3) is (3 * 6 + 2) * 6 + 1 = 121.
    auto vertex = [&](int x, int y, int z) { return (z * (ny + 1) + y) * (nx + 1) + x; };
    for (int z = 0; z <= nz; ++z)
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x)
                data.positions.push_back(Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));

    // Each row is an order in which to step along the three axes from a cube's low corner to its
    // high corner. The six orders give six tetrahedra that all contain the main diagonal.
    const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const auto& order : permutations)
                {
                    int corner[3] = {x, y, z};
                    int path[4];
                    path[0] = vertex(corner[0], corner[1], corner[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        // For the order {0, 2, 1} in the first cube, the path is (0,0,0), (1,0,0),
                        // (1,0,1), (1,1,1).
                        ++corner[order[step]];
                        path[step + 1] = vertex(corner[0], corner[1], corner[2]);
                    }
                    LightProbeTetrahedron cell{};
                    for (int i = 0; i < 4; ++i)
                    {
                        cell.indices[i] = path[i];
                        cell.neighbors[i] = -1;
                    }
                    // The columns are the edges from the last corner to the other three. Inverted,
                    // the matrix turns an offset from that corner into the first three barycentric
                    // weights, as ContainsPoint uses it. The inverse exists because the path steps
                    // once along each axis, so the edges are never coplanar.
                    Matrix3x3f edges;
                    for (int i = 0; i < 3; ++i)
                        edges.SetColumn(i, data.positions[path[i]] - data.positions[path[3]]);
                    edges.Invert();
                    cell.matrix = edges;
                    cell.vector = Vector3f::zero;
                    data.tetrahedra.push_back(cell);
                }

    // Maps a face's three vertices to the first cell that had it and to the corner of that cell
    // opposite the face.
    std::map<std::array<int, 3>, std::pair<int, int>> faces;
    for (int c = 0; c < static_cast<int>(data.tetrahedra.size()); ++c)
        for (int opposite = 0; opposite < 4; ++opposite)
        {
            std::array<int, 3> face;
            int n = 0;
            for (int i = 0; i < 4; ++i)
                if (i != opposite)
                    face[n++] = data.tetrahedra[c].indices[i];
            // Two cells may list a shared face in different orders; sorting gives both the same
            // key.
            std::sort(face.begin(), face.end());
            auto found = faces.find(face);
            if (found == faces.end())
            {
                faces[face] = {c, opposite};
                continue;
            }
            // Slot i names the cell across the face opposite corner i. Cells 0 and 1 share their
            // corners 0, 1 and 3, so each becomes the other's neighbour in slot 2. An inner face
            // belongs to exactly two cells, so this second sighting completes the link.
            data.tetrahedra[c].neighbors[opposite] = found->second.first;
            data.tetrahedra[found->second.first].neighbors[found->second.second] = c;
        }
    return data;
}

std::vector<Vector3f> RandomPointsInGrid(size_t count)
{
    std::mt19937 random(1234);
    // The margin of 0.01 keeps the points off the outer surface, and the fixed seed gives both
    // benchmarks the same points.
    std::uniform_real_distribution<float> x(0.01f, 4.99f), y(0.01f, 4.99f), z(0.01f, 6.99f);
    std::vector<Vector3f> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(Vector3f(x(random), y(random), z(random)));
    return points;
}

bool ContainsPoint(const LightProbeData& data, const LightProbeTetrahedron& cell, const Vector3f& point, Vector4f& weights)
{
    const Vector3f w = cell.matrix.MultiplyVector3(point - data.positions[cell.indices[3]]);
    // The weights sum to one, so the fourth is what remains. In the first cell, the point (0.75,
    // 0.5, 0.125) gives 0.25, 0.25, 0.375 and 0.125.
    weights = Vector4f(w.x, w.y, w.z, 1.0f - w.x - w.y - w.z);
    // A zero weight counts as inside, so a point on a shared face can belong to both cells.
    return weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f;
}

void BM_FindTetrahedronWalk(benchmark::State& state)
{
    const LightProbeData data = MakeProbeGrid();
    const std::vector<Vector3f> points = RandomPointsInGrid(1024);
    // Declared outside the loops so that it carries over from one point to the next and from one
    // pass to the next.
    int32_t hint = 0;
    Vector4f weights;
    for (auto _ : state)
        for (const Vector3f& point : points)
        {
            FindTetrahedron(data, point, hint, weights);
            benchmark::DoNotOptimize(weights);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
    state.counters["cells"] = static_cast<double>(data.tetrahedra.size());
    // Every point lies in the grid, so every walk ought to end in its cell.
    int contained = 0;
    // Searches again after timing has ended, so the check costs the measurement nothing. The
    // counter is 1.0 when every point got four non-negative weights.
    for (const Vector3f& point : points)
    {
        FindTetrahedron(data, point, hint, weights);
        contained += weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f ? 1 : 0;
    }
    state.counters["contained"] = static_cast<double>(contained) / static_cast<double>(points.size());
}
BENCHMARK(BM_FindTetrahedronWalk);

void BM_FindTetrahedronBruteForceBaseline(benchmark::State& state)
{
    const LightProbeData data = MakeProbeGrid();
    const std::vector<Vector3f> points = RandomPointsInGrid(1024);
    Vector4f weights;
    for (auto _ : state)
        for (const Vector3f& point : points)
        {
            int32_t found = -1;
            // The scan stops at the first match, so its cost grows with the cell's index: a point
            // in the last cube is tested against at least 1,044 cells of other cubes first.
            for (size_t c = 0; c < data.tetrahedra.size(); ++c)
                if (ContainsPoint(data, data.tetrahedra[c], point, weights))
                {
                    found = static_cast<int32_t>(c);
                    break;
                }
            benchmark::DoNotOptimize(found);
            benchmark::DoNotOptimize(weights);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_FindTetrahedronBruteForceBaseline);
} // namespace
