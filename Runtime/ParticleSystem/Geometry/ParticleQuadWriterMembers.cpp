// The eighteen quad writers: one pipeline compiled per render row, rotation
// form and path, four particles per step.

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryMath.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSinCos.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
using namespace particle_geometry;

// Builds camera-dependent quads, four vertices per particle, in a vertex buffer the caller
// provides. GetParticleQuadWriter picks a WriteQuads instantiation from a table; that function
// makes one WriterSetup of axes, scale, roll and shadow bias, then takes particles four at a time,
// fills a batch with centres, clamped sizes and corners, and hands it to EmitParticleQuadVertices.
// Plain billboards in the default layout branch off to WriteFastBillboards, where sixteen-, eight-
// and four-wide loops each continue where the wider one stopped. Spare lanes of the last four
// repeat the last particle, so the destination needs room for the count rounded up to a multiple
// of four.
constexpr size_t kStackRecordBytes = 1999;

// The record buffer: on the stack while it is small, else "TempAlloc".
class RecordBuffer
{
public:
    // Hands out zeroed, 16-byte aligned storage. The object has to outlive each use of the pointer
    // from Get, because the storage is either its own array or a block its destructor frees.
    explicit RecordBuffer(size_t bytes)
    {
        // A request for nothing leaves both pointers null, so Get returns null and the destructor
        // has nothing to free. The default vertex layout takes this route, as it needs no records.
        if (bytes == 0)
            return;
        // Rounding the array's address up to 16 can skip as many as 15 bytes, so the request is
        // tested with those included. The largest request that stays on the stack is 1984 bytes
        // (1984 + 15 = 1999); 1985 bytes goes to the allocator.
        if (bytes + 15 <= kStackRecordBytes)
            m_Data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_Stack) + 15) & ~uintptr_t(15));
        else
            m_Data = m_Heap = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        std::memset(m_Data, 0, bytes);
    }
    ~RecordBuffer()
    {
        // m_Heap is set only on the allocator path, so it doubles as the ownership flag. m_Data
        // can't serve for this test, since it may point into m_Stack.
        if (m_Heap != nullptr)
            VELTO_FREE(kMemTempAlloc, m_Heap);
    }
    // A copied object would hold a pointer into the other object's m_Stack, or free the same heap
    // block a second time.
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;
    uint8_t* Get() const { return m_Data; }

private:
    // Left uninitialised on purpose of cost: the constructor clears just the part that is handed
    // out, and nothing at all when the request is zero or goes to the heap.
    uint8_t m_Stack[kStackRecordBytes];
    uint8_t* m_Data = nullptr;
    uint8_t* m_Heap = nullptr;
};

// The camera-space inverse of the camera basis (columns right, up,
// forward), zero for a degenerate basis.
struct CameraInverse
{
    // Rows of the inverse matrix. Applying them to a camera-relative world vector gives its
    // coordinates along right, up and forward; with all rows zero, Apply returns the zero vector
    // for every input.
    Vector3f rows[3];
    Vector3f Apply(const Vector3f& v) const { return Vector3f(Dot(rows[0], v), Dot(rows[1], v), Dot(rows[2], v)); }
};
// Inverts by cross products: row 0 is up x forward over the determinant, and the other rows follow
// by rotation of the axes. The axes needn't be unit length or perpendicular, just not flat.
CameraInverse InvertCameraBasis(const Vector3f& right, const Vector3f& up, const Vector3f& forward)
{
    CameraInverse inverse{{Vector3f::zero, Vector3f::zero, Vector3f::zero}};
    // The mean of the three squared lengths measures the overall size of the basis. A value this
    // small would make the reciprocal root below blow up, so such a basis counts as degenerate.
    const float meanSquared = (Dot(right, right) + Dot(up, up) + Dot(forward, forward)) * (1.0f / 3.0f);
    if (meanSquared < 1e-30f)
        return inverse;
    // On the axes divided by their root-mean-square length, scaled back.
    const float r = 1.0f / std::sqrt(meanSquared);
    const Vector3f a = right * r, b = up * r, c = forward * r;
    const float det = Dot(a, Cross(b, c));
    // The determinant is taken on axes brought to about unit size, so this threshold tests how
    // flat the basis is, not how small it is. A uniformly tiny but well-shaped basis still gets
    // past it.
    if (std::fabs(det) <= 1e-6f)
        return inverse;
    // The axes were multiplied by r, so their inverse has to be multiplied by r again to undo it.
    // For perpendicular axes of length 2, r is 0.5, the determinant is 1 and k is 0.5; row 0 then
    // has length 0.5 and its dot product with right is 1.
    const float k = r / det;
    inverse.rows[0] = Cross(b, c) * k;
    inverse.rows[1] = Cross(c, a) * k;
    inverse.rows[2] = Cross(a, b) * k;
    return inverse;
}

// The per-call constants of a writer, made once by MakeSetup and only read afterwards. It keeps
// scaled and unscaled copies of the axes side by side, and they aren't interchangeable: the scaled
// ones give quads their size, the unscaled ones move points in world space.
struct WriterSetup
{
    Vector3f right, up, forward;    // scaled corner axes
    Vector3f cameraForward;         // unscaled, for the shadow bias
    Vector3f cameraRight, cameraUp; // unscaled, for the stretched world points
    Vector3f cameraPosition;
    Vector3f scale;
    // Radians added to each particle's z rotation; zero when the setup calls for no roll
    // correction.
    float roll;
    // World shift along cameraForward per unit of particle size; zero unless the view is a shadow
    // caster.
    float shadowBias;
};

// Chooses the axes for the render row. The alignment setting replaces the camera axes for the
// billboard row alone; the facing and velocity rows derive their own axes per particle later and
// take just the scale, roll and bias from here.
template <int Row> WriterSetup MakeSetup(const ParticleSystemRenderData& rd, const ParticleRendererSettings& settings)
{
    WriterSetup setup;
    setup.cameraRight = Axis(rd.cameraRight);
    setup.cameraUp = Axis(rd.cameraUp);
    setup.cameraForward = Axis(rd.cameraForward);
    setup.cameraPosition = Axis(rd.cameraPosition);
    setup.scale = rd.scale;
    Vector3f right = setup.cameraRight, up = setup.cameraUp, forward = setup.cameraForward;
    const int32_t alignment = settings.m_RenderAlignment;
    if (Row == kParticleQuadBillboard && alignment == kParticleAlignWorld)
    {
        right = Vector3f(1.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 1.0f, 0.0f);
        forward = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (Row == kParticleQuadBillboard && alignment == kParticleAlignLocal)
    {
        if ((rd.flags & kParticleRenderLocalFromMatrix) != 0)
        {
            right = Column(rd.simulationToWorld, 0);
            up = Column(rd.simulationToWorld, 1);
            forward = Column(rd.simulationToWorld, 2);
            // The matrix columns already carry whatever scale the matrix has, so the separate
            // scale is set to one to keep it from being applied a second time.
            setup.scale = Vector3f(1.0f, 1.0f, 1.0f);
        }
        else
        {
            // Expands the quaternion (x, y, z, w) into the three axes of its rotation matrix,
            // which assumes unit length. For a quarter turn about z, z and w are both about
            // 0.7071, so right becomes (0, 1, 0) and up becomes (-1, 0, 0).
            const float x = rd.systemRotation[0], y = rd.systemRotation[1], z = rd.systemRotation[2], w = rd.systemRotation[3];
            right = Vector3f(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y);
            up = Vector3f(2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * w * x);
            forward = Vector3f(2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y);
        }
    }
    // Scaling comes after the alignment choice because the matrix branch above may have reset
    // setup.scale.
    setup.right = Scaled(right, setup.scale);
    setup.up = Scaled(up, setup.scale);
    setup.forward = Scaled(forward, setup.scale);
    setup.roll = 0.0f;
    // Only quads that turn with the view take the roll term; world and local alignment, and the
    // velocity, stretched, horizontal and vertical rows, keep it at zero.
    const bool rolls = Row == kParticleQuadFacing || (Row == kParticleQuadBillboard && (alignment == kParticleAlignView || alignment == kParticleAlignFacing));
    if (settings.m_AllowRoll == 0 && rolls)
    {
        // QuaternionTwistAngle works on a whole SIMD register, so the result is stored to an array
        // and the first lane is read out.
        float roll[4];
        _mm_storeu_ps(roll, QuaternionTwistAngle(_mm_loadu_ps(rd.cameraRotation)));
        setup.roll = roll[0];
    }
    // With a bias of zero the shift term in the centre vanishes, so the writers can add it without
    // testing for a shadow pass.
    setup.shadowBias = (rd.flags & kParticleRenderShadowCaster) != 0 ? settings.m_ShadowBias : 0.0f;
    return setup;
}

// The three rotated axes in a basis.
void RotateAxes(const Vector3f& right, const Vector3f& up, const Vector3f& forward, bool threeAngles, float thetaX, float thetaY, float sinZ,
                float cosZ, Vector3f& r, Vector3f& u, Vector3f& f)
{
    // With one angle the quad spins in its own plane and forward is untouched. At 90 degrees r
    // becomes -up and u becomes right, which is a clockwise turn when right points right and up
    // points up.
    if (!threeAngles)
    {
        r = right * cosZ - up * sinZ;
        u = right * sinZ + up * cosZ;
        f = forward;
        return;
    }
    // The caller has already computed the sine and cosine of z for all its lanes, so only x and y
    // are needed here; the two spare lanes are padded with zero.
    float angles[4] = {thetaX, thetaY, 0.0f, 0.0f};
    float s[4], c[4];
    __m128 sv, cv;
    SinCos4(_mm_loadu_ps(angles), sv, cv);
    _mm_storeu_ps(s, sv);
    _mm_storeu_ps(c, cv);
    const float sx = s[0], cx = c[0], sy = s[1], cy = c[1], sz = sinZ, cz = cosZ;
    // The products of the three rotations written out. With thetaX and thetaY at zero they reduce
    // to the one-angle formulas above, so a particle turned only about z gets the same axes either
    // way, up to rounding.
    r = right * (cy * cz - sx * sy * sz) + up * (-cx * sz) + forward * (sx * cy * sz + sy * cz);
    u = right * (sx * sy * cz + cy * sz) + up * (cx * cz) + forward * (sy * sz - sx * cy * cz);
    f = right * (-cx * sy) + up * sx + forward * (cx * cy);
}

// The fast billboard in four-wide steps (default layout, no flip, no texture
// sheet): the same arithmetic as the lane-by-lane pipeline, operation for
// operation, so both give the same vertices.
struct Splat3
{
    // One vector broadcast over four lanes, a register per component, so that four particles can
    // be combined with the same axis at once.
    __m128 x, y, z;
    explicit Splat3(const Vector3f& v) : x(_mm_set1_ps(v.x)), y(_mm_set1_ps(v.y)), z(_mm_set1_ps(v.z)) {}
};

// Reads one attribute for four particles. The contiguous form looks at index[0] alone and reads
// the three following elements too, so the caller may claim it only when all four are in range and
// in storage order.
inline __m128 Load4(const float* values, const uint32_t index[4], bool contiguous)
{
    if (contiguous)
        return _mm_loadu_ps(values + index[0]);
    return _mm_setr_ps(values[index[0]], values[index[1]], values[index[2]], values[index[3]]);
}

// 1 / sqrt(q) where q is above 1e-30, else 0 (and the fallback mask set).
// 1 / sqrt(q) where q is above 1e-30, else 0 (and the fallback mask set),
// for two sets of lengths, both roots issued before either division.
inline void InverseLengths(__m128 qa, __m128 qb, __m128& ra, __m128& rb, __m128& fallbackA, __m128& fallbackB)
{
    // Raising the squared length to this floor first keeps the root and the division finite even
    // for a length of zero; the mask then clears the meaningless result in those lanes.
    const __m128 tiny = _mm_set1_ps(1e-30f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 sa = _mm_sqrt_ps(_mm_max_ps(qa, tiny));
    const __m128 sb = _mm_sqrt_ps(_mm_max_ps(qb, tiny));
    fallbackA = _mm_cmple_ps(qa, tiny);
    fallbackB = _mm_cmple_ps(qb, tiny);
    ra = _mm_andnot_ps(fallbackA, _mm_div_ps(one, sa));
    rb = _mm_andnot_ps(fallbackB, _mm_div_ps(one, sb));
}

// A bitwise choice per lane, so each mask lane has to be all ones or all zeros, as the compare
// intrinsics produce.
inline __m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// From particle `first` on (a multiple of four), `out` at its vertices.
void WriteFastBillboardsFour(uint8_t* out, const ParticleSystemRenderData& rd, const WriterSetup& setup, const ParticleSystemParticles& particles,
                             const ParticleRenderArrays& arrays, size_t first)
{
    // Handles sorted and unsorted particles and the incomplete last group, which makes it the loop
    // that finishes the work after the wider ones. Each pass writes four full quads, 576 bytes,
    // even if fewer particles remain: with 5 particles, the second pass writes particle 4 four
    // times.
    const size_t count = particles.GetParticleCount();
    // Only the x channel is read below; it sets both width and height, because per-axis sizes
    // belong to the general pipeline.
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    const Matrix4x4f& m = rd.simulationToWorld;
    const Splat3 right(setup.right), up(setup.up), forward(setup.cameraForward);
    const __m128 roll = _mm_set1_ps(setup.roll), bias = _mm_set1_ps(setup.shadowBias);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), hundred = _mm_set1_ps(100.0f);
    const __m128 t = _mm_set1_ps(rd.normalBendWeight), oneMinusT = _mm_set1_ps(1.0f - rd.normalBendWeight);
    __m128 mat[12];
    // The matrix is flattened by rows, four entries to a row with the translation last, which is
    // the indexing the transform lambda relies on.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            mat[row * 4 + column] = _mm_set1_ps(m.Get(row, column));
    // Everything the loop reads of the view and the storage, taken once: the
    // vertex stores could alias them.
    const __m128 plane[4] = {_mm_set1_ps(rd.depthPlane[0]), _mm_set1_ps(rd.depthPlane[1]), _mm_set1_ps(rd.depthPlane[2]),
                             _mm_set1_ps(rd.depthPlane[3])};
    const __m128 minSlope = _mm_set1_ps(rd.minSizeSlope), minOffset = _mm_set1_ps(rd.minSizeOffset);
    const __m128 maxSlope = _mm_set1_ps(rd.maxSizeSlope), maxOffset = _mm_set1_ps(rd.maxSizeOffset);
    const float* const positionX = particles.position.x.data();
    const float* const positionY = particles.position.y.data();
    const float* const positionZ = particles.position.z.data();
    const float* const sizeX = sizes.x.data();
    const float* const ages = particles.agePercent.data();
    const float* const rotations = particles.rotation.z.data();
    const ColorRGBA32* const colorArray = arrays.colors;
    const ParticleSortPair* const sortPairs = arrays.sortPairs;
    for (size_t k = first; k < count; k += 4)
    {
        // The straight load is allowed only when storage order is draw order and all four
        // particles exist. In a group that runs past the end, reading straight on would go beyond
        // the count.
        const bool contiguous = sortPairs == nullptr && k + 4 <= count;
        uint32_t index[4] = {static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1), static_cast<uint32_t>(k + 2), static_cast<uint32_t>(k + 3)};
        if (!contiguous)
            for (int lane = 0; lane < 4; ++lane)
            {
                // The sort list is read at k + lane before any clamping, so it has to be readable
                // up to the count rounded up to four. The index taken from it is then clamped,
                // which makes spare lanes of an unsorted group repeat the last particle.
                const size_t p = sortPairs != nullptr ? sortPairs[k + lane].index : k + lane;
                index[lane] = static_cast<uint32_t>(std::min(p, count - 1));
            }
        const __m128 px = Load4(positionX, index, contiguous);
        const __m128 py = Load4(positionY, index, contiguous);
        const __m128 pz = Load4(positionZ, index, contiguous);
        const __m128 sx = Load4(sizeX, index, contiguous);
        const __m128 age = Load4(ages, index, contiguous);
        // The size clamp first: its division is on the way to every corner.
        const __m128 depth =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(plane[0], px), _mm_mul_ps(plane[1], py)), _mm_mul_ps(plane[2], pz)), plane[3]);
        // The depth is the plane evaluated at the simulation-space position, and both size limits
        // are linear in it. They are full widths, while sHalf below is a half width.
        const __m128 lo = _mm_add_ps(_mm_mul_ps(depth, minSlope), minOffset);
        const __m128 hi = _mm_add_ps(_mm_mul_ps(depth, maxSlope), maxOffset);
        const __m128 larger = _mm_max_ps(sx, _mm_set1_ps(1e-6f));
        // A negative lower limit makes the size zero, otherwise the size is raised to that limit.
        // For size 1 and a lower limit of 4, sHalf is 2, the factor is 2 and h becomes 2, so the
        // quad is 4 wide.
        __m128 sHalf = _mm_and_ps(_mm_cmpge_ps(lo, zero), _mm_mul_ps(_mm_max_ps(larger, lo), half));
        // The upper limit applies only where it isn't negative, and it comes last, so it wins if
        // the two limits cross. For size 2 with limits 0.5 and 1, sHalf goes from 1 down to 0.5,
        // the factor is 0.25 and the quad ends up 1 wide.
        sHalf = Select(_mm_cmpge_ps(hi, zero), _mm_min_ps(sHalf, _mm_mul_ps(half, hi)), sHalf);
        // A particle whose age has reached 100 percent gets factor zero: its four corners collapse
        // onto the centre, so it still takes up its slot in the buffer but covers no area. The
        // divisor was raised to 1e-6 above, so a zero size doesn't divide by zero.
        const __m128 factor = _mm_and_ps(_mm_cmplt_ps(age, hundred), _mm_div_ps(sHalf, larger));
        __m128 sinTheta, cosTheta;
        SinCos4(_mm_add_ps(Load4(rotations, index, contiguous), roll), sinTheta, cosTheta);

        // Centre, with the shadow bias along the camera forward.
        const __m128 b = _mm_mul_ps(bias, sx);
        // Applies one row of the simulation-to-world matrix including the translation. The
        // additions have a fixed left-to-right order, since floating-point sums change with
        // grouping and the results have to agree with the other pipelines.
        const auto transform = [&](int row)
        {
            const __m128 v = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(mat[row * 4], px), _mm_mul_ps(mat[row * 4 + 1], py)), _mm_mul_ps(mat[row * 4 + 2], pz)),
                mat[row * 4 + 3]);
            return v;
        };
        const __m128 cx = _mm_add_ps(transform(0), _mm_mul_ps(forward.x, b));
        const __m128 cy = _mm_add_ps(transform(1), _mm_mul_ps(forward.y, b));
        const __m128 cz = _mm_add_ps(transform(2), _mm_mul_ps(forward.z, b));

        // The half width after clamping. The shadow bias above uses the unclamped size, so the
        // limits on screen size don't alter how far the quad is pushed.
        const __m128 h = _mm_mul_ps(sx, factor);
        const __m128 minusH = _mm_sub_ps(zero, h);

        // R = right' cos - up' sin, U = right' sin + up' cos.
        const __m128 rx = _mm_sub_ps(_mm_mul_ps(right.x, cosTheta), _mm_mul_ps(up.x, sinTheta));
        const __m128 ry = _mm_sub_ps(_mm_mul_ps(right.y, cosTheta), _mm_mul_ps(up.y, sinTheta));
        const __m128 rz = _mm_sub_ps(_mm_mul_ps(right.z, cosTheta), _mm_mul_ps(up.z, sinTheta));
        const __m128 ux = _mm_add_ps(_mm_mul_ps(right.x, sinTheta), _mm_mul_ps(up.x, cosTheta));
        const __m128 uy = _mm_add_ps(_mm_mul_ps(right.y, sinTheta), _mm_mul_ps(up.y, cosTheta));
        const __m128 uz = _mm_add_ps(_mm_mul_ps(right.z, sinTheta), _mm_mul_ps(up.z, cosTheta));
        // Corners c + R e + U f + F 0 for (e, f) = (-h, h), (h, h), (h, -h),
        // (-h, -h); each product R e and U f is formed once.
        const __m128 rNeg[3] = {_mm_mul_ps(rx, minusH), _mm_mul_ps(ry, minusH), _mm_mul_ps(rz, minusH)};
        const __m128 rPos[3] = {_mm_mul_ps(rx, h), _mm_mul_ps(ry, h), _mm_mul_ps(rz, h)};
        const __m128 uNeg[3] = {_mm_mul_ps(ux, minusH), _mm_mul_ps(uy, minusH), _mm_mul_ps(uz, minusH)};
        const __m128 uPos[3] = {_mm_mul_ps(ux, h), _mm_mul_ps(uy, h), _mm_mul_ps(uz, h)};
        // Corner j pairs edgeR[j] with edgeU[j], in the order top left, top right, bottom right,
        // bottom left. The UV table and the normal signs below depend on this order.
        const __m128* const edgeR[4] = {rNeg, rPos, rPos, rNeg};
        const __m128* const edgeU[4] = {uPos, uPos, uNeg, uNeg};
        const __m128 centre[3] = {cx, cy, cz};
        alignas(16) float corner[4][3][4];
        // Takes the place of the forward-axis offset in the general corner formula, which is zero
        // without a pivot. The addition isn't quite idle, as it turns a sum of -0 into +0.
        const __m128 fz = _mm_setzero_ps();
        for (int j = 0; j < 4; ++j)
            for (int axis = 0; axis < 3; ++axis)
                _mm_store_ps(corner[j][axis], _mm_add_ps(_mm_add_ps(_mm_add_ps(centre[axis], edgeR[j][axis]), edgeU[j][axis]), fz));
        // Lane i's vertices are 144 contiguous bytes; corner j's vertex is
        // (x, y, z | nx, ny, nz, colour | u, v). The positions go out first
        // (with a fourth float the normal's row then overwrites), while the
        // normals' roots are under way.
        for (int j = 0; j < 4; ++j)
        {
            // Each register holds one component for four particles, but the buffer wants one
            // particle's components together; the transpose turns the four columns into one row
            // per particle.
            __m128 rows[4] = {_mm_load_ps(corner[j][0]), _mm_load_ps(corner[j][1]), _mm_load_ps(corner[j][2]), zero};
            _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
            for (int lane = 0; lane < 4; ++lane)
                _mm_storeu_ps(reinterpret_cast<float*>(out + static_cast<size_t>(lane) * 144 + static_cast<size_t>(j) * 36), rows[lane]);
        }
        // Normals from the offsets of corners A and B.
        const __m128 ax = _mm_sub_ps(_mm_load_ps(corner[0][0]), cx), ay = _mm_sub_ps(_mm_load_ps(corner[0][1]), cy),
                     az = _mm_sub_ps(_mm_load_ps(corner[0][2]), cz);
        // A and B are the top left and top right corners relative to the centre. The other two
        // corners lie opposite them, which is why their normals further down just use the negated
        // directions.
        const __m128 bx = _mm_sub_ps(_mm_load_ps(corner[1][0]), cx), by = _mm_sub_ps(_mm_load_ps(corner[1][1]), cy),
                     bz = _mm_sub_ps(_mm_load_ps(corner[1][2]), cz);
        __m128 fallbackA, fallbackB;
        __m128 ra, rb;
        InverseLengths(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, ax), _mm_mul_ps(ay, ay)), _mm_mul_ps(az, az)),
                       _mm_add_ps(_mm_add_ps(_mm_mul_ps(bx, bx), _mm_mul_ps(by, by)), _mm_mul_ps(bz, bz)), ra, rb, fallbackA, fallbackB);
        const __m128 one = _mm_set1_ps(1.0f);
        // Where the quad has collapsed, A falls back to (1, 0, 0) and B to (0, 1, 0). Their cross
        // product is (0, 0, 1), so a dead or zero-size particle gets finite normals instead of
        // NaN.
        const __m128 nax = Select(fallbackA, one, _mm_mul_ps(ax, ra)), nay = Select(fallbackA, zero, _mm_mul_ps(ay, ra)),
                     naz = Select(fallbackA, zero, _mm_mul_ps(az, ra));
        const __m128 nbx = Select(fallbackB, zero, _mm_mul_ps(bx, rb)), nby = Select(fallbackB, one, _mm_mul_ps(by, rb)),
                     nbz = Select(fallbackB, zero, _mm_mul_ps(bz, rb));
        // The flat part of the normal: the cross product of the two directions, weighted by 1 - t.
        // With right = (1, 0, 0) and up = (0, 1, 0), the directions are (-0.707, 0.707, 0) and
        // (0.707, 0.707, 0), giving (0, 0, -1).
        const __m128 nx = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(nay, nbz), _mm_mul_ps(naz, nby)), oneMinusT);
        const __m128 ny = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(naz, nbx), _mm_mul_ps(nax, nbz)), oneMinusT);
        const __m128 nz = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(nax, nby), _mm_mul_ps(nay, nbx)), oneMinusT);
        alignas(16) float normal[4][3][4];
        // The bent part: each corner leans outward along its own direction by weight t. At t = 0
        // all four corners share the flat normal, at t = 1 they point straight out from the
        // centre. The blend isn't normalised again.
        const __m128 tax = _mm_mul_ps(nax, t), tay = _mm_mul_ps(nay, t), taz = _mm_mul_ps(naz, t);
        const __m128 tbx = _mm_mul_ps(nbx, t), tby = _mm_mul_ps(nby, t), tbz = _mm_mul_ps(nbz, t);
        _mm_store_ps(normal[0][0], _mm_add_ps(tax, nx));
        _mm_store_ps(normal[0][1], _mm_add_ps(tay, ny));
        _mm_store_ps(normal[0][2], _mm_add_ps(taz, nz));
        _mm_store_ps(normal[1][0], _mm_add_ps(tbx, nx));
        _mm_store_ps(normal[1][1], _mm_add_ps(tby, ny));
        _mm_store_ps(normal[1][2], _mm_add_ps(tbz, nz));
        _mm_store_ps(normal[2][0], _mm_sub_ps(nx, tax));
        _mm_store_ps(normal[2][1], _mm_sub_ps(ny, tay));
        _mm_store_ps(normal[2][2], _mm_sub_ps(nz, taz));
        _mm_store_ps(normal[3][0], _mm_sub_ps(nx, tbx));
        _mm_store_ps(normal[3][1], _mm_sub_ps(ny, tby));
        _mm_store_ps(normal[3][2], _mm_sub_ps(nz, tbz));

        static const float kUV[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
        // The packed 32-bit colours ride along as float lanes purely as bits. They are only
        // loaded, transposed and stored; any arithmetic on them as floats would corrupt them.
        const __m128 colors = contiguous ? _mm_loadu_ps(reinterpret_cast<const float*>(colorArray + index[0]))
                                         : _mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(colorArray[index[0]].GetUInt32()),
                                                                           static_cast<int>(colorArray[index[1]].GetUInt32()),
                                                                           static_cast<int>(colorArray[index[2]].GetUInt32()),
                                                                           static_cast<int>(colorArray[index[3]].GetUInt32())));
        for (int j = 0; j < 4; ++j)
        {
            __m128 rows[4] = {_mm_load_ps(normal[j][0]), _mm_load_ps(normal[j][1]), _mm_load_ps(normal[j][2]), colors};
            _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
            const __m128 uv = _mm_setr_ps(kUV[j][0], kUV[j][1], 0.0f, 0.0f);
            for (int lane = 0; lane < 4; ++lane)
            {
                float* vertex = reinterpret_cast<float*>(out + static_cast<size_t>(lane) * 144 + static_cast<size_t>(j) * 36);
                // Starts at the fourth float, so it covers the filler written with the position;
                // this has to happen after the position store. Together with the two UV floats the
                // vertex is exactly nine floats, and nothing is written past its 36 bytes.
                _mm_storeu_ps(vertex + 3, rows[lane]);
                _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 7), uv);
            }
        }
        // Four particles of four vertices at 36 bytes, 576 bytes in all, whether or not the group
        // was full.
        out += 16 * 36;
    }
}

// The same steps eight particles at a time where the processor has AVX: every
// operation is the four-wide one on twice the lanes (no fused multiply-adds),
// so the vertices are the same to the bit. Only unsorted runs of eight whole
// particles go this way; the rest is left to the four-wide loop.
[[gnu::target("avx")]] inline __m256 Select8(__m256 mask, __m256 whenSet, __m256 otherwise)
{
    return _mm256_or_ps(_mm256_and_ps(mask, whenSet), _mm256_andnot_ps(mask, otherwise));
}

// Row `row` of the simulation-to-world transform applied to eight points.
[[gnu::target("avx")]] inline __m256 TransformRow8(const __m256 (&mat)[12], int row, __m256 px, __m256 py, __m256 pz)
{
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(mat[row * 4], px), _mm256_mul_ps(mat[row * 4 + 1], py)), _mm256_mul_ps(mat[row * 4 + 2], pz)),
        mat[row * 4 + 3]);
}

// Four rows transposed in each 128-bit half: half 0 holds lanes 0 to 3, half
// 1 lanes 4 to 7, so row i's half h is lane 4h + i's four values.
[[gnu::target("avx")]] inline void TransposeHalves(__m256 (&rows)[4])
{
    // The 256-bit unpack and shuffle instructions work inside each 128-bit half and don't cross
    // between them, so this is two independent four-by-four transposes done together.
    const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]), t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]), t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
    rows[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    rows[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    rows[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    rows[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Eight lanes' vertices (lane i's 144 bytes at i * 144): positions, then
// normals with colours over the positions' fourth floats, then corner UVs.
[[gnu::target("avx")]] inline void StoreEightBillboards(uint8_t* out, const __m256 (&corner)[4][3], const __m256 (&normal)[4][3], __m256 colors)
{
    static const float kUV[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    // The position pass has to run before the normal pass below. Each position store also writes a
    // zero into the fourth float, which would wipe out the normal's x if the order were reversed.
    for (int j = 0; j < 4; ++j)
    {
        __m256 rows[4] = {corner[j][0], corner[j][1], corner[j][2], _mm256_setzero_ps()};
        TransposeHalves(rows);
        for (int lane = 0; lane < 4; ++lane)
        {
            float* vertex = reinterpret_cast<float*>(out + static_cast<size_t>(lane) * 144 + static_cast<size_t>(j) * 36);
            _mm_storeu_ps(vertex, _mm256_castps256_ps128(rows[lane]));
            // The offset is in floats, not bytes: 144 floats are 576 bytes, which is four
            // particles on. The upper half of the register therefore lands on lane + 4.
            _mm_storeu_ps(vertex + 144, _mm256_extractf128_ps(rows[lane], 1));
        }
    }
    for (int j = 0; j < 4; ++j)
    {
        __m256 rows[4] = {normal[j][0], normal[j][1], normal[j][2], colors};
        TransposeHalves(rows);
        const __m128 uv = _mm_setr_ps(kUV[j][0], kUV[j][1], 0.0f, 0.0f);
        for (int lane = 0; lane < 4; ++lane)
        {
            float* vertex = reinterpret_cast<float*>(out + static_cast<size_t>(lane) * 144 + static_cast<size_t>(j) * 36);
            _mm_storeu_ps(vertex + 3, _mm256_castps256_ps128(rows[lane]));
            _mm_storeu_ps(vertex + 144 + 3, _mm256_extractf128_ps(rows[lane], 1));
            _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 7), uv);
            _mm_storel_pi(reinterpret_cast<__m64*>(vertex + 144 + 7), uv);
        }
    }
}

// The unsorted particles from `first` on (a multiple of eight) in whole
// groups of eight, `out` at its vertices; returns how many it wrote.
[[gnu::target("avx")]] size_t WriteFastBillboardsEight(uint8_t* out, const ParticleSystemRenderData& rd, const WriterSetup& setup,
                                                       const ParticleSystemParticles& particles, const ParticleRenderArrays& arrays,
                                                       size_t first)
{
    // Follows the four-wide loop step by step, so a change to the arithmetic of one has to be made
    // in the other as well, in the same order of operations, or a particle would look different
    // depending on its place in the array.
    const size_t count = particles.GetParticleCount();
    // A sorted system would need gathered loads, so it is left entirely to the four-wide loop, as
    // is a remainder of fewer than eight. Returning 0 tells the caller to carry on from the same
    // place.
    if (arrays.sortPairs != nullptr || count < first + 8)
        return 0;
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    const Matrix4x4f& m = rd.simulationToWorld;
    const __m256 rightX = _mm256_set1_ps(setup.right.x), rightY = _mm256_set1_ps(setup.right.y), rightZ = _mm256_set1_ps(setup.right.z);
    const __m256 upX = _mm256_set1_ps(setup.up.x), upY = _mm256_set1_ps(setup.up.y), upZ = _mm256_set1_ps(setup.up.z);
    const __m256 forwardX = _mm256_set1_ps(setup.cameraForward.x), forwardY = _mm256_set1_ps(setup.cameraForward.y),
                 forwardZ = _mm256_set1_ps(setup.cameraForward.z);
    const __m256 roll = _mm256_set1_ps(setup.roll), bias = _mm256_set1_ps(setup.shadowBias);
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f), hundred = _mm256_set1_ps(100.0f);
    const __m256 t = _mm256_set1_ps(rd.normalBendWeight), oneMinusT = _mm256_set1_ps(1.0f - rd.normalBendWeight);
    __m256 mat[12];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            mat[row * 4 + column] = _mm256_set1_ps(m.Get(row, column));
    const __m256 plane[4] = {_mm256_set1_ps(rd.depthPlane[0]), _mm256_set1_ps(rd.depthPlane[1]), _mm256_set1_ps(rd.depthPlane[2]),
                             _mm256_set1_ps(rd.depthPlane[3])};
    const __m256 minSlope = _mm256_set1_ps(rd.minSizeSlope), minOffset = _mm256_set1_ps(rd.minSizeOffset);
    const __m256 maxSlope = _mm256_set1_ps(rd.maxSizeSlope), maxOffset = _mm256_set1_ps(rd.maxSizeOffset);
    const float* const positionX = particles.position.x.data();
    const float* const positionY = particles.position.y.data();
    const float* const positionZ = particles.position.z.data();
    const float* const sizeX = sizes.x.data();
    const float* const ages = particles.agePercent.data();
    const float* const rotations = particles.rotation.z.data();
    const ColorRGBA32* const colorArray = arrays.colors;
    // Rounds the count down to a multiple of eight. This works as the end of the loop because
    // first is a multiple of eight too; otherwise the last pass would step over the end.
    const size_t whole = count & ~static_cast<size_t>(7);
    for (size_t k = first; k < whole; k += 8)
    {
        const __m256 px = _mm256_loadu_ps(positionX + k);
        const __m256 py = _mm256_loadu_ps(positionY + k);
        const __m256 pz = _mm256_loadu_ps(positionZ + k);
        const __m256 sx = _mm256_loadu_ps(sizeX + k);
        const __m256 age = _mm256_loadu_ps(ages + k);
        const __m256 depth = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(plane[0], px), _mm256_mul_ps(plane[1], py)), _mm256_mul_ps(plane[2], pz)), plane[3]);
        const __m256 lo = _mm256_add_ps(_mm256_mul_ps(depth, minSlope), minOffset);
        const __m256 hi = _mm256_add_ps(_mm256_mul_ps(depth, maxSlope), maxOffset);
        const __m256 larger = _mm256_max_ps(sx, _mm256_set1_ps(1e-6f));
        // The ordered compare is false for NaN, just like the four-wide one, so lanes with an
        // invalid lower limit also get size zero.
        __m256 sHalf = _mm256_and_ps(_mm256_cmp_ps(lo, zero, _CMP_GE_OS), _mm256_mul_ps(_mm256_max_ps(larger, lo), half));
        sHalf = Select8(_mm256_cmp_ps(hi, zero, _CMP_GE_OS), _mm256_min_ps(sHalf, _mm256_mul_ps(half, hi)), sHalf);
        const __m256 factor = _mm256_and_ps(_mm256_cmp_ps(age, hundred, _CMP_LT_OS), _mm256_div_ps(sHalf, larger));
        __m256 sinTheta, cosTheta;
        SinCos8(_mm256_add_ps(_mm256_loadu_ps(rotations + k), roll), sinTheta, cosTheta);

        const __m256 b = _mm256_mul_ps(bias, sx);
        const __m256 cx = _mm256_add_ps(TransformRow8(mat, 0, px, py, pz), _mm256_mul_ps(forwardX, b));
        const __m256 cy = _mm256_add_ps(TransformRow8(mat, 1, px, py, pz), _mm256_mul_ps(forwardY, b));
        const __m256 cz = _mm256_add_ps(TransformRow8(mat, 2, px, py, pz), _mm256_mul_ps(forwardZ, b));

        const __m256 h = _mm256_mul_ps(sx, factor);
        const __m256 minusH = _mm256_sub_ps(zero, h);
        const __m256 rx = _mm256_sub_ps(_mm256_mul_ps(rightX, cosTheta), _mm256_mul_ps(upX, sinTheta));
        const __m256 ry = _mm256_sub_ps(_mm256_mul_ps(rightY, cosTheta), _mm256_mul_ps(upY, sinTheta));
        const __m256 rz = _mm256_sub_ps(_mm256_mul_ps(rightZ, cosTheta), _mm256_mul_ps(upZ, sinTheta));
        const __m256 ux = _mm256_add_ps(_mm256_mul_ps(rightX, sinTheta), _mm256_mul_ps(upX, cosTheta));
        const __m256 uy = _mm256_add_ps(_mm256_mul_ps(rightY, sinTheta), _mm256_mul_ps(upY, cosTheta));
        const __m256 uz = _mm256_add_ps(_mm256_mul_ps(rightZ, sinTheta), _mm256_mul_ps(upZ, cosTheta));
        const __m256 rNeg[3] = {_mm256_mul_ps(rx, minusH), _mm256_mul_ps(ry, minusH), _mm256_mul_ps(rz, minusH)};
        const __m256 rPos[3] = {_mm256_mul_ps(rx, h), _mm256_mul_ps(ry, h), _mm256_mul_ps(rz, h)};
        const __m256 uNeg[3] = {_mm256_mul_ps(ux, minusH), _mm256_mul_ps(uy, minusH), _mm256_mul_ps(uz, minusH)};
        const __m256 uPos[3] = {_mm256_mul_ps(ux, h), _mm256_mul_ps(uy, h), _mm256_mul_ps(uz, h)};
        const __m256* const edgeR[4] = {rNeg, rPos, rPos, rNeg};
        const __m256* const edgeU[4] = {uPos, uPos, uNeg, uNeg};
        const __m256 centre[3] = {cx, cy, cz};
        __m256 corner[4][3];
        for (int j = 0; j < 4; ++j)
            for (int axis = 0; axis < 3; ++axis)
                corner[j][axis] = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(centre[axis], edgeR[j][axis]), edgeU[j][axis]), zero);

        const __m256 ax = _mm256_sub_ps(corner[0][0], cx), ay = _mm256_sub_ps(corner[0][1], cy), az = _mm256_sub_ps(corner[0][2], cz);
        const __m256 bx = _mm256_sub_ps(corner[1][0], cx), by = _mm256_sub_ps(corner[1][1], cy), bz = _mm256_sub_ps(corner[1][2], cz);
        const __m256 tiny = _mm256_set1_ps(1e-30f), one = _mm256_set1_ps(1.0f);
        const __m256 qa = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, ax), _mm256_mul_ps(ay, ay)), _mm256_mul_ps(az, az));
        const __m256 qb = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(bx, bx), _mm256_mul_ps(by, by)), _mm256_mul_ps(bz, bz));
        // The masks come from the raw squared lengths, before these are raised to the floor below,
        // and decide both where the reciprocal is cleared and where the fallback direction is
        // used.
        const __m256 fallbackA = _mm256_cmp_ps(qa, tiny, _CMP_LE_OS), fallbackB = _mm256_cmp_ps(qb, tiny, _CMP_LE_OS);
        const __m256 ra = _mm256_andnot_ps(fallbackA, _mm256_div_ps(one, _mm256_sqrt_ps(_mm256_max_ps(qa, tiny))));
        const __m256 rb = _mm256_andnot_ps(fallbackB, _mm256_div_ps(one, _mm256_sqrt_ps(_mm256_max_ps(qb, tiny))));
        const __m256 nax = Select8(fallbackA, one, _mm256_mul_ps(ax, ra)), nay = Select8(fallbackA, zero, _mm256_mul_ps(ay, ra)),
                     naz = Select8(fallbackA, zero, _mm256_mul_ps(az, ra));
        const __m256 nbx = Select8(fallbackB, zero, _mm256_mul_ps(bx, rb)), nby = Select8(fallbackB, one, _mm256_mul_ps(by, rb)),
                     nbz = Select8(fallbackB, zero, _mm256_mul_ps(bz, rb));
        const __m256 nx = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(nay, nbz), _mm256_mul_ps(naz, nby)), oneMinusT);
        const __m256 ny = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(naz, nbx), _mm256_mul_ps(nax, nbz)), oneMinusT);
        const __m256 nz = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(nax, nby), _mm256_mul_ps(nay, nbx)), oneMinusT);
        const __m256 tax = _mm256_mul_ps(nax, t), tay = _mm256_mul_ps(nay, t), taz = _mm256_mul_ps(naz, t);
        const __m256 tbx = _mm256_mul_ps(nbx, t), tby = _mm256_mul_ps(nby, t), tbz = _mm256_mul_ps(nbz, t);
        const __m256 normal[4][3] = {{_mm256_add_ps(tax, nx), _mm256_add_ps(tay, ny), _mm256_add_ps(taz, nz)},
                                     {_mm256_add_ps(tbx, nx), _mm256_add_ps(tby, ny), _mm256_add_ps(tbz, nz)},
                                     {_mm256_sub_ps(nx, tax), _mm256_sub_ps(ny, tay), _mm256_sub_ps(nz, taz)},
                                     {_mm256_sub_ps(nx, tbx), _mm256_sub_ps(ny, tby), _mm256_sub_ps(nz, tbz)}};
        // Eight colours are 32 bytes, read in storage order, which is valid because sorted systems
        // have already been turned away.
        StoreEightBillboards(out, corner, normal, _mm256_loadu_ps(reinterpret_cast<const float*>(colorArray + k)));
        out += 32 * 36;
    }
    // The number written by this call, not the index it stopped at, so the caller has to add its
    // own starting point.
    return whole - first;
}

// GCC 12's AVX-512 intrinsics start their unused pass-through operands from
// themselves, which its uninitialised-value check reports at every inlined
// use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same steps sixteen particles at a time where the processor has
// AVX-512, for the arithmetic only: every operation is the eight-wide one on
// twice the lanes (the selections by compare masks, no fused multiply-adds),
// and each half's vertices go out through the eight-wide stores, so the
// vertices are the same to the bit. Only unsorted runs of sixteen whole
// particles go this way; the rest is left to the narrower loops.
// docs/decisions/runtime-particlesystem-geometry.md#the-fast-billboards-go-sixteen-wide
[[gnu::target("avx512f")]] inline __m512 TransformRow16(const __m512 (&mat)[12], int row, __m512 px, __m512 py, __m512 pz)
{
    return _mm512_add_ps(
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(mat[row * 4], px), _mm512_mul_ps(mat[row * 4 + 1], py)), _mm512_mul_ps(mat[row * 4 + 2], pz)),
        mat[row * 4 + 3]);
}

// A plain reinterpretation of the register's low half, with lanes 0 to 7 in order.
[[gnu::target("avx512f")]] inline __m256 LowerEight(__m512 v)
{
    return _mm512_castps512_ps256(v);
}

[[gnu::target("avx512f")]] inline __m256 UpperEight(__m512 v)
{
    // Goes through the double-precision extract because that one belongs to the AVX-512 foundation
    // set. The direct extract of eight floats needs a further extension, which this function's
    // target doesn't enable.
    return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
}

// The unsorted particles in whole groups of sixteen; returns how many it wrote.
[[gnu::target("avx512f")]] size_t WriteFastBillboardsSixteen(uint8_t* out, const ParticleSystemRenderData& rd, const WriterSetup& setup,
                                                            const ParticleSystemParticles& particles, const ParticleRenderArrays& arrays)
{
    // Always starts at particle 0, being the first of the three loops to run, and takes the same
    // steps as the eight-wide loop. The count it returns is a multiple of sixteen, which satisfies
    // the eight-wide loop's need for a start that is a multiple of eight.
    const size_t count = particles.GetParticleCount();
    if (arrays.sortPairs != nullptr || count < 16)
        return 0;
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    const Matrix4x4f& m = rd.simulationToWorld;
    const __m512 rightX = _mm512_set1_ps(setup.right.x), rightY = _mm512_set1_ps(setup.right.y), rightZ = _mm512_set1_ps(setup.right.z);
    const __m512 upX = _mm512_set1_ps(setup.up.x), upY = _mm512_set1_ps(setup.up.y), upZ = _mm512_set1_ps(setup.up.z);
    const __m512 forwardX = _mm512_set1_ps(setup.cameraForward.x), forwardY = _mm512_set1_ps(setup.cameraForward.y),
                 forwardZ = _mm512_set1_ps(setup.cameraForward.z);
    const __m512 roll = _mm512_set1_ps(setup.roll), bias = _mm512_set1_ps(setup.shadowBias);
    const __m512 zero = _mm512_setzero_ps(), half = _mm512_set1_ps(0.5f), hundred = _mm512_set1_ps(100.0f);
    const __m512 t = _mm512_set1_ps(rd.normalBendWeight), oneMinusT = _mm512_set1_ps(1.0f - rd.normalBendWeight);
    __m512 mat[12];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            mat[row * 4 + column] = _mm512_set1_ps(m.Get(row, column));
    const __m512 plane[4] = {_mm512_set1_ps(rd.depthPlane[0]), _mm512_set1_ps(rd.depthPlane[1]), _mm512_set1_ps(rd.depthPlane[2]),
                             _mm512_set1_ps(rd.depthPlane[3])};
    const __m512 minSlope = _mm512_set1_ps(rd.minSizeSlope), minOffset = _mm512_set1_ps(rd.minSizeOffset);
    const __m512 maxSlope = _mm512_set1_ps(rd.maxSizeSlope), maxOffset = _mm512_set1_ps(rd.maxSizeOffset);
    const float* const positionX = particles.position.x.data();
    const float* const positionY = particles.position.y.data();
    const float* const positionZ = particles.position.z.data();
    const float* const sizeX = sizes.x.data();
    const float* const ages = particles.agePercent.data();
    const float* const rotations = particles.rotation.z.data();
    const ColorRGBA32* const colorArray = arrays.colors;
    // Rounds down to whole groups of sixteen: 30 particles give 16 here and leave 14 for the
    // narrower loops.
    const size_t whole = count & ~static_cast<size_t>(15);
    for (size_t k = 0; k < whole; k += 16)
    {
        const __m512 px = _mm512_loadu_ps(positionX + k);
        const __m512 py = _mm512_loadu_ps(positionY + k);
        const __m512 pz = _mm512_loadu_ps(positionZ + k);
        const __m512 sx = _mm512_loadu_ps(sizeX + k);
        const __m512 age = _mm512_loadu_ps(ages + k);
        const __m512 depth = _mm512_add_ps(
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(plane[0], px), _mm512_mul_ps(plane[1], py)), _mm512_mul_ps(plane[2], pz)), plane[3]);
        const __m512 lo = _mm512_add_ps(_mm512_mul_ps(depth, minSlope), minOffset);
        const __m512 hi = _mm512_add_ps(_mm512_mul_ps(depth, maxSlope), maxOffset);
        const __m512 larger = _mm512_max_ps(sx, _mm512_set1_ps(1e-6f));
        // The zeroing move keeps lanes whose mask bit is set and clears the others, which does the
        // job of the AND with a full-width mask in the narrower loops.
        __m512 sHalf = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(lo, zero, _CMP_GE_OS), _mm512_mul_ps(_mm512_max_ps(larger, lo), half));
        // The blend takes its second operand where the bit is set, so the arguments stand in the
        // opposite order to Select and Select8: the unchanged size first, the limited one second.
        sHalf = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(hi, zero, _CMP_GE_OS), sHalf, _mm512_min_ps(sHalf, _mm512_mul_ps(half, hi)));
        const __m512 factor = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(age, hundred, _CMP_LT_OS), _mm512_div_ps(sHalf, larger));
        __m512 sinTheta, cosTheta;
        SinCos16(_mm512_add_ps(_mm512_loadu_ps(rotations + k), roll), sinTheta, cosTheta);

        const __m512 b = _mm512_mul_ps(bias, sx);
        const __m512 cx = _mm512_add_ps(TransformRow16(mat, 0, px, py, pz), _mm512_mul_ps(forwardX, b));
        const __m512 cy = _mm512_add_ps(TransformRow16(mat, 1, px, py, pz), _mm512_mul_ps(forwardY, b));
        const __m512 cz = _mm512_add_ps(TransformRow16(mat, 2, px, py, pz), _mm512_mul_ps(forwardZ, b));

        const __m512 h = _mm512_mul_ps(sx, factor);
        const __m512 minusH = _mm512_sub_ps(zero, h);
        const __m512 rx = _mm512_sub_ps(_mm512_mul_ps(rightX, cosTheta), _mm512_mul_ps(upX, sinTheta));
        const __m512 ry = _mm512_sub_ps(_mm512_mul_ps(rightY, cosTheta), _mm512_mul_ps(upY, sinTheta));
        const __m512 rz = _mm512_sub_ps(_mm512_mul_ps(rightZ, cosTheta), _mm512_mul_ps(upZ, sinTheta));
        const __m512 ux = _mm512_add_ps(_mm512_mul_ps(rightX, sinTheta), _mm512_mul_ps(upX, cosTheta));
        const __m512 uy = _mm512_add_ps(_mm512_mul_ps(rightY, sinTheta), _mm512_mul_ps(upY, cosTheta));
        const __m512 uz = _mm512_add_ps(_mm512_mul_ps(rightZ, sinTheta), _mm512_mul_ps(upZ, cosTheta));
        const __m512 rNeg[3] = {_mm512_mul_ps(rx, minusH), _mm512_mul_ps(ry, minusH), _mm512_mul_ps(rz, minusH)};
        const __m512 rPos[3] = {_mm512_mul_ps(rx, h), _mm512_mul_ps(ry, h), _mm512_mul_ps(rz, h)};
        const __m512 uNeg[3] = {_mm512_mul_ps(ux, minusH), _mm512_mul_ps(uy, minusH), _mm512_mul_ps(uz, minusH)};
        const __m512 uPos[3] = {_mm512_mul_ps(ux, h), _mm512_mul_ps(uy, h), _mm512_mul_ps(uz, h)};
        const __m512* const edgeR[4] = {rNeg, rPos, rPos, rNeg};
        const __m512* const edgeU[4] = {uPos, uPos, uNeg, uNeg};
        const __m512 centre[3] = {cx, cy, cz};
        __m512 corner[4][3];
        for (int j = 0; j < 4; ++j)
            for (int axis = 0; axis < 3; ++axis)
                corner[j][axis] = _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(centre[axis], edgeR[j][axis]), edgeU[j][axis]), zero);

        const __m512 ax = _mm512_sub_ps(corner[0][0], cx), ay = _mm512_sub_ps(corner[0][1], cy), az = _mm512_sub_ps(corner[0][2], cz);
        const __m512 bx = _mm512_sub_ps(corner[1][0], cx), by = _mm512_sub_ps(corner[1][1], cy), bz = _mm512_sub_ps(corner[1][2], cz);
        const __m512 tiny = _mm512_set1_ps(1e-30f), one = _mm512_set1_ps(1.0f);
        const __m512 qa = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ax, ax), _mm512_mul_ps(ay, ay)), _mm512_mul_ps(az, az));
        const __m512 qb = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(bx, bx), _mm512_mul_ps(by, by)), _mm512_mul_ps(bz, bz));
        const __mmask16 fallbackA = _mm512_cmp_ps_mask(qa, tiny, _CMP_LE_OS), fallbackB = _mm512_cmp_ps_mask(qb, tiny, _CMP_LE_OS);
        // The inverted mask is promoted to int by the complement operator, hence the cast back to
        // sixteen bits. Lanes with a near-zero length get 0 rather than a huge reciprocal.
        const __m512 ra = _mm512_maskz_mov_ps(static_cast<__mmask16>(~fallbackA), _mm512_div_ps(one, _mm512_sqrt_ps(_mm512_max_ps(qa, tiny))));
        const __m512 rb = _mm512_maskz_mov_ps(static_cast<__mmask16>(~fallbackB), _mm512_div_ps(one, _mm512_sqrt_ps(_mm512_max_ps(qb, tiny))));
        const __m512 nax = _mm512_mask_blend_ps(fallbackA, _mm512_mul_ps(ax, ra), one);
        const __m512 nay = _mm512_mask_blend_ps(fallbackA, _mm512_mul_ps(ay, ra), zero);
        const __m512 naz = _mm512_mask_blend_ps(fallbackA, _mm512_mul_ps(az, ra), zero);
        const __m512 nbx = _mm512_mask_blend_ps(fallbackB, _mm512_mul_ps(bx, rb), zero);
        const __m512 nby = _mm512_mask_blend_ps(fallbackB, _mm512_mul_ps(by, rb), one);
        const __m512 nbz = _mm512_mask_blend_ps(fallbackB, _mm512_mul_ps(bz, rb), zero);
        const __m512 nx = _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(nay, nbz), _mm512_mul_ps(naz, nby)), oneMinusT);
        const __m512 ny = _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(naz, nbx), _mm512_mul_ps(nax, nbz)), oneMinusT);
        const __m512 nz = _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(nax, nby), _mm512_mul_ps(nay, nbx)), oneMinusT);
        const __m512 tax = _mm512_mul_ps(nax, t), tay = _mm512_mul_ps(nay, t), taz = _mm512_mul_ps(naz, t);
        const __m512 tbx = _mm512_mul_ps(nbx, t), tby = _mm512_mul_ps(nby, t), tbz = _mm512_mul_ps(nbz, t);
        const __m512 normal[4][3] = {{_mm512_add_ps(tax, nx), _mm512_add_ps(tay, ny), _mm512_add_ps(taz, nz)},
                                     {_mm512_add_ps(tbx, nx), _mm512_add_ps(tby, ny), _mm512_add_ps(tbz, nz)},
                                     {_mm512_sub_ps(nx, tax), _mm512_sub_ps(ny, tay), _mm512_sub_ps(nz, taz)},
                                     {_mm512_sub_ps(nx, tbx), _mm512_sub_ps(ny, tby), _mm512_sub_ps(nz, tbz)}};
        // The halves are split so the eight-wide store can be reused, which keeps the vertex
        // layout in a single place for both wide loops.
        __m256 lowerCorner[4][3], upperCorner[4][3], lowerNormal[4][3], upperNormal[4][3];
        for (int j = 0; j < 4; ++j)
            for (int axis = 0; axis < 3; ++axis)
            {
                lowerCorner[j][axis] = LowerEight(corner[j][axis]);
                upperCorner[j][axis] = UpperEight(corner[j][axis]);
                lowerNormal[j][axis] = LowerEight(normal[j][axis]);
                upperNormal[j][axis] = UpperEight(normal[j][axis]);
            }
        StoreEightBillboards(out, lowerCorner, lowerNormal, _mm256_loadu_ps(reinterpret_cast<const float*>(colorArray + k)));
        // The upper half holds particles k + 8 to k + 15. Their vertices start 32 vertices, or
        // 1152 bytes, after the lower half's, and their colours eight entries further on.
        StoreEightBillboards(out + 32 * 36, upperCorner, upperNormal, _mm256_loadu_ps(reinterpret_cast<const float*>(colorArray + k + 8)));
        out += 64 * 36;
    }
    return whole;
}

// Asks about the foundation set alone, which is what the sixteen-wide functions are compiled for.
// A function built for a target the processor lacks would stop on an illegal instruction, so this
// check has to precede the call.
bool HasAVX512ForBillboards()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}
#pragma GCC diagnostic pop

bool HasAVXForBillboards()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// Splits the particles over the three widths. For 30 unsorted particles with both extensions, the
// first loop writes 16, the second 8 and the last starts at 24 and writes two groups, the final
// two lanes repeating particle 29. For a sorted system the first two return 0 and the four-wide
// loop does everything.
void WriteFastBillboards(uint8_t* out, const ParticleSystemRenderData& rd, const WriterSetup& setup, const ParticleSystemParticles& particles,
                         const ParticleRenderArrays& arrays)
{
    // The processor is queried once, on the first call; the results are function-local statics,
    // whose initialisation the language makes thread-safe.
    static const bool s_HasAVX = HasAVXForBillboards();
    static const bool s_HasAVX512 = s_HasAVX && HasAVX512ForBillboards();
    const size_t done = s_HasAVX512 ? WriteFastBillboardsSixteen(out, rd, setup, particles, arrays) : 0;
    // Both the output pointer and the particle index have to move on by the same number of
    // particles, at 4 vertices of 36 bytes each; done is zero if the wider loop did not run.
    const size_t eight = s_HasAVX ? WriteFastBillboardsEight(out + done * 4 * 36, rd, setup, particles, arrays, done) : 0;
    WriteFastBillboardsFour(out + (done + eight) * 4 * 36, rd, setup, particles, arrays, done + eight);
}

template <int Row, bool ThreeAngles, bool General>
void WriteQuads(uint8_t* destination, const ParticleSystemRenderData& rd, const ParticleRendererSettings& settings,
                const ParticleSystemModules& modules, const ParticleSystemParticles& particles, const ParticleRenderArrays& arrays)
{
    // The pipeline behind the table's entries. Row, ThreeAngles and General are compile-time
    // switches, so branches on them vanish from each instantiation. General adds a separate y
    // size, the pivot and sprite frames; ThreeAngles adds x and y rotation.
    const size_t count = particles.GetParticleCount();
    // Leaving here also protects the clamps to count - 1 further on, which would wrap around to a
    // huge index for an empty system.
    if (count == 0)
        return;
    const size_t rounded = (count + 3) & ~size_t(3);
    const WriterSetup setup = MakeSetup<Row>(rd, settings);
    const Matrix4x4f& m = rd.simulationToWorld;
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    // Without a separate y channel in use, the y size is an alias of the x size and quads come out
    // square, before any sprite frame scaling.
    const float* sizeY = General && particles.uses3DSize ? sizes.y.data() : sizes.x.data();
    // Decided per system at run time as well: an instantiation with three angles still rotates
    // about z alone if the particles carry no 3D rotation.
    const bool threeAngles = ThreeAngles && particles.uses3DRotation;
    const bool sheetOn = (rd.flags & kParticleRenderSheetOn) != 0;
    const UVModule& sheet = modules.uv;
    const dynamic_array<SpriteFrameData>& spriteFrames = sheet.GetSpriteFrames();
    // The smaller of the two counts bounds the frame index, so a sheet that claims more frames
    // than the sprite list holds can't index beyond the list.
    const int spriteCount = static_cast<int>(std::min<size_t>(spriteFrames.size(), rd.sheetFrameCount));
    const bool sprites = General && sheetOn && sheet.mode == kUVModeSprites && spriteCount > 0;
    const float frameCount = static_cast<float>(rd.sheetFrameCount);
    const uint32_t uvMask = (rd.flags >> kParticleRenderUVChannelShift) & 0x3Fu;
    const bool flipInUse = (rd.flags & kParticleRenderFlipInUse) != 0;
    // Instantiations that aren't general use a zero pivot whatever the settings say, so the
    // offsets formed from it vanish from their corners.
    const Vector3f pivot = General ? settings.m_Pivot : Vector3f::zero;
    const bool defaultLayout = settings.m_UseCustomVertexStreams == 0;
    if constexpr (Row == kParticleQuadBillboard && !ThreeAngles && !General)
    {
        // The fast loops write a fixed 36-byte vertex with full-quad UVs and no mirroring, so
        // custom streams, a flip or a texture sheet have to stay on the general route.
        if (defaultLayout && !flipInUse && !sheetOn)
        {
            WriteFastBillboards(destination, rd, setup, particles, arrays);
            return;
        }
    }
    // Only stretched quads work in camera space; the other rows get a zero placeholder and never
    // apply it.
    const CameraInverse cameraInverse = Row == kParticleQuadStretched ? InvertCameraBasis(setup.cameraRight, setup.cameraUp, setup.cameraForward)
                                                                      : CameraInverse{{Vector3f::zero, Vector3f::zero, Vector3f::zero}};

    // Custom streams: one record per particle, room for a stride smaller than
    // its own streams at the end.
    const uint32_t stride = defaultLayout ? 0u : settings.customStreamStride;
    const uint32_t recordSum = defaultLayout ? 0u : SumParticleStreamRecordBytes(settings.m_VertexStreams);
    // Records start stride bytes apart, but the last one may extend to the sum of its streams.
    // With stride 16, a sum of 24 and 4 records, the last starts at 48 and ends at 72, which is 64
    // + 8. The comparison keeps the unsigned difference from wrapping when the stride is the
    // larger.
    RecordBuffer records(defaultLayout ? 0 : stride * rounded + (recordSum > stride ? recordSum - stride : 0));
    // All entries start out null and remain so in the default layout, where the preparation call
    // below is skipped.
    uint8_t* table[kParticleVertexStreamCount] = {};
    if (!defaultLayout)
        PrepareCustomVertexStreams(settings.m_VertexStreams, records.Get(), stride, ThreeAngles, rd, particles, arrays, table, false);

    ParticleQuadBatch batch;
    uint8_t* out = destination;
    for (size_t k = 0; k < count; k += 4)
    {
        // The batch lives outside the loop and is reused, so it has to be reset before each group
        // or values from the previous four particles could carry over.
        ResetQuadCornerAttributes(batch);
        float theta[4], thetaX[4] = {}, thetaY[4] = {}, frames[4];
        uint32_t seeds[4];
        float sx[4], sy[4], sizeXUnscaled[4], age[4];
        Vector3f position[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            // The sort list is read before the clamp, so here too its entries have to be readable
            // up to the count rounded up to four.
            size_t p = arrays.sortPairs != nullptr ? arrays.sortPairs[k + lane].index : k + lane;
            // Lanes past the count repeat the last particle.
            p = std::min(p, count - 1);
            batch.particle[lane] = static_cast<uint32_t>(p);
            position[lane] = Vector3f(particles.position.x.data()[p], particles.position.y.data()[p], particles.position.z.data()[p]);
            // The velocity used for orientation and stretching is the sum of the simulated and the
            // animated part, then scaled by the speed modifier when the system has one. It is
            // still in simulation space.
            Vector3f v(particles.velocity.x.data()[p] + particles.animatedVelocity.x.data()[p],
                       particles.velocity.y.data()[p] + particles.animatedVelocity.y.data()[p],
                       particles.velocity.z.data()[p] + particles.animatedVelocity.z.data()[p]);
            if (particles.usesSpeedModifier)
                v = v * particles.speedModifier.data()[p];
            batch.velocity[lane] = v;
            theta[lane] = particles.rotation.z.data()[p] + setup.roll;
            if (threeAngles)
            {
                thetaX[lane] = particles.rotation.x.data()[p];
                thetaY[lane] = particles.rotation.y.data()[p];
            }
            sx[lane] = sizes.x.data()[p];
            sy[lane] = sizeY[p];
            // The x size before a sprite frame rescales it; the pivot's z offset is measured in
            // this unit.
            sizeXUnscaled[lane] = sx[lane];
            age[lane] = particles.agePercent.data()[p];
            seeds[lane] = particles.randomSeed.data()[p];
            // The stored frame is multiplied by the number of frames, so 0.5 on a sheet of 16
            // becomes 8.0. Without a sheet or a frame array it is frame zero.
            frames[lane] = sheetOn && arrays.frames != nullptr ? arrays.frames[p] * frameCount : 0.0f;
        }
        float sinTheta[4], cosTheta[4];
        {
            float phi[4];
            for (int lane = 0; lane < 4; ++lane)
                phi[lane] = Row == kParticleQuadHorizontal || Row == kParticleQuadVertical ? theta[lane] + 0.7853982f : theta[lane];
            __m128 s, c;
            SinCos4(_mm_loadu_ps(phi), s, c);
            _mm_storeu_ps(sinTheta, s);
            _mm_storeu_ps(cosTheta, c);
        }
        // The pivot of horizontal and vertical quads turns by the particle's own angle, without
        // the eighth turn added to the corners, so it needs a second sine and cosine. The defaults
        // stand for an angle of zero.
        float pivotSin[4] = {}, pivotCos[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (General && (Row == kParticleQuadHorizontal || Row == kParticleQuadVertical))
        {
            __m128 s, c;
            SinCos4(_mm_loadu_ps(theta), s, c);
            _mm_storeu_ps(pivotSin, s);
            _mm_storeu_ps(pivotCos, c);
        }

        Vector3f cornerA[4], cornerB[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f& p = position[lane];
            // Transforms to world space and pushes the particle along the camera's forward axis in
            // proportion to its size, which only shadow passes do.
            const Vector3f c = m.MultiplyPoint3(p) + setup.cameraForward * (setup.shadowBias * sx[lane]);
            batch.centre[lane] = c;
            // Uses the simulation-space position, not the biased world centre, so the size limits
            // are the same with and without a shadow bias.
            const float depth = rd.depthPlane[0] * p.x + rd.depthPlane[1] * p.y + rd.depthPlane[2] * p.z + rd.depthPlane[3];
            const float lo = depth * rd.minSizeSlope + rd.minSizeOffset;
            const float hi = depth * rd.maxSizeSlope + rd.maxSizeOffset;
            // The pivot offsets are taken from the sizes before the sprite scale and before the
            // limits below, so clamping a quad's size doesn't change how far its pivot displaces
            // it.
            float px = pivot.x * sx[lane], py = pivot.y * sy[lane];
            const float pz = pivot.z * sizeXUnscaled[lane];
            if (sprites)
            {
                const float n = std::floor(frames[lane]);
                // The negated comparison sends NaN as well as zero and negatives to frame 0, and
                // the upper test comes before the cast, so an oversized value is never converted
                // to int. With 4 frames, 2.9 selects frame 2 and 7.0 selects frame 3.
                const int index = !(n > 0.0f) ? 0 : n >= static_cast<float>(spriteCount - 1) ? spriteCount - 1 : static_cast<int>(n);
                const SpriteFrameData& frame = spriteFrames[static_cast<size_t>(index)];
                sx[lane] *= frame.sizeScale[0];
                sy[lane] *= frame.sizeScale[1];
                // Stretched quads are skipped because they don't use px and py; they read the
                // pivot straight from the settings, along their own direction.
                if (Row != kParticleQuadStretched)
                {
                    px += sx[lane] * frame.pivotOffset[0];
                    py += sy[lane] * frame.pivotOffset[1];
                }
            }
            // The limits act on the longer side and both sides share one factor, so the
            // proportions survive. For sizes 2 and 1 with an upper limit of 1, s is 0.5 and the
            // factor 0.25; the half sizes are 0.5 and 0.25, a quad of 1 by 0.5.
            const float larger = std::max(std::max(sx[lane], sy[lane]), 1e-6f);
            float s = lo >= 0.0f ? std::max(larger, lo) * 0.5f : 0.0f;
            s = hi >= 0.0f ? std::min(s, 0.5f * hi) : s;
            const float factor = age[lane] < 100.0f ? s / larger : 0.0f;
            const float hx = sx[lane] * factor;
            const float hy = (General ? sy[lane] : sx[lane]) * factor;

            Vector3f corners[4];
            if (Row == kParticleQuadStretched)
            {
                // Works relative to the camera, so the eye is the origin here and a point doubles
                // as the direction of its view ray.
                const Vector3f pCam = cameraInverse.Apply(c - setup.cameraPosition);
                const Vector3f worldVelocity = Rotate3x3(m, batch.velocity[lane]);
                const Vector3f vCam = Vector3f(Dot(Axis(rd.worldToCamera[0]), worldVelocity), Dot(Axis(rd.worldToCamera[1]), worldVelocity),
                                               Dot(Axis(rd.worldToCamera[2]), worldVelocity)) -
                                      rd.cameraVelocity * (settings.m_CameraVelocityScale * setup.scale.x);
                const float speedSquared = Dot(vCam, vCam);
                // Inverse speed, or zero for a particle at rest relative to the camera. With k at
                // zero the length-scale part of the stretch drops out and head and tail
                // practically coincide.
                const float k = speedSquared <= 1e-30f ? 0.0f : 1.0f / std::sqrt(speedSquared);
                Vector3f head = General ? pCam + vCam * (sy[lane] * 2.0f * settings.m_Pivot.y * setup.scale.y * k) : pCam;
                // Multiplied by vCam below, this gives a length of speed times the velocity scale
                // plus the length scale times the scaled size. At speed 2 with scales 0.5 and 2,
                // size 1 and unit system scale, k is 0.5, stretch is 1.5 and the tail lies 3 units
                // behind the head.
                const float stretch = settings.m_VelocityScale + settings.m_LengthScale * setup.scale.x * sy[lane] * k;
                Vector3f tail = head - vCam * stretch;
                // These are the x and y parts of tail x head, a direction at right angles to both
                // view rays, so widening the quad along it turns its broad side to the eye.
                float a = tail.y * head.z - tail.z * head.y;
                float b = tail.z * head.x - tail.x * head.z;
                const float ab = a * a + b * b;
                // Happens when head and tail coincide or lie on one view ray, where no sideways
                // direction exists. The quad then gets zero width instead of a division by zero.
                if (ab <= 1e-30f)
                    a = b = 0.0f;
                else
                {
                    const float r = hx / std::sqrt(ab);
                    a *= r;
                    b *= r;
                }
                if (General)
                {
                    // Slides head and tail sideways by twice pivot x in units of the half width; a
                    // and b already have the length hx at this point.
                    const Vector3f shift = Vector3f(a, b, 0.0f) * (2.0f * settings.m_Pivot.x * setup.scale.x);
                    head = head + shift;
                    tail = tail + shift;
                }
                // The way back to world space uses the unscaled axes, matching the inverse applied
                // earlier. Scale enters the length through the stretch factor and the width
                // through setup.right and setup.up.
                const Vector3f headWorld = setup.cameraPosition + setup.cameraRight * head.x + setup.cameraUp * head.y + setup.cameraForward * head.z;
                const Vector3f tailWorld = setup.cameraPosition + setup.cameraRight * tail.x + setup.cameraUp * tail.y + setup.cameraForward * tail.z;
                const Vector3f side = setup.right * a + setup.up * b;
                corners[0] = headWorld + side;
                corners[1] = tailWorld + side;
                corners[2] = tailWorld - side;
                corners[3] = headWorld - side;
                // For this row the two offsets are the width and length directions, not the
                // corner-minus-centre vectors that the billboard-like rows store.
                batch.offsetA[lane] = side;
                batch.offsetB[lane] = tailWorld - headWorld;
            }
            else if (Row == kParticleQuadHorizontal || Row == kParticleQuadVertical)
            {
                const auto world = [&setup](const Vector3f& v) { return setup.right * v.x + setup.up * v.y + setup.forward * v.z; };
                // The angle includes an eighth turn, so an unrotated particle has sine and cosine
                // both near 0.7071 and p points between right and up, towards a corner. q is the
                // same offset a quarter turn on, and -p and -q give the remaining two corners.
                const Vector3f pOffset = rd.billboardRight * (hx * cosTheta[lane]) + rd.billboardUp * (hy * sinTheta[lane]);
                const Vector3f qOffset = rd.billboardUp * (hy * cosTheta[lane]) - rd.billboardRight * (hx * sinTheta[lane]);
                Vector3f g = Vector3f::zero;
                if (General)
                {
                    const float cs = pivotCos[lane], sn = pivotSin[lane];
                    // The two rows place the pivot on different axes: for a particle with no
                    // rotation, the horizontal one gives (px, pz, py) and the vertical one (py,
                    // pz, px), before rotation by the particle's angle mixes the last two.
                    g = Row == kParticleQuadHorizontal ? world(Vector3f(px, pz * cs - py * sn, py * cs + pz * sn))
                                                       : world(Vector3f(py, pz * cs - px * sn, px * cs + pz * sn));
                }
                const Vector3f pw = world(pOffset), qw = world(qOffset);
                corners[0] = c + pw + g;
                corners[1] = c + qw + g;
                corners[2] = c - pw + g;
                corners[3] = c - qw + g;
                batch.offsetA[lane] = pw;
                batch.offsetB[lane] = qw;
            }
            else
            {
                Vector3f right = setup.right, up = setup.up, forward = setup.forward;
                if (Row == kParticleQuadFacing)
                {
                    // Faces each particle along its own ray from the camera, not along the shared
                    // view direction. The second arguments supply a direction for a particle at
                    // the camera's position or one straight along the camera's up axis.
                    const Vector3f f = Normalised(c - setup.cameraPosition, Vector3f(0.0f, 0.0f, 1.0f));
                    const Vector3f r = Normalised(Cross(setup.cameraUp, f), Vector3f(1.0f, 0.0f, 0.0f));
                    const Vector3f u = Cross(f, r);
                    right = r * setup.scale.x;
                    up = u * setup.scale.y;
                    forward = f * setup.scale.z;
                }
                else if (Row == kParticleQuadVelocity)
                {
                    // The quad's forward axis follows the velocity, and its right axis is a
                    // perpendicular taken in the simulation xy plane. For velocity along x under
                    // an identity transform, r is (0, 1, 0), f is (1, 0, 0) and u is (0, 0, 1).
                    // Motion purely along z has no such perpendicular, hence the x axis as
                    // default.
                    const Vector3f w = Normalised(batch.velocity[lane], Vector3f(0.0f, 0.0f, 1.0f));
                    const Vector3f r = Normalised(Rotate3x3(m, Vector3f(-w.y, w.x, 0.0f)), Vector3f(1.0f, 0.0f, 0.0f));
                    const Vector3f f = Normalised(Rotate3x3(m, w), Vector3f(0.0f, 0.0f, 1.0f));
                    const Vector3f u = Cross(f, r);
                    right = r * setup.scale.x;
                    up = u * setup.scale.y;
                    forward = f * setup.scale.z;
                }
                Vector3f rAxis, uAxis, fAxis;
                // Rotates the chosen axes after they were scaled, so a nonuniform scale belongs to
                // the unrotated axes and turns with the quad.
                RotateAxes(right, up, forward, threeAngles, thetaX[lane], thetaY[lane], sinTheta[lane], cosTheta[lane], rAxis, uAxis, fAxis);
                // The pivot shifts all four edges by the same amount, so the quad rotates about
                // the particle's position and not about its own middle. With px = 1 and hx = 2,
                // the edges lie at -1 and 3.
                const float left = px - hx, rightEdge = px + hx, top = py + hy, bottom = py - hy;
                const Vector3f depthOffset = fAxis * pz;
                corners[0] = c + rAxis * left + uAxis * top + depthOffset;
                corners[1] = c + rAxis * rightEdge + uAxis * top + depthOffset;
                corners[2] = c + rAxis * rightEdge + uAxis * bottom + depthOffset;
                corners[3] = c + rAxis * left + uAxis * bottom + depthOffset;
                // Measured from the particle's centre, so a pivot offset is included in both
                // vectors.
                batch.offsetA[lane] = corners[0] - c;
                batch.offsetB[lane] = corners[1] - c;
            }
            for (int j = 0; j < 4; ++j)
                batch.corners[j][lane] = corners[j];
            // Kept apart from the batch so that the tangent can be taken from them after the flip
            // step, which is handed both arrays.
            cornerA[lane] = corners[0];
            cornerB[lane] = corners[1];
            batch.tangent[lane] = Vector3f::zero;
            batch.tangentSign[lane] = -1.0f;
        }

        // Runs before the tangents are formed, because those are the difference between the two
        // corner arrays passed in here.
        if (flipInUse)
            ApplyRandomFlip(settings.m_Flip.x, settings.m_Flip.y, seeds, batch, cornerA, cornerB);
        // The tangent runs from the first corner to the second. In the default layout without a
        // flip this is skipped, and the tangent stays at the zero set above.
        if (flipInUse || !defaultLayout)
            for (int lane = 0; lane < 4; ++lane)
                batch.tangent[lane] = Normalised(cornerB[lane] - cornerA[lane], Vector3f::zero);
        if (sheetOn)
            ComputeSheetUVs(rd, frames, uvMask, sheet.mode == kUVModeSprites, spriteFrames.data(), spriteFrames.size(), defaultLayout, batch);
        // Returns where the next group's vertices start, so the write position advances by
        // whatever the layout in use requires. It comes last, once corners, tangents and UVs are
        // final.
        out = EmitParticleQuadVertices(out, batch, defaultLayout, table, records.Get(), stride, m, rd.normalBendWeight, arrays.colors);
    }
}

using Writer = ParticleQuadWriterFunction;
// The position in this table is the member number, so the order must not change by itself.
// Billboard, facing and velocity take four entries each (0 to 11), with General varying fastest
// and ThreeAngles next; stretched, horizontal and vertical take two each (12 to 17). Velocity with
// three angles in general form is 8 + 2 + 1 = 11.
const Writer kWriters[ParticleGeometryWriterChoice::kQuadMemberCount] = {
    &WriteQuads<kParticleQuadBillboard, false, false>, &WriteQuads<kParticleQuadBillboard, false, true>,
    &WriteQuads<kParticleQuadBillboard, true, false>,  &WriteQuads<kParticleQuadBillboard, true, true>,
    &WriteQuads<kParticleQuadFacing, false, false>,    &WriteQuads<kParticleQuadFacing, false, true>,
    &WriteQuads<kParticleQuadFacing, true, false>,     &WriteQuads<kParticleQuadFacing, true, true>,
    &WriteQuads<kParticleQuadVelocity, false, false>,  &WriteQuads<kParticleQuadVelocity, false, true>,
    &WriteQuads<kParticleQuadVelocity, true, false>,   &WriteQuads<kParticleQuadVelocity, true, true>,
    &WriteQuads<kParticleQuadStretched, false, false>, &WriteQuads<kParticleQuadStretched, false, true>,
    &WriteQuads<kParticleQuadHorizontal, false, false>, &WriteQuads<kParticleQuadHorizontal, false, true>,
    &WriteQuads<kParticleQuadVertical, false, false>,  &WriteQuads<kParticleQuadVertical, false, true>,
};
} // namespace

// Returns null for a member outside the table, so a caller has to test the result before calling
// through it.
ParticleQuadWriterFunction GetParticleQuadWriter(int member)
{
    return member >= 0 && member < ParticleGeometryWriterChoice::kQuadMemberCount ? kWriters[member] : nullptr;
}
