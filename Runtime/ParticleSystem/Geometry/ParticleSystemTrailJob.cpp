/*
 * Builds camera-facing strips for particle trails, either one per particle from its recorded
 * positions or ribbons that run through the particles themselves. Init captures the matrices and
 * width scale from the system and the view; WriteGeometry then gathers points and per-point
 * values, and WriteStrip bends them into vertices in camera space and writes them out in world
 * space. A strip of m points takes 2m + 2 vertices, and a strip that does not fit the reserved
 * count is not started. Execute runs one record of a batch and releases its storage reference
 * afterwards.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleSystemTrailJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/LineRenderer/LineBuilder.h"
#include "Runtime/ParticleSystem/Geometry/ParticleRecordSort.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Each offset goes to RandomFromSeed with the particle's own seed, so width, trail colour and
// lifetime colour draw from one seed at different offsets.
constexpr uint32_t kWidthRandomOffset = 0xFEDC345Bu;
constexpr uint32_t kColorRandomOffset = 0x6CF2AC20u;
constexpr uint32_t kLifetimeColorRandomOffset = 0x591BC05Cu;

float UpperBound(const MinMaxCurve& curve)
{
    float lower = 0.0f, upper = 0.0f;
    curve.GetRange(lower, upper);
    return upper;
}

ColorRGBA32 GradientColor(const MinMaxGradient& gradient, float t, float random)
{
    // The gradient evaluates four lanes at a time; all four get the same input and the first
    // result is used.
    const float times[4] = {t, t, t, t};
    const float randoms[4] = {random, random, random, random};
    ColorRGBA32 out[4];
    gradient.EvaluateToColor32(times, randoms, out);
    return out[0];
}

Vector3f Offset(const Vector4f& p, float h, LineVec2 d)
{
    return Vector3f(p.x + h * d.x, p.y + h * d.y, p.z);
}

// One strip of m >= 2 points with per-point particle values; returns the
// cursor after its 2m + 2 vertices.
uint8_t* WriteStrip(const ParticleSystemTrailJob& job, uint8_t* out, const Vector3f* points, uint32_t m, float buildWidth,
                    const TrailParticleValues* values, LinePointScratch& line)
{
    const TrailModule& trail = job.modules->trails;
    line.pointCount = m;
    line.loop = false;
    line.alignment = 0;
    line.Resize(m);
    const float total = PrepareLinePoints(line, job.buildMatrix, points, buildWidth);
    // At least 1, given the required two points, so the divisions by it below are defined.
    const float segments = static_cast<float>(m - 1);
    float accumulated = 0.0f;
    for (uint32_t j = 0; j < m; ++j)
    {
        accumulated += line.L[j];
        float fraction = 0.0f;
        float u = 0.0f;
        // The fraction drives the colour and width curves, while u is the texture coordinate. At a
        // length of 3 out of 12, mode 0 gives 0.25 for both and mode 1 gives u = 3. At point 2 of
        // 5, mode 2 gives 0.5 for both and the default gives u = 2.
        switch (trail.textureMode)
        {
        case 0:
            fraction = u = accumulated / total;
            break;
        case 1:
            fraction = accumulated / total;
            u = accumulated;
            break;
        case 2:
            fraction = u = static_cast<float>(j) / segments;
            break;
        default:
            fraction = static_cast<float>(j) / segments;
            u = static_cast<float>(j);
            break;
        }
        const float t = std::min(std::max(fraction, 0.0f), 1.0f);
        const TrailParticleValues& v = values[j];
        const ColorRGBA32 color = MultiplyColorBytesFast(GradientColor(*v.colorOverTrail, t, v.colorRandom), v.color);
        const float width = v.width * v.widthOverTrail->Evaluate(t, v.widthRandom);
        // Must come before the emit call, which reads P[j]. The bias grows with the point's width
        // and is zero outside shadow passes, where Init clears shadowBias.
        line.P[j].z += job.shadowBias * width;
        out = trail.generateLightingData ? ParticleSystemTrailJob::EmitPointWithLighting(j, m, out, job.outputMatrix, line, width, u, color)
                                         : ParticleSystemTrailJob::EmitPoint(j, m, out, job.outputMatrix, line, width, u, color);
    }
    return out;
}

template <bool Lit>
uint8_t* EmitVertices(uint32_t j, uint32_t m, uint8_t* out, const Matrix4x4f& matrix, const LinePointScratch& line, float width, float u,
                      ColorRGBA32 color)
{
    const float h = width * 0.5f;
    const Vector4f& p = line.P[j];
    // Point j takes the entry of the segment that follows it; the last point has none and reuses
    // entry m - 1.
    const LineVec2 d = line.N[std::min(j + 1, m - 1)];
    const auto put = [&](const Vector3f& position, float v)
    {
        if constexpr (Lit)
            out = WriteLineVertexLit(out, matrix, position, color, u, d, v);
        else
            out = WriteLineVertex(out, matrix, position, color, u, v);
    };
    const LineVec2 minusD = {-d.x, -d.y};
    // The first and last points write three vertices and the inner ones two, so 4 points give 3 +
    // 2 + 2 + 3 = 10. The doubled end vertices make zero-area triangles between neighbouring
    // strips of one triangle strip, and the even total keeps the winding of the next strip
    // unchanged.
    if (j == 0)
    {
        put(Offset(p, h, d), 1.0f);
        put(Offset(p, h, d), 1.0f);
        put(Offset(p, h, minusD), 0.0f);
    }
    else if (j + 1 == m)
    {
        put(Offset(p, h, d), 1.0f);
        put(Offset(p, h, minusD), 0.0f);
        put(Offset(p, h, minusD), 0.0f);
    }
    else
    {
        // Inner points use M, indexed from the second point. Its sign is taken opposite to N: v =
        // 1 lies at -c here but at +d at the ends.
        const LineVec2 c = line.M[j - 1];
        put(Offset(p, h, LineVec2{-c.x, -c.y}), 1.0f);
        put(Offset(p, h, c), 0.0f);
    }
    return out;
}
} // namespace

void ParticleSystemTrailJob::Init(ParticleSystem& system, const ParticleSystemRenderData& renderData, bool mesh, bool shadowPass)
{
    memLabel = system.GetMemoryLabel();
    particles = &system.GetParticles();
    modules = &system.GetModules();
    const TrailModule& trail = modules->trails;
    const ParticleSystemState& state = system.GetState();
    // True only when recorded trail points are in world space while particle positions are not.
    // The build matrix then leaves out simulationToWorld, and WriteGeometry converts the head
    // point itself.
    worldSpacePoints = trail.worldSpace && trail.mode == kParticleTrailPerParticle &&
                       system.GetReadOnlyState().moveWithTransform != kParticleSpaceWorld;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            worldToCamera.Get(row, column) = renderData.worldToCamera[row][column];
        worldToCamera.Get(row, 3) = renderData.worldToCameraTranslation[row];
    }
    buildMatrix = worldSpacePoints ? worldToCamera : worldToCamera * renderData.simulationToWorld;
    outputMatrix = Matrix4x4f::identity;
    // These four columns form the camera-to-world matrix, which undoes the worldToCamera part of
    // buildMatrix when vertices are written. Its translation is the camera position, which the
    // ribbon filler relies on.
    const float* axes[4] = {renderData.cameraRight, renderData.cameraUp, renderData.cameraForward, renderData.cameraPosition};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            outputMatrix.Get(row, column) = axes[column][row];
    emitterMatrix = state.localToWorld;
    emitterScale = state.emitterScale;
    meshMode = mesh;
    shadowBias = shadowPass ? trail.shadowBias : 0.0f;
    widthScale = 1.0f;
    if (trail.sizeAffectsWidth)
    {
        const InitialModule& initial = modules->initial;
        // An upper bound over the start sizes, used for the single build width of ribbons. With 3D
        // sizes of 2, 8 and 0.5, quads take sqrt(2 * 8) = 4 and meshes cbrt(2 * 8 * 0.5) = 2.
        widthScale = UpperBound(initial.startSize);
        if (particles->uses3DSize)
        {
            const float y = UpperBound(initial.startSizeY), z = UpperBound(initial.startSizeZ);
            widthScale = mesh ? std::cbrt(widthScale * y * z) : std::sqrt(widthScale * y);
        }
    }
}

void ParticleSystemTrailJob::EvaluateParticle(TrailParticleValues& values, size_t index, float emitterSizeFactor) const
{
    const TrailModule& trail = modules->trails;
    ScriptParticleRecord record;
    particles->CopyToScriptParticles(&record, 1, index);
    float a = 1.0f;
    if (trail.sizeAffectsWidth)
    {
        // The particle's current size, with noise applied when in use, combined across axes in the
        // same way as widthScale in Init.
        const ParticleChannel3& sizes = particles->usesNoiseSize ? particles->noiseSize : particles->size;
        const float x = sizes.x[index];
        a = x;
        if (particles->uses3DSize)
            a = meshMode ? std::cbrt(x * sizes.y[index] * sizes.z[index]) : std::sqrt(x * sizes.y[index]);
    }
    // Pointers into the module block, so these values must not outlive the job's hold on it.
    values.widthOverTrail = &trail.widthOverTrail;
    values.colorOverTrail = &trail.colorOverTrail;
    values.width = a * emitterSizeFactor;
    values.widthRandom = RandomFromSeed(record.randomSeed, kWidthRandomOffset);
    values.colorRandom = RandomFromSeed(record.randomSeed, kColorRandomOffset);
    ColorRGBA32 base(255, 255, 255, 255);
    if (trail.inheritParticleColor)
    {
        // The two colour modules work on the same value in turn, colour first and colour by speed
        // second. Without inheritance the base stays white and leaves the lifetime gradient
        // unchanged.
        base = record.color;
        if (modules->color.enabled)
            modules->color.ApplyToParticle(record.startLifetime, record.remainingLifetime, record.randomSeed, base);
        if (modules->colorBySpeed.enabled)
            modules->colorBySpeed.ApplyToParticle(record.velocity + record.animatedVelocity, record.randomSeed, base);
    }
    // Runs from 0 at birth to 1 at death: 2 seconds left of 5 gives 0.6. A zero start lifetime
    // gives 0 instead of a division by zero.
    const float age = record.startLifetime != 0.0f ? (record.startLifetime - record.remainingLifetime) / record.startLifetime : 0.0f;
    values.color = MultiplyColorBytesFast(GradientColor(trail.colorOverLifetime, age, RandomFromSeed(record.randomSeed, kLifetimeColorRandomOffset)), base);
}

uint8_t* ParticleSystemTrailJob::EmitPoint(uint32_t j, uint32_t m, uint8_t* out, const Matrix4x4f& matrix, const LinePointScratch& line,
                                           float width, float u, ColorRGBA32 color)
{
    return EmitVertices<false>(j, m, out, matrix, line, width, u, color);
}

uint8_t* ParticleSystemTrailJob::EmitPointWithLighting(uint32_t j, uint32_t m, uint8_t* out, const Matrix4x4f& matrix,
                                                       const LinePointScratch& line, float width, float u, ColorRGBA32 color)
{
    return EmitVertices<true>(j, m, out, matrix, line, width, u, color);
}

uint32_t ParticleSystemTrailJob::WriteGeometry(uint8_t* output, uint32_t reservedVertices) const
{
    const TrailModule& trail = modules->trails;
    // Only sizes the tail cleared at the end, so it has to match the bytes that the lit and unlit
    // vertex writers advance by.
    const uint32_t stride = trail.generateLightingData ? 52 : 24;
    const size_t count = particles->GetParticleCount();
    // A scale of (2, 4, 1) gives 2. The absolute value keeps a mirrored emitter from producing a
    // negative width.
    const float emitterSize = std::cbrt(std::fabs(emitterScale.x * emitterScale.y * emitterScale.z));
    uint8_t* out = output;
    uint32_t written = 0;
    LinePointScratch line;
    dynamic_array<Vector3f> points(kMemTempAlloc);
    dynamic_array<TrailParticleValues> values(kMemTempAlloc);

    if (trail.mode == kParticleTrailPerParticle)
    {
        if (!particles->usesTrailHistory)
            return 0;
        const ParticleTrailHistory& history = particles->trailHistory;
        const uint64_t slots = std::min<uint64_t>(count, history.count.size());
        const ParticleChannel3& sizes = particles->usesNoiseSize ? particles->noiseSize : particles->size;
        const float now = trail.GetTrailTime();
        for (uint64_t i = 0; i < slots; ++i)
        {
            const uint32_t k = static_cast<uint32_t>(history.count[i]);
            if (k == 0)
                continue;
            // The particle itself plus its k recorded points: 3 entries make 4 points and 10
            // vertices. If those do not fit, this trail and all later ones are left out.
            const uint32_t m = k + 1;
            if (written + 2 * m + 2 > reservedVertices)
                break;
            points.resize_uninitialized(m);
            // Newest first: the particle, then its points from newest to oldest.
            for (uint32_t j = 1; j <= k; ++j)
            {
                // Each particle owns maxEntries consecutive slots used as a ring. With 4 slots,
                // start 3 and k = 3, points 1 to 3 come from slots 1, 0 and 3, the last being the
                // oldest.
                const ParticleTrailEntry& entry = history.entries[(history.start[i] + (k - j)) % history.maxEntries + i * history.maxEntries];
                points[j] = entry.position;
            }
            Vector3f head(particles->position.x[i], particles->position.y[i], particles->position.z[i]);
            if (worldSpacePoints)
            {
                head = emitterMatrix.MultiplyPoint3(head);
                // Past its lifetime the particle's head sits on its newest recorded point, so the
                // emitter's movement no longer carries it along.
                if (particles->agePercent[i] > 100.0f)
                    head = points[1];
            }
            points[0] = head;
            if (k >= 2)
            {
                // The oldest point slides toward its neighbour as it expires.
                const float lifetime = trail.PointLifetime(*particles, i, sizes);
                // With now 10, lifetime 2 and the two oldest times 7.5 and 8.5, the cut-off is 8
                // and f is 0.5, so the tail stands halfway between them. Equal times give f = 0.
                const float t0 = history.entries[history.start[i] % history.maxEntries + i * history.maxEntries].time;
                const float t1 = history.entries[(history.start[i] + 1) % history.maxEntries + i * history.maxEntries].time;
                const float gap = t1 - t0;
                const float f = gap != 0.0f ? std::min(std::max((now - lifetime - t0) / gap, 0.0f), 1.0f) : 0.0f;
                points[k] = points[k] + (points[k - 1] - points[k]) * f;
            }
            TrailParticleValues particle;
            EvaluateParticle(particle, i, emitterSize);
            // Emptied first so that all m entries are filled from this particle, as one trail has
            // a single owner.
            values.clear();
            values.resize_initialized(m, particle);
            out = WriteStrip(*this, out, points.data(), m, particle.width, values.data(), line);
            written += 2 * m + 2;
        }
        return written;
    }

    // Ribbons through the particles, oldest first within each group.
    dynamic_array<ParticleSortRecord> keys(kMemTempAlloc);
    keys.resize_uninitialized(count);
    const bool split = trail.splitSubEmitterRibbons && particles->usesRibbonGroup;
    for (size_t i = 0; i < count; ++i)
    {
        // Percent divided by inverse lifetime is time lived times 100: 50 percent of 2 seconds
        // gives 100. The bits of non-negative floats compare as integers in the same order as the
        // floats, so one 64-bit key sorts by group and then by age.
        const float age = particles->agePercent[i] / particles->invStartLifetime[i];
        uint32_t ageBits;
        std::memcpy(&ageBits, &age, 4);
        const uint64_t group = split ? particles->ribbonGroup[i] : 0u;
        keys[i] = ParticleSortRecord{static_cast<uint32_t>(i), (group << 32) | ageBits};
    }
    SortParticleRecords(keys.begin(), keys.end(), count);
    // At least 1, because the loop below steps by this value and would never end on 0. With 7
    // particles and 3 ribbons, the ribbons take sorted entries 0, 3, 6, then 1, 4, then 2, 5.
    const size_t ribbons = static_cast<size_t>(std::max(trail.ribbonCount, 1));
    const float ribbonWidth = emitterSize * widthScale * trail.widthOverTrail.scalar;
    // Covers the longest ribbon, at most count / ribbons + 1 particles, plus the point for the
    // transform.
    points.reserve(count / ribbons + 2);
    values.reserve(count / ribbons + 2);
    for (size_t r = 0; r < ribbons; ++r)
    {
        size_t position = r;
        while (position < count)
        {
            points.clear();
            values.clear();
            size_t next = position;
            while (next < count)
            {
                // A change of group ends the strip, and the outer loop starts the next one at this
                // entry. The first entry is exempt: it may have no predecessor, and after a break
                // it would otherwise stop at once with no points.
                if (split && next != position && (keys[next].key >> 32) != (keys[next - ribbons].key >> 32))
                    break;
                const uint32_t i = keys[next].index;
                points.push_back(Vector3f(particles->position.x[i], particles->position.y[i], particles->position.z[i]));
                TrailParticleValues particle;
                EvaluateParticle(particle, i, emitterSize);
                values.push_back(particle);
                next += ribbons;
            }
            if (trail.attachRibbonsToTransform)
            {
                // At least one particle has been added by now, so back() exists, and the reserve
                // above keeps this push from moving the array it reads from.
                points.push_back(Vector3f::zero);
                values.push_back(values.back());
            }
            const uint32_t m = static_cast<uint32_t>(points.size());
            const uint32_t vertices = 2 * m + 2;
            if (written + vertices > reservedVertices)
                return written;
            // WriteStrip needs two points, so a lone one still uses its 4 vertices but puts them
            // all in one place, with no area. The camera position is already in world space, hence
            // the identity matrix.
            if (m <= 1)
            {
                // Filler at the camera position.
                const Vector3f camera = outputMatrix.MultiplyPoint3(Vector3f::zero);
                for (uint32_t v = 0; v < vertices; ++v)
                {
                    if (trail.generateLightingData)
                        out = WriteLineVertexLit(out, Matrix4x4f::identity, camera, ColorRGBA32(255, 255, 255, 255), 0.0f, LineVec2{0.0f, 0.0f}, 0.0f);
                    else
                        out = WriteLineVertex(out, Matrix4x4f::identity, camera, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
                }
            }
            else
                out = WriteStrip(*this, out, points.data(), m, ribbonWidth, values.data(), line);
            written += vertices;
            position = next;
        }
    }
    // The number of strips depends on the groups: 6 particles in one strip need 14 vertices, in
    // two groups of 3 they need 16. Zeroing the unused rest makes those vertices coincide, and the
    // doubled last vertex of the final strip keeps the joining triangles flat.
    if (split && written < reservedVertices)
        std::memset(out, 0, static_cast<size_t>(reservedVertices - written) * stride);
    return written;
}

void ParticleSystemTrailJob::Release()
{
    // Null storage means nothing is held, so a second call does nothing.
    if (particles == nullptr)
        return;
    ParticleSystem::ReleaseParticleData(particles, modules);
    particles = nullptr;
    modules = nullptr;
}

void ParticleSystemTrailJob::Execute(ParticleTrailJobBatch& batch, uint32_t index)
{
    GeometryJobDescriptor& descriptor = batch.descriptors[index];
    ParticleSystemTrailJob& record = batch.records[index];
    // The clamp stops a negative count from becoming a huge unsigned one; with 0 no strip fits.
    // Release follows in either case, so an unplaced job still drops its reference.
    if (descriptor.vertexData != nullptr && record.particles != nullptr)
        record.WriteGeometry(static_cast<uint8_t*>(descriptor.vertexData), static_cast<uint32_t>(std::max(descriptor.vertexCount, 0)));
    record.Release();
}

namespace
{
constexpr size_t kTrailBatchHeaderBytes = (sizeof(ParticleTrailJobBatch) + 15) & ~size_t(15);
} // namespace

ParticleTrailJobBatch* TrailJobBatchFromDescriptors(GeometryJobDescriptor* descriptors)
{
    // Correct only for the first descriptor's address, since the step back is the fixed header
    // size that AllocateTrailJobBatch uses.
    return reinterpret_cast<ParticleTrailJobBatch*>(reinterpret_cast<uint8_t*>(descriptors) - kTrailBatchHeaderBytes);
}

ParticleTrailJobBatch* AllocateTrailJobBatch(uint32_t count)
{
    const size_t headerBytes = kTrailBatchHeaderBytes;
    // Rounded up so that the records after the descriptors also start on a 16-byte boundary.
    const size_t descriptorBytes = (sizeof(GeometryJobDescriptor) * count + 15) & ~size_t(15);
    uint8_t* block = static_cast<uint8_t*>(
        VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, headerBytes + descriptorBytes + sizeof(ParticleSystemTrailJob) * count, 16));
    ParticleTrailJobBatch* batch = new (block) ParticleTrailJobBatch{};
    batch->count = count;
    batch->descriptors = reinterpret_cast<GeometryJobDescriptor*>(block + headerBytes);
    batch->records = reinterpret_cast<ParticleSystemTrailJob*>(block + headerBytes + descriptorBytes);
    for (uint32_t i = 0; i < count; ++i)
    {
        new (&batch->descriptors[i]) GeometryJobDescriptor{};
        new (&batch->records[i]) ParticleSystemTrailJob{};
    }
    return batch;
}

void FreeTrailJobBatch(ParticleTrailJobBatch* batch)
{
    if (batch == nullptr)
        return;
    // The records were built by placement new and need explicit destructor calls; the single free
    // then returns header, descriptors and records together.
    for (uint32_t i = 0; i < batch->count; ++i)
        batch->records[i].~ParticleSystemTrailJob();
    VELTO_FREE(kMemTempJobAlloc, batch);
}
