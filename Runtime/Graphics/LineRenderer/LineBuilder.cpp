/*
 * Turns a list of points into a band of vertex pairs, with optional rounded corners and caps,
 * written straight into the caller's buffer. BuildLineGeometry sizes a scratch object, has
 * PrepareLinePoints fill its arrays with transformed points, lengths, side vectors and join
 * offsets, then walks the points once and emits vertices through a VertexSink. Sizing and
 * preparation must therefore come before the walk. The sink carries the write position and the
 * current colour, u and z, which have to be set before a point's vertices go out.
 */
#include "Runtime/Graphics/LineRenderer/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/LineRenderer/LineParameters.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

LineVec2 Add(LineVec2 a, LineVec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
LineVec2 Sub(LineVec2 a, LineVec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
LineVec2 Scale(LineVec2 a, float s)
{
    return {a.x * s, a.y * s};
}
float LengthSq(LineVec2 a)
{
    return a.x * a.x + a.y * a.y;
}
LineVec2 Rotate(LineVec2 s, float a)
{
    const float c = std::cos(a), n = std::sin(a);
    return {s.x * c - s.y * n, s.x * n + s.y * c};
}
float LengthSq4(const Vector4f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
}
Vector4f Sub4(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
// Pushes small values out to 0.01 but keeps their sign: 0 becomes 0.01 and -0.001 becomes -0.01.
float AwayFromZero(float value)
{
    return value < 0.0f ? std::min(value, -0.01f) : std::max(value, 0.01f);
}

// Keeps `value` when the vector to normalise is (nearly) zero.
LineVec2 NormalizeOrKeep(LineVec2 v, LineVec2 value)
{
    const float sq = LengthSq(v);
    return sq > 1e-30f ? Scale(v, 1.0f / std::sqrt(sq)) : value;
}

// There is no divide by w: the fourth row stays in the result and counts in LengthSq4. Writing
// through o relies on x, y, z and w being contiguous.
Vector4f TransformPoint4(const Matrix4x4f& m, const Vector3f& p)
{
    Vector4f out;
    float* o = &out.x;
    for (int row = 0; row < 4; ++row)
        o[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    return out;
}
} // namespace

void LinePointScratch::Resize(int64_t c)
{
    pointCount = c;
    P.resize_initialized(size_t(c));
    L.resize_initialized(size_t(c));
    R.resize_initialized(size_t(c));
    N.resize_initialized(size_t(c));
    // Joins exist only at interior points, so M[k] belongs to point k + 1.
    M.resize_initialized(size_t(c > 2 ? c - 2 : 0));
}

// Reads pointCount, loop and alignment from the scratch, so they must be set first. At least two
// entries are needed, because i = 0 already reads P[1].
float PrepareLinePoints(LinePointScratch& s, const Matrix4x4f& buildMatrix, const Vector3f* positions, float widthMultiplier)
{
    const int64_t c = s.pointCount;
    const bool loop = s.loop;
    const int64_t m = loop ? c - 3 : c;
    for (int64_t i = 0; i < m; ++i)
        s.P[size_t(loop ? i + 1 : i)] = TransformPoint4(buildMatrix, positions[i]);
    if (loop)
    {
        // The closing point is counted in a loop but not read from positions. A square passes 5
        // points, so c = 7 and m = 4: its corners fill P[1] to P[4], and P[0], P[5] and P[6]
        // repeat P[4], P[1] and P[2] to give the seam real neighbours.
        s.P[0] = s.P[size_t(m)];
        s.P[size_t(m + 1)] = s.P[1];
        s.P[size_t(m + 2)] = s.P[2];
    }

    float total = 0.0f;
    bool haveDirection = false;
    Vector4f lastDirection(1.0f, 0.0f, 0.0f, 0.0f);
    for (int64_t i = 0; i < c; ++i)
    {
        const int64_t j = std::max<int64_t>(i, 1);
        const Vector4f d = Sub4(s.P[size_t(j - 1)], s.P[size_t(j)]);
        const float len = std::sqrt(LengthSq4(d));
        // The padding segments of a loop add no length. For the square only i = 2 to 5 count, its
        // four sides, so the distance is 0 at P[1] and total at P[5].
        const bool counted = loop ? (i >= 2 && i < c - 1) : i >= 1;
        s.L[size_t(i)] = counted ? len : 0.0f;
        if (counted)
            total += len;
        s.R[size_t(i)] = std::sqrt(d.x * d.x + d.y * d.y) / (2.0f * widthMultiplier);

        Vector4f direction = lastDirection;
        if (len * len >= 1e-6f)
            direction = d, haveDirection = true;
        else
        {
            // A segment shorter than about 0.001 has no usable direction, so the next segment's is
            // tried, then the last good one is kept.
            const Vector4f e = j < c - 1 ? Sub4(s.P[size_t(j)], s.P[size_t(j + 1)]) : d;
            if (LengthSq4(e) >= 1e-6f)
                direction = e, haveDirection = true;
            else if (!haveDirection)
                direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        }
        lastDirection = direction;

        LineVec2 side;
        if (s.alignment == 0)
        {
            const Vector4f& p = s.P[size_t(i)];
            // The side is the xy part of cross(point, direction), perpendicular to the direction
            // and to the ray from the origin. Nonzero components keep a point at the origin from
            // always giving a zero side.
            const float vx = AwayFromZero(p.x), vy = AwayFromZero(p.y), vz = AwayFromZero(p.z);
            side = {direction.z * vy - direction.y * vz, direction.x * vz - direction.z * vx};
        }
        else
            side = {direction.y, -direction.x};
        const LineVec2 previousSide = i > 0 ? s.N[size_t(i - 1)] : LineVec2{1.0f, 0.0f};
        s.N[size_t(i)] = NormalizeOrKeep(side, previousSide);

        if (i >= 1 && len < 2.0f * widthMultiplier && (!loop || i < c - 2))
        {
            const LineVec2 a = s.N[size_t(i - 1)], b = s.N[size_t(i)];
            const LineVec2 mid = Scale(Add(a, b), 0.5f);
            // Blends the sides at both ends of a short segment towards their middle. With
            // widthMultiplier 1, a flat segment of length 1.5 has R = 0.75 and f = 0.5, so both
            // move halfway; at length 1 or less they meet, and at 2 they are untouched.
            const float f = 2.0f * std::max(s.R[size_t(i)] - 0.5f, 0.0f);
            s.N[size_t(i - 1)] = NormalizeOrKeep(Add(mid, Scale(Sub(a, mid), f)), a);
            s.N[size_t(i)] = NormalizeOrKeep(Add(mid, Scale(Sub(b, mid), f)), b);
        }
    }

    for (int64_t k = 0; k + 2 < c; ++k)
    {
        const float r = std::clamp(s.R[size_t(k)], 0.0f, 1.0f);
        const float limit = std::max(1.0f, 3.0f * r);
        const LineVec2 A = s.N[size_t(k + 1)], B = s.N[size_t(k + 2)];
        // Slope of the segment's edge, perpendicular to its side vector. A.y = 0 gives an infinite
        // slope, which the clamp makes finite for the intersection below.
        const float kA = std::clamp(-A.x / A.y, -100000.0f, 100000.0f);
        const float kB = std::clamp(-B.x / B.y, -100000.0f, 100000.0f);
        const LineVec2 minusA = {-A.x, -A.y};
        LineVec2 offset = minusA;
        if (std::fabs(kA - kB) >= 1e-5f)
        {
            // Intersects the edge through -A with the edge through -B. For A = (0, 1) and B = (1,
            // 0) they meet at about (-1, -1), the mitre corner in units of half the width.
            const float cA = -A.y + kA * A.x, cB = -B.y + kB * B.x;
            const float ix = (cB - cA) / (kA - kB);
            const LineVec2 I = {ix, cA + kA * ix};
            // Fades back to -A when the sides are nearly equal or opposite, since almost parallel
            // edges meet far away or at an unstable place. Full weight needs a squared difference
            // and a squared sum of at least 0.02.
            const float w =
                std::min(std::clamp(50.0f * LengthSq(Sub(B, A)), 0.0f, 1.0f), std::clamp(50.0f * LengthSq(Add(A, B)), 0.0f, 1.0f));
            offset = Add(minusA, Scale(Sub(I, minusA), w));
        }
        const float length = std::sqrt(LengthSq(offset));
        // Caps the mitre at 1 to 3 half widths, so a sharp turn cannot grow a long spike.
        if (length > limit)
            offset = Scale(offset, limit / length);
        s.M[size_t(k)] = offset;
    }
    // The floor keeps the caller's along / total finite when all points coincide.
    return std::max(total, 1e-6f);
}

// Packs 24 bytes: position at 0, colour at 12, uv at 16. The returned pointer is where the next
// vertex starts.
uint8_t* WriteLineVertex(uint8_t* out, const Matrix4x4f& outputMatrix, const Vector3f& position, ColorRGBA32 colour, float u, float v)
{
    const Vector3f p = outputMatrix.MultiplyPoint3(position);
    const float uv[2] = {u, v};
    std::memcpy(out, p.GetPtr(), 12);
    std::memcpy(out + 12, &colour, 4);
    std::memcpy(out + 16, uv, 8);
    return out + 24;
}

// Packs 52 bytes: position, normal, tangent, colour, uv. The normal is the matrix's third column.
// tangentInput runs across the line and is turned a quarter clockwise to run along it: (0, 1)
// gives the first column.
uint8_t* WriteLineVertexLit(uint8_t* out, const Matrix4x4f& outputMatrix, const Vector3f& position, ColorRGBA32 colour, float u,
                            LineVec2 tangentInput, float v)
{
    const Vector3f p = outputMatrix.MultiplyPoint3(position);
    const Vector4f c0 = outputMatrix.GetColumn(0), c1 = outputMatrix.GetColumn(1), c2 = outputMatrix.GetColumn(2);
    const float normal[3] = {c2.x, c2.y, c2.z};
    const float tangent[4] = {c0.x * tangentInput.y - c1.x * tangentInput.x, c0.y * tangentInput.y - c1.y * tangentInput.x,
                              c0.z * tangentInput.y - c1.z * tangentInput.x, 1.0f};
    const float uv[2] = {u, v};
    std::memcpy(out, p.GetPtr(), 12);
    std::memcpy(out + 12, normal, 12);
    std::memcpy(out + 24, tangent, 16);
    std::memcpy(out + 40, &colour, 4);
    std::memcpy(out + 44, uv, 8);
    return out + 52;
}

ColorRGBA32 EvaluateGradientColor32(const Gradient& gradient, float t)
{
    // The gradient is evaluated four times at once, so every slot gets t and the first result is
    // used.
    const float times[4] = {t, t, t, t};
    ColorRGBA32 out[4];
    gradient.EvaluateToColor32(times, out);
    return out[0];
}

namespace
{
struct VertexSink
{
    uint8_t* out;
    const Matrix4x4f& outputMatrix;
    bool lit;
    ColorRGBA32 colour;
    float u;
    float z;
    uint64_t written = 0;

    void Vertex(LineVec2 xy, float v, LineVec2 tangentInput)
    {
        const Vector3f position(xy.x, xy.y, z);
        out = lit ? WriteLineVertexLit(out, outputMatrix, position, colour, u, tangentInput, v)
                  : WriteLineVertex(out, outputMatrix, position, colour, u, v);
        ++written;
    }
    void Pair(LineVec2 first, LineVec2 second, LineVec2 tangentInput)
    {
        Vertex(first, 1.0f, tangentInput);
        Vertex(second, 0.0f, tangentInput);
    }
};

// Sweeps half a circle from +e to -e, pairing each rim vertex with the centre. It writes 2 * (caps
// + 2) vertices: caps = 1 gives rims at 0, 90 and 180 degrees.
void WriteCap(VertexSink& sink, LineVec2 p, LineVec2 e, float half, int32_t caps, bool endCap, float z)
{
    // The sweep direction and the order within each pair flip together, so the two cap ends bulge
    // opposite ways.
    const bool forward = endCap == (z > 0.0f);
    const float step = (forward ? kPi : -kPi) / float(caps + 1);
    for (int32_t q = 0; q <= caps + 1; ++q)
    {
        const LineVec2 rim = Add(p, Scale(Rotate(e, float(q) * step), half));
        const float v = float(q) / float(caps + 1);
        if (forward)
            sink.Vertex(rim, v, e), sink.Vertex(p, 0.5f, e);
        else
            sink.Vertex(p, 0.5f, e), sink.Vertex(rim, v, e);
    }
}
} // namespace

// Returns the number of vertices written, not bytes. The buffer must have room for them all: an
// open line of 3 points with no corner vertices and 2 cap vertices takes 6 + 2 * 8 = 22.
uint64_t BuildLineGeometry(void* out, const LineParameters& parameters, const Matrix4x4f& buildMatrix, const Matrix4x4f& outputMatrix,
                           const Vector3f* positions, uint32_t pointCount, bool loop, float depthBias)
{
    LinePointScratch s;
    s.cornerCount = parameters.numCornerVertices;
    s.capCount = parameters.numCapVertices;
    s.alignment = parameters.alignment;
    s.loop = loop;
    s.Resize(int64_t(pointCount) + (loop ? 2 : 0));
    const float widthMultiplier = parameters.widthMultiplier;
    const float total = PrepareLinePoints(s, buildMatrix, positions, widthMultiplier);
    const int64_t c = s.pointCount;
    const int32_t corners = std::max(s.cornerCount, 0);
    const int32_t caps = s.capCount;
    const int32_t mode = parameters.textureMode;

    VertexSink sink{static_cast<uint8_t*>(out), outputMatrix, parameters.generateLightingData, ColorRGBA32(), 0.0f, 0.0f};
    float along = 0.0f;
    for (int64_t i = 0; i < c; ++i)
    {
        along += s.L[size_t(i)];
        const bool processed = loop ? (i >= 1 && i <= int64_t(pointCount)) : i < int64_t(pointCount);
        if (!processed)
            continue;
        const float value = (mode == 2 || mode == 3) ? float(i) / float(c - 1) : along / total;
        const float t = std::clamp(value, 0.0f, 1.0f);
        // Mode 1 gives distance and mode 3 the point index. At the middle of an open line with
        // segments 1 and 3, u is 1 in modes 1 and 3, 0.5 in mode 2 and otherwise 0.25.
        sink.u = mode == 1 ? value * total : mode == 3 ? value * float(c - 1) : value;
        sink.colour = EvaluateGradientColor32(parameters.colorGradient, t);
        const float width = parameters.widthCurve.Evaluate(t) * widthMultiplier;
        Vector4f& point = s.P[size_t(i)];
        // The bias is applied after preparation, so lengths and sides come from the unbiased
        // depth.
        point.z += width * depthBias;
        sink.z = point.z;
        const float half = width * 0.5f;
        const LineVec2 p = {point.x, point.y};

        if (i > 0 && i < c - 1)
        {
            const LineVec2 join = s.M[size_t(i - 1)];
            if (corners == 0)
            {
                sink.Pair(Add(p, Scale(join, half)), Sub(p, Scale(join, half)), s.N[size_t(std::min(i + 1, c - 1))]);
                continue;
            }
            const LineVec2 a = s.N[size_t(i)], b = s.N[size_t(i + 1)];
            // Wrapping keeps the turn on the short way round: 350 degrees becomes -10.
            float delta = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
            if (delta > kPi)
                delta -= 2.0f * kPi;
            else if (delta < -kPi)
                delta += 2.0f * kPi;
            // Picks the side of the point where the pivot stays fixed while the other edge sweeps
            // the turn. With alignment 0 and a flat direction, the side vector reverses with the
            // sign of z, hence the flip.
            float g = delta < 0.0f ? 1.0f : -1.0f;
            if (point.z > 0.0f)
                g = -g;
            const LineVec2 pivot = Add(p, Scale(join, g * half));
            // A loop's first point needs just the last pair of its fan, because the closing point
            // writes the full one.
            const int32_t q0 = (loop && i == 1) ? corners : 0;
            for (int32_t q = q0; q <= corners; ++q)
            {
                const float angle = float(q) * delta / float(corners);
                const LineVec2 outer = Add(pivot, Scale(Rotate(a, angle), g * width));
                // Keeps the vertex on the negative side first, with v = 1, as the plain joins and
                // line ends do.
                if (g * width < 0.0f)
                    sink.Pair(outer, pivot, Sub(pivot, outer));
                else
                    sink.Pair(pivot, outer, Sub(outer, pivot));
            }
            continue;
        }

        // Reached only at the ends of an open line; a loop's processed points are all interior.
        // The start cap precedes its pair and the end cap follows, keeping vertices in order along
        // the line.
        const LineVec2 e = s.N[size_t(std::min(i + 1, c - 1))];
        if (i == 0 && caps > 0)
            WriteCap(sink, p, e, half, caps, false, point.z);
        sink.Pair(Sub(p, Scale(e, half)), Add(p, Scale(e, half)), e);
        if (i == c - 1 && caps > 0)
            WriteCap(sink, p, e, half, caps, true, point.z);
    }
    return sink.written;
}
