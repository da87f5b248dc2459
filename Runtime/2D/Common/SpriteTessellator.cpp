/*
 * Turns sprite outlines into an indexed triangle mesh. TessellateSpriteOutlines thins each
 * outline, feeds all of them as contours of one polygon, and lets the callbacks collect loose
 * triangle corners in a SpriteTessState that lives for that call. WeldSpriteTriangleCorners then
 * merges equal corners into shared vertices with 32-bit indices, which are narrowed to 16 bits
 * once the vertex count is known to fit. The GLU functions are looked up once per process and
 * shared by later calls.
 */
#include <GL/glu.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Outlines into triangles through the GLU tessellator: non-zero winding,
// normal (0, 0, 1), separate triangles only (the edge-flag callback keeps fans
// and strips out), crossing contours joined through the combine callback, and
// any tessellator error turning the call into "no triangles".

namespace
{
struct SpriteTessVertex
{
    // GLU reads a position as three doubles; z stays 0 because outlines are flat.
    GLdouble coords[3];
};

struct SpriteTessState
{
    std::deque<SpriteTessVertex> vertices; // stable addresses for the callbacks
    std::vector<Vector2f> corners;         // triangle corners in element order
    bool failed = false;
};

// Begin and end have nothing to record: with separate triangles only, every three corners in a row
// form one triangle.
void GLAPIENTRY SpriteTessBegin(GLenum, void*) {}
void GLAPIENTRY SpriteTessEnd(void*) {}
void GLAPIENTRY SpriteTessEdgeFlag(GLboolean, void*) {}

// The vertex pointer is the one given with the contour point or returned by SpriteTessCombine, so
// both kinds arrive here as a SpriteTessVertex.
void GLAPIENTRY SpriteTessVertexCallback(void* vertex, void* data)
{
    const SpriteTessVertex* v = static_cast<const SpriteTessVertex*>(vertex);
    static_cast<SpriteTessState*>(data)->corners.push_back(
        Vector2f(static_cast<float>(v->coords[0]), static_cast<float>(v->coords[1])));
}

// The source vertices and weights are ignored because a vertex carries nothing but its position.
// The new vertex must outlive this call, since GLU hands its address to the vertex callback later.
void GLAPIENTRY SpriteTessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    SpriteTessState& state = *static_cast<SpriteTessState*>(data);
    state.vertices.push_back({{coords[0], coords[1], 0.0}});
    *out = &state.vertices.back();
}

// Only sets a flag: corners collected before the error may remain, so the flag has to be checked
// before they are used.
void GLAPIENTRY SpriteTessError(GLenum, void* data)
{
    static_cast<SpriteTessState*>(data)->failed = true;
}

// Projects p on the line a-b and clamps to the segment. For p (5, 1), a (0, 0), b (4, 0), t is 20
// / 16, clamped to 1, and the distance is that to b, about 1.41. A zero-length segment keeps t at
// 0 and measures to a.
float SpriteTessSegmentDistance(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    float t = 0.0f;
    if (lengthSq > 0.0f)
        t = std::fmax(0.0f, std::fmin(1.0f, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq));
    const float ex = a.x + t * dx - p.x;
    const float ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Drops points lying on the segment between their neighbours.
void SpriteTessDropCollinear(std::vector<Vector2f>& points)
{
    const float kLimit = 1e-4f;
    // After an erase i stays put, because the next point has moved into its place and must be
    // tested against the same predecessor. A repeated point is at distance 0 and goes too.
    for (size_t i = 1; i + 1 < points.size() && points.size() >= 3;)
    {
        if (SpriteTessSegmentDistance(points[i], points[i - 1], points[i + 1]) <= kLimit)
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // The loop never tests the two end points, whose neighbours wrap around the closed outline.
    // The front goes first, so the back is then measured against the front that remains. Two
    // points may be left, which the caller skips.
    if (points.size() >= 3 && SpriteTessSegmentDistance(points.front(), points.back(), points[1]) <= kLimit)
        points.erase(points.begin());
    if (points.size() >= 3 && SpriteTessSegmentDistance(points.back(), points[points.size() - 2], points.front()) <= kLimit)
        points.pop_back();
}

// Vertices within 1e-5 on both axes are one; the earliest wins. A grid of
// 1e-5 cells finds the candidates in the nine cells around a point.
class SpriteTessVertexIndex
{
public:
    int Find(const dynamic_array<Vector2f>& vertices, float x, float y) const
    {
        const int64_t cx = Cell(x);
        const int64_t cy = Cell(y);
        int best = -1;
        for (int64_t ox = -1; ox <= 1; ++ox)
            for (int64_t oy = -1; oy <= 1; ++oy)
            {
                const auto found = m_Cells.find(Key(cx + ox, cy + oy));
                if (found == m_Cells.end())
                    continue;
                for (int index : found->second)
                {
                    // Indices ascend within a cell, so nothing further on in this one can beat the
                    // match already held.
                    if (best >= 0 && index >= best)
                        break;
                    const Vector2f& v = vertices[static_cast<size_t>(index)];
                    // This comparison decides; the cells only narrow the search, and two cells
                    // sharing a key cost time but give no wrong match.
                    if (std::fabs(v.x - x) <= 1e-5f && std::fabs(v.y - y) <= 1e-5f)
                    {
                        best = index;
                        break;
                    }
                }
            }
        return best;
    }
    // Callers must add rising indices, as Find stops early on that order.
    void Add(float x, float y, int index) { m_Cells[Key(Cell(x), Cell(y))].push_back(index); }

private:
    // Floor rather than truncation keeps cells equally wide across zero: -0.000005 falls in cell
    // -1, while a cast alone would put it in cell 0.
    static int64_t Cell(float v) { return static_cast<int64_t>(std::floor(static_cast<double>(v) * 1e5)); }
    static uint64_t Key(int64_t x, int64_t y)
    {
        return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ull);
    }
    // Indices in each cell ascend: they are added in order.
    std::unordered_map<uint64_t, std::vector<int>> m_Cells;
};
} // namespace

// Applies the same tolerance and earliest-wins rule as the grid lookup by a plain scan; -1 means
// no match.
int FindSpriteVertexLinear(const Vector2f* vertices, size_t count, float x, float y)
{
    for (size_t i = 0; i < count; ++i)
        if (std::fabs(vertices[i].x - x) <= 1e-5f && std::fabs(vertices[i].y - y) <= 1e-5f)
            return static_cast<int>(i);
    return -1;
}

// Appends to both arrays, numbering vertices by first appearance: two triangles sharing an edge
// give six indices but four vertices. The lookup starts empty, so corners match only vertices
// added by this call.
void WeldSpriteTriangleCorners(const Vector2f* corners, size_t count, dynamic_array<Vector2f>& vertices, dynamic_array<uint32_t>& indices)
{
    SpriteTessVertexIndex lookup;
    indices.reserve(indices.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector2f& corner = corners[i];
        int index = lookup.Find(vertices, corner.x, corner.y);
        if (index < 0)
        {
            index = static_cast<int>(vertices.size());
            vertices.push_back(corner);
            lookup.Add(corner.x, corner.y, index);
        }
        indices.push_back(static_cast<uint32_t>(index));
    }
}

namespace
{
// The tessellator's functions, from the GLU library loaded with local scope
// on first use. Linking GLU would bring desktop GL's symbols into the
// process, where the OpenGL ES layer looks its entry points up by name.
struct SpriteGLUTessellator
{
    // decltype takes just the type from the header's declaration, so these members create no
    // link-time reference to GLU.
    decltype(&gluNewTess) newTess = nullptr;
    decltype(&gluDeleteTess) deleteTess = nullptr;
    decltype(&gluTessCallback) callback = nullptr;
    decltype(&gluTessProperty) property = nullptr;
    decltype(&gluTessNormal) normal = nullptr;
    decltype(&gluTessBeginPolygon) beginPolygon = nullptr;
    decltype(&gluTessBeginContour) beginContour = nullptr;
    decltype(&gluTessVertex) vertex = nullptr;
    decltype(&gluTessEndContour) endContour = nullptr;
    decltype(&gluTessEndPolygon) endPolygon = nullptr;
};

// Returning whether the symbol was found lets the caller's && chain stop at the first missing
// function.
template <class F> bool LoadSpriteGLUFunction(void* library, const char* name, F& out)
{
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Null when the library or one of its functions is missing (logged once).
const SpriteGLUTessellator* GetSpriteGLUTessellator()
{
    // A function-local static is initialised once even with several threads calling, so a failed
    // load is remembered too and not retried.
    static const SpriteGLUTessellator* const s_Tessellator = []() -> const SpriteGLUTessellator*
    {
        static SpriteGLUTessellator functions;
        // The handle stays open because the stored pointers are used for the rest of the process.
        void* library = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        const bool loaded = library != nullptr && LoadSpriteGLUFunction(library, "gluNewTess", functions.newTess) &&
                            LoadSpriteGLUFunction(library, "gluDeleteTess", functions.deleteTess) &&
                            LoadSpriteGLUFunction(library, "gluTessCallback", functions.callback) &&
                            LoadSpriteGLUFunction(library, "gluTessProperty", functions.property) &&
                            LoadSpriteGLUFunction(library, "gluTessNormal", functions.normal) &&
                            LoadSpriteGLUFunction(library, "gluTessBeginPolygon", functions.beginPolygon) &&
                            LoadSpriteGLUFunction(library, "gluTessBeginContour", functions.beginContour) &&
                            LoadSpriteGLUFunction(library, "gluTessVertex", functions.vertex) &&
                            LoadSpriteGLUFunction(library, "gluTessEndContour", functions.endContour) &&
                            LoadSpriteGLUFunction(library, "gluTessEndPolygon", functions.endPolygon);
        if (loaded)
            return &functions;
        ErrorString("Sprite mesh generation failed - the GLU tessellator (libGLU.so.1) could not be loaded.");
        return nullptr;
    }();
    return s_Tessellator;
}
} // namespace

// False is returned only when the mesh needs too many vertices; true can also mean that no
// triangles were made.
bool TessellateSpriteOutlines(const dynamic_array<SpriteOutline>& outlines, dynamic_array<Vector2f>& vertices,
                              dynamic_array<uint16_t>& indices, bool roundToPixels)
{
    // Returns before the clear, so with no outlines the caller's arrays keep their contents.
    if (outlines.empty())
        return true;
    vertices.clear();
    indices.clear();

    const SpriteGLUTessellator* glu = GetSpriteGLUTessellator();
    GLUtesselator* tess = glu != nullptr ? glu->newTess() : nullptr;
    if (tess == nullptr)
        return true;
    SpriteTessState state;
    // The _DATA variants pass on the pointer given to beginPolygon, which is how the callbacks
    // reach state without globals.
    glu->callback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&SpriteTessBegin));
    glu->callback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&SpriteTessEnd));
    glu->callback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&SpriteTessEdgeFlag));
    glu->callback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&SpriteTessVertexCallback));
    glu->callback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&SpriteTessCombine));
    glu->callback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&SpriteTessError));
    // Direction matters under this rule: a hole running against its outer contour sums to 1 - 1 =
    // 0 and stays empty, while one running the same way sums to 2 and is filled.
    glu->property(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    glu->normal(tess, 0.0, 0.0, 1.0);

    // All outlines share one polygon, so holes and overlaps are resolved between them.
    glu->beginPolygon(tess, &state);
    std::vector<Vector2f> points;
    for (const SpriteOutline& outline : outlines)
    {
        points.clear();
        for (const SpriteOutlinePoint& p : outline.points)
            points.push_back(Vector2f(p.x, p.y));
        SpriteTessDropCollinear(points);
        if (points.size() < 3)
            continue;
        glu->beginContour(tess);
        for (const Vector2f& p : points)
        {
            // GLU keeps both pointers until endPolygon; push_back on a deque leaves earlier
            // elements where they are, which a vector would not.
            state.vertices.push_back({{p.x, p.y, 0.0}});
            glu->vertex(tess, state.vertices.back().coords, &state.vertices.back());
        }
        glu->endContour(tess);
    }
    // The corner list is complete only after this returns.
    glu->endPolygon(tess);
    glu->deleteTess(tess);

    if (state.failed || state.corners.size() % 3 != 0)
        return true;

    dynamic_array<uint32_t> welded(kMemTempAlloc);
    WeldSpriteTriangleCorners(state.corners.data(), state.corners.size(), vertices, welded);
    // 65536 vertices still fit, the last index being 65535; one more would wrap to 0. The indices
    // are still empty here, so both arrays are empty after a failure.
    if (vertices.size() > 65536)
    {
        ErrorString(Format("Sprite mesh generation failed - the outline needs %d vertices, more than 16-bit indices can address.",
                           static_cast<int>(vertices.size()))
                        .c_str());
        vertices.clear();
        return false;
    }
    indices.resize_uninitialized(welded.size());
    for (size_t i = 0; i < welded.size(); ++i)
        indices[i] = static_cast<uint16_t>(welded[i]);
    // Rounding comes after welding, so vertices landing on the same pixel stay separate and the
    // indices hold. Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
    if (roundToPixels)
        for (Vector2f& v : vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    return true;
}
