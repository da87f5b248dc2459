/*
 * Turns caller-supplied points and triangles into collision meshes, either as a small binary
 * stream or handed straight to Physics, and reads that stream back. Convex input passes through
 * CookHull, which leaves only the final hull's vertices; triangle input passes through
 * GatherTriangles, which copies, range-checks and optionally welds. The CookingImpl writers and
 * the PhysicsImpl readers at the end share one header and one field order, so a change to either
 * side needs the same change on the other and a new version number. Writer and Reader remember the
 * first short transfer, which lets a sequence of fields be handled without losing a failure.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include <LinearMath/btConvexHullComputer.h>

#include "Host/PhysicsKit/KitInternal.h"

namespace physkit
{
namespace
{
// The cooked byte form: magic, version, then the mesh's arrays as counts and
// little-endian values as they lie in memory.
constexpr uint32_t kCookedConvexMagic = 0x58434B50u;   // "PKCX"
// Differs from the convex magic so that ReadHeader refuses a triangle mesh handed to the convex
// reader, and the reverse.
constexpr uint32_t kCookedTriangleMagic = 0x4D544B50u; // "PKTM"
constexpr uint32_t kCookedVersion = 1;
// Bounds of what a cooked mesh may claim before anything is allocated.
constexpr uint32_t kCookedMaxVertices = 1u << 24;
// At this bound the reader's 32-bit byte counts still hold: 33,554,432 triangles of 12 index bytes
// make 402,653,184.
constexpr uint32_t kCookedMaxTriangles = 1u << 25;

// Once a write comes up short, m_Ok stays false and the stream is not touched again, so callers
// can write a whole mesh and ask Ok() once at the end.
class Writer
{
public:
    explicit Writer(OutputStream& stream) : m_Stream(stream) {}
    void Bytes(const void* data, uint32_t size)
    {
        // An empty array writes nothing and counts as success, so its data pointer may be null.
        if (m_Ok && size != 0 && m_Stream.Write(data, size) != size)
            m_Ok = false;
    }
    void U32(uint32_t value) { Bytes(&value, sizeof(value)); }
    bool Ok() const { return m_Ok; }

private:
    OutputStream& m_Stream;
    bool m_Ok = true;
};

// Latches failure as Writer does, but each call also returns the state, because a count must not
// be used before it is known to have been read.
class Reader
{
public:
    explicit Reader(InputStream& stream) : m_Stream(stream) {}
    bool Bytes(void* data, uint32_t size)
    {
        if (m_Ok && size != 0 && m_Stream.Read(data, size) != size)
            m_Ok = false;
        return m_Ok;
    }
    bool U32(uint32_t& value) { return Bytes(&value, sizeof(value)); }

private:
    InputStream& m_Stream;
    bool m_Ok = true;
};

// The stride is in bytes, so points may sit inside larger records: with a stride of 16, point 2 is
// read at byte 32. Widening i to size_t first keeps the product from wrapping at 32 bits.
const Vector3f& PointAt(const Vector3f* points, uint32_t stride, uint32_t i)
{
    return *reinterpret_cast<const Vector3f*>(reinterpret_cast<const unsigned char*>(points) + size_t(i) * stride);
}

// Chooses `limit` of the hull's vertices, each the one farthest from those
// already chosen, starting from the first two extremes along x.
void ReduceToLimit(KitVector<Vector3f>& vertices, uint32_t limit)
{
    const size_t n = vertices.size();
    // Squared distance from each vertex to its nearest chosen one. INFINITY means nothing has been
    // chosen yet, and -1 marks a vertex that is itself chosen.
    KitVector<float> distance(n, INFINITY);
    KitVector<Vector3f> chosen;
    chosen.reserve(limit);
    // Only the vertex of lowest x is picked outright; the second pick is whichever lies farthest
    // from it.
    size_t next = 0;
    for (size_t i = 1; i < n; ++i)
        if (vertices[i].x < vertices[next].x)
            next = i;
    while (chosen.size() < limit)
    {
        const Vector3f pick = vertices[next];
        chosen.push_back(pick);
        distance[next] = -1.0f;
        size_t best = next;
        float bestDistance = -1.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (distance[i] < 0.0f)
                continue;
            const Vector3f d = vertices[i] - pick;
            // Only the newest pick can shorten a distance, so one comparison per round is enough.
            // For vertices at x = 0, 1 and 10, picking 0 gives 1 and 100, so 10 comes next; then 1
            // keeps min(1, 81) = 1.
            distance[i] = std::min(distance[i], d.x * d.x + d.y * d.y + d.z * d.z);
            if (distance[i] > bestDistance)
            {
                bestDistance = distance[i];
                best = i;
            }
        }
        // No unchosen vertex is left. A vertex that coincides with a chosen one has distance 0 and
        // still qualifies, so this happens only when the limit exceeds the vertex count.
        if (bestDistance < 0.0f)
            break;
        next = best;
    }
    vertices.swap(chosen);
}

// Expects a non-empty source, and writes result only when it returns false.
bool HullHasVolume(const btConvexHullComputer& hull, const KitVector<Vector3f>& source, ConvexCookingResult& result)
{
    Vector3f minimum = source[0], maximum = source[0];
    for (const Vector3f& p : source)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], p[axis]);
            maximum[axis] = std::max(maximum[axis], p[axis]);
        }
    }
    const Vector3f size = maximum - minimum;
    const float scale = std::max(size.x, std::max(size.y, size.z));
    // The threshold grows with the cube of the largest extent, so the verdict does not depend on
    // the units. For points spanning 10 x 10 x 1 it is 0.001 against a box volume of 100;
    // flattened to a thickness of 0.000001 the box holds only 0.0001 and fails. The negated
    // comparison also rejects a NaN volume.
    if (hull.vertices.size() < 4 || !(HullVolume(hull) > 1e-6f * scale * scale * scale))
    {
        result = kConvexCookingZeroAreaTestFailed;
        return false;
    }
    return true;
}

// The hull's vertices within the limits, or the reason there is none.
bool CookHull(const ConvexMeshDesc& desc, KitVector<Vector3f>& out, ConvexCookingResult& result)
{
    // Cleared first and filled only at the very end, so a failed call leaves it empty.
    out.clear();
    // Four points are the fewest that can enclose a volume.
    if (desc.points == nullptr || desc.pointCount < 4 || desc.pointStride < sizeof(Vector3f))
    {
        result = kConvexCookingZeroAreaTestFailed;
        return false;
    }
    KitVector<Vector3f> source;
    source.reserve(desc.pointCount);
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        const Vector3f& p = PointAt(desc.points, desc.pointStride, i);
        // Checked before Bullet sees the points, and reported with a different code from flat or
        // too scarce input.
        if (!IsFinite(p.x) || !IsFinite(p.y) || !IsFinite(p.z))
        {
            result = kConvexCookingFailure;
            return false;
        }
        source.push_back(p);
    }
    btConvexHullComputer hull;
    // The two zeros are the shrink distance and its clamp, so the hull is not pulled inward from
    // the points.
    hull.compute(&source[0].x, sizeof(Vector3f), int(source.size()), 0, 0);
    if (!HullHasVolume(hull, source, result))
        return false;
    // A limit below 4 is raised to 4, so an unset limit of 0 asks for the smallest solid rather
    // than for no reduction.
    const uint32_t limit = std::min<uint32_t>(std::max<uint32_t>(desc.vertexLimit, 4), kConvexMaxVertexLimit);
    if (uint32_t(hull.vertices.size()) > limit)
    {
        KitVector<Vector3f> vertices;
        for (int i = 0; i < hull.vertices.size(); ++i)
            vertices.push_back(FromBt(hull.vertices[i]));
        ReduceToLimit(vertices, limit);
        // The faces still describe the full vertex set, so the hull is computed again from the
        // reduced one. It must also pass the volume test again, now measured against the extent of
        // the remaining points.
        hull.compute(&vertices[0].x, sizeof(Vector3f), int(vertices.size()), 0, 0);
        if (!HullHasVolume(hull, vertices, result))
            return false;
    }
    // Tested after any reduction, since fewer vertices usually bring the face count down too.
    if (uint32_t(hull.faces.size()) > kConvexMaxPolygons)
    {
        result = kConvexCookingPolygonsLimitReached;
        return false;
    }
    // These follow the order of Bullet's output, not that of the input points.
    for (int i = 0; i < hull.vertices.size(); ++i)
        out.push_back(FromBt(hull.vertices[i]));
    result = kConvexCookingSuccess;
    return true;
}

struct CookedTriangles
{
    KitVector<Vector3f> vertices;
    // Three per triangle, indexing vertices. Triangles of zero area are still present at this
    // stage.
    KitVector<uint32_t> indices;
};

// The description's arrays, with equal positions merged when welding. The
// triangles keep their order (and so their remap).
bool GatherTriangles(const TriangleMeshDesc& desc, bool weld, CookedTriangles& out)
{
    if (desc.points == nullptr || desc.triangles == nullptr || desc.pointCount < 3 || desc.triangleCount == 0 ||
        desc.pointStride < sizeof(Vector3f) || desc.triangleStride < 3 * sizeof(uint32_t))
    {
        KIT_REPORT(kErrorInvalidParameter, "Cooking: a triangle mesh needs points and triangles");
        return false;
    }
    out.vertices.resize(desc.pointCount);
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        out.vertices[i] = PointAt(desc.points, desc.pointStride, i);
    out.indices.resize(size_t(desc.triangleCount) * 3);
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        const uint32_t* triangle =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(desc.triangles) + size_t(t) * desc.triangleStride);
        for (int k = 0; k < 3; ++k)
        {
            // Welding and the area test later index arrays with these values without looking
            // again, so a bad index has to stop here.
            if (triangle[k] >= desc.pointCount)
            {
                KIT_REPORT(kErrorInvalidParameter, "Cooking: index %u of triangle %u is out of range", triangle[k], t);
                return false;
            }
            out.indices[size_t(t) * 3 + k] = triangle[k];
        }
    }
    if (!weld)
        return true;
    KitVector<uint32_t> order(desc.pointCount);
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        order[i] = i;
    // Positions are compared by their bit patterns, which gives the sort a consistent order even
    // for NaN. Merging is therefore exact: nearby points stay apart, and so do 0.0 and -0.0.
    const auto bits = [&](uint32_t i)
    {
        uint32_t b[3];
        std::memcpy(b, &out.vertices[i], sizeof(b));
        return std::make_tuple(b[0], b[1], b[2]);
    };
    // Stability keeps equal positions in ascending index order, so each run begins with its lowest
    // index.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return bits(a) < bits(b); });
    KitVector<uint32_t> first(desc.pointCount);
    // Maps each point to the lowest index sharing its position, passed along the run from one
    // neighbour to the next. Points A, B, A, C give 0, 1, 0, 3.
    for (size_t k = 0; k < order.size(); ++k)
        first[order[k]] = (k > 0 && bits(order[k]) == bits(order[k - 1])) ? first[order[k - 1]] : order[k];
    KitVector<uint32_t> remap(desc.pointCount);
    KitVector<Vector3f> welded;
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        // The first holder of a position gets the next welded slot. For A, B, A, C the remap
        // becomes 0, 1, 0, 2 and three vertices remain.
        if (first[i] == i)
        {
            remap[i] = uint32_t(welded.size());
            welded.push_back(out.vertices[i]);
        }
        else
        {
            // first[i] is lower than i here, so its remap entry has already been filled.
            remap[i] = remap[first[i]];
        }
    }
    for (uint32_t& index : out.indices)
        index = remap[index];
    out.vertices.swap(welded);
    return true;
}

// The cooking methods are const and work on local arrays; the only setting they read is
// weldVertices. Each mesh kind can go to a stream or directly into a Physics object.
class CookingImpl final : public Cooking
{
public:
    explicit CookingImpl(const CookingParams& params) : m_Params(params) {}

    const CookingParams& GetParams() const override { return m_Params; }
    void SetParams(const CookingParams& params) override { m_Params = params; }

    bool CookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream, ConvexCookingResult* result) const override
    {
        KitVector<Vector3f> vertices;
        ConvexCookingResult code;
        const bool cooked = CookHull(desc, vertices, code);
        // CookHull sets the code on every path, so the caller gets one for success as well as
        // failure.
        if (result != nullptr)
            *result = code;
        if (!cooked)
            return false;
        Writer writer(stream);
        writer.U32(kCookedConvexMagic);
        writer.U32(kCookedVersion);
        // The count comes before the data because the reader sizes its array from it. Faces are
        // not stored; only the vertices are.
        writer.U32(uint32_t(vertices.size()));
        writer.Bytes(vertices.data(), uint32_t(vertices.size() * sizeof(Vector3f)));
        return writer.Ok();
    }

    bool CookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const override
    {
        CookedTriangles source;
        if (!GatherTriangles(desc, m_Params.weldVertices, source))
            return false;
        // The kept triangles and their remap, as the mesh will hold them.
        KitVector<uint32_t> indices, remap;
        for (uint32_t t = 0; t < desc.triangleCount; ++t)
        {
            // Flipping swaps the second and third corners, which reverses the winding: 5, 6, 7
            // becomes 5, 7, 6. The stream has no flip flag, so it must be settled here.
            const uint32_t a = source.indices[t * 3], b = source.indices[t * 3 + (desc.flipped ? 2 : 1)],
                           c = source.indices[t * 3 + (desc.flipped ? 1 : 2)];
            const btVector3 e0 = ToBt(source.vertices[b]) - ToBt(source.vertices[a]);
            const btVector3 e1 = ToBt(source.vertices[c]) - ToBt(source.vertices[a]);
            // The cross product is twice the triangle's area long, so this drops areas up to about
            // 5e-11, including triangles whose corners were welded together.
            if (e0.cross(e1).length2() <= 1e-20f)
                continue;
            indices.insert(indices.end(), {a, b, c});
            // Records the index in the caller's list: if triangle 1 of three is dropped, the remap
            // holds 0, 2.
            remap.push_back(t);
        }
        if (remap.empty())
        {
            KIT_REPORT(kErrorInvalidParameter, "Cooking: every triangle has zero area");
            return false;
        }
        Writer writer(stream);
        writer.U32(kCookedTriangleMagic);
        writer.U32(kCookedVersion);
        // Vertices used only by dropped triangles are written too, so the indices need no
        // renumbering.
        writer.U32(uint32_t(source.vertices.size()));
        writer.Bytes(source.vertices.data(), uint32_t(source.vertices.size() * sizeof(Vector3f)));
        // One count serves both following arrays: three indices and one remap entry per triangle.
        writer.U32(uint32_t(remap.size()));
        writer.Bytes(indices.data(), uint32_t(indices.size() * sizeof(uint32_t)));
        writer.Bytes(remap.data(), uint32_t(remap.size() * sizeof(uint32_t)));
        return writer.Ok();
    }

    ConvexMesh* CreateConvexMesh(const ConvexMeshDesc& desc, Physics& insertion, ConvexCookingResult* result) const override
    {
        KitVector<Vector3f> vertices;
        ConvexCookingResult code;
        const bool cooked = CookHull(desc, vertices, code);
        if (result != nullptr)
            *result = code;
        return cooked ? insertion.CreateConvexMesh(vertices.data(), uint32_t(vertices.size())) : nullptr;
    }

    TriangleMesh* CreateTriangleMesh(const TriangleMeshDesc& desc, Physics& insertion) const override
    {
        CookedTriangles source;
        if (!GatherTriangles(desc, m_Params.weldVertices, source))
            return nullptr;
        // Here zero-area triangles are not filtered and the winding is not swapped; the full
        // triangle count and the flip flag are passed on instead.
        return insertion.CreateTriangleMesh(source.vertices.data(), uint32_t(source.vertices.size()), source.indices.data(),
                                            desc.triangleCount, desc.flipped);
    }

    void Release() override { KitDelete(this); }

private:
    CookingParams m_Params;
};

// Consumes the first two values of the stream. The magic is judged before the version, so foreign
// data is not reported as a version mismatch.
bool ReadHeader(Reader& reader, uint32_t magic, const char* operation)
{
    uint32_t found = 0, version = 0;
    if (!reader.U32(found) || !reader.U32(version) || found != magic)
    {
        KIT_REPORT(kErrorInvalidParameter, "%s: the data is not a cooked mesh of this kind", operation);
        return false;
    }
    if (version != kCookedVersion)
    {
        KIT_REPORT(kErrorInvalidParameter, "%s: cooked data of version %u cannot be read (version %u expected)", operation, version,
                   kCookedVersion);
        return false;
    }
    return true;
}
} // namespace

Cooking* CreateCooking(Foundation& foundation, const CookingParams& params)
{
    (void)foundation;
    return KitNew<CookingImpl>(params);
}

ConvexMesh* PhysicsImpl::CreateConvexMesh(InputStream& stream)
{
    Reader reader(stream);
    if (!ReadHeader(reader, kCookedConvexMagic, "Physics::CreateConvexMesh"))
        return nullptr;
    uint32_t count = 0;
    // The range is checked before the array is sized, so a corrupt count cannot cause a huge
    // allocation.
    if (!reader.U32(count) || count < 4 || count > kConvexMaxVertexLimit)
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateConvexMesh: the cooked hull's vertex count is out of range");
        return nullptr;
    }
    KitVector<Vector3f> vertices(count);
    if (!reader.Bytes(vertices.data(), uint32_t(count * sizeof(Vector3f))))
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateConvexMesh: the cooked data ends early");
        return nullptr;
    }
    // From here a loaded hull takes the same path as one cooked directly, through the overload
    // that accepts an array.
    return CreateConvexMesh(vertices.data(), count);
}

TriangleMesh* PhysicsImpl::CreateTriangleMesh(InputStream& stream)
{
    Reader reader(stream);
    if (!ReadHeader(reader, kCookedTriangleMagic, "Physics::CreateTriangleMesh"))
        return nullptr;
    uint32_t vertexCount = 0;
    if (!reader.U32(vertexCount) || vertexCount < 3 || vertexCount > kCookedMaxVertices)
    {
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateTriangleMesh: the cooked mesh's vertex count is out of range");
        return nullptr;
    }
    // The mesh is filled in place to avoid a second copy of the arrays. Until AdoptTriangleMesh
    // takes it, this function must delete it on failure.
    TriangleMeshImpl* mesh = KitNew<TriangleMeshImpl>();
    bool sound = false;
    uint32_t triangleCount = 0;
    mesh->m_Vertices.resize(vertexCount);
    // The order of the conditions matters: the triangle count follows the vertices in the stream,
    // and it is bounded before it sizes anything.
    if (reader.Bytes(mesh->m_Vertices.data(), uint32_t(vertexCount * sizeof(Vector3f))) && reader.U32(triangleCount) &&
        triangleCount != 0 && triangleCount <= kCookedMaxTriangles)
    {
        mesh->m_Indices.resize(size_t(triangleCount) * 3);
        mesh->m_Remap.resize(triangleCount);
        sound = reader.Bytes(mesh->m_Indices.data(), uint32_t(mesh->m_Indices.size() * sizeof(uint32_t))) &&
                reader.Bytes(mesh->m_Remap.data(), uint32_t(triangleCount * sizeof(uint32_t)));
        // Latches like Reader does: one index outside the vertex array, or an earlier short read,
        // rejects the whole mesh.
        for (uint32_t index : mesh->m_Indices)
            sound = sound && index < vertexCount;
        for (const Vector3f& p : mesh->m_Vertices)
            sound = sound && IsFinite(p.x) && IsFinite(p.y) && IsFinite(p.z);
    }
    if (!sound)
    {
        KitDelete(mesh);
        KIT_REPORT(kErrorInvalidParameter, "Physics::CreateTriangleMesh: the cooked data is cut short or out of range");
        return nullptr;
    }
    return AdoptTriangleMesh(mesh);
}
} // namespace physkit
