// What a particle renderer puts into its system's geometry job for one
// camera: the settings copy and the job header on the main thread, the
// camera values, sort order, colours and sheet frames inside the job, and
// the cull callback of renderer type 7 that prepares a camera's batch.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryPreparation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleJob.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSortKeys.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The camera whose visible renderers the type-7 callback is preparing; the
// preparation's fill reads it (main thread, inside the callback only).
const CullingCameraInfo* s_PreparingCamera = nullptr;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

// Packs a vector for the job header. The fourth component is 0 for a direction and 1 for a
// position, so a translation in a later 4-wide product reaches positions only.
void StoreAxis(float out[4], const Vector3f& v, float w = 0.0f)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = w;
}

// Multiplies by the 3 x 3 part and leaves the fourth column out, so the result is turned but never
// moved. That suits velocities and axes; a position would lose its translation here.
Vector3f ApplyRows(const float rows[3][4], const Vector3f& v)
{
    return Vector3f(rows[0][0] * v.x + rows[0][1] * v.y + rows[0][2] * v.z, rows[1][0] * v.x + rows[1][1] * v.y + rows[1][2] * v.z,
                    rows[2][0] * v.x + rows[2][1] * v.y + rows[2][2] * v.z);
}

// The callback that fills one system's job while ScheduleGeometryJobs is running. It gets only the
// game object, so the camera has to come from s_PreparingCamera. If either component is missing,
// the job's settings and header stay untouched.
void FillJobFromPreparingCamera(GameObject& gameObject, ParticleSystemGeometryJob& job, bool shadowCaster)
{
    ParticleSystemRenderer* renderer = gameObject.QueryComponent<ParticleSystemRenderer>();
    ParticleSystem* system = gameObject.QueryComponent<ParticleSystem>();
    if (renderer == nullptr || system == nullptr)
        return;
    // Outside the cull callback there is no current camera, and a default-constructed one stands
    // in. It is static so that the reference below has something lasting to bind to.
    static const CullingCameraInfo kNoCamera;
    const CullingCameraInfo& camera = s_PreparingCamera != nullptr ? *s_PreparingCamera : kNoCamera;
    renderer->PrepareGeometryJobSettings(*system, camera, job.renderData, job.settings, shadowCaster);
}
} // namespace

// Takes a snapshot, so the job does not read the renderer's own setting fields. The stream list,
// stride and UV count come from the derived layout rather than from the configured list. Nothing
// here rebuilds a stale layout (hash 0), so UpdateVertexStreamLayout has to run beforehand.
void ParticleSystemRenderer::CopyParticleRenderSettings(ParticleRendererSettings& out) const
{
    out.m_RenderMode = m_RenderMode;
    out.m_SortMode = m_SortMode;
    out.m_MinParticleSize = m_MinParticleSize;
    out.m_MaxParticleSize = m_MaxParticleSize;
    out.m_CameraVelocityScale = m_CameraVelocityScale;
    out.m_VelocityScale = m_VelocityScale;
    out.m_LengthScale = m_LengthScale;
    out.m_SortingFudge = m_SortingFudge;
    out.m_NormalDirection = m_NormalDirection;
    out.m_ShadowBias = m_ShadowBias;
    out.m_RenderAlignment = m_RenderAlignment;
    out.m_Pivot = m_Pivot;
    out.m_Flip = m_Flip;
    out.m_UseCustomVertexStreams = m_UseCustomVertexStreams ? 1 : 0;
    out.m_EnableGPUInstancing = m_EnableGPUInstancing ? 1 : 0;
    out.m_ApplyActiveColorSpace = m_ApplyActiveColorSpace ? 1 : 0;
    out.m_AllowRoll = m_AllowRoll ? 1 : 0;
    // The size is that of the destination, so the layout's active list must hold at least as many
    // bytes.
    std::memcpy(out.m_VertexStreams, m_Layout.activeStreams, sizeof(out.m_VertexStreams));
    out.customStreamStride = m_Layout.extraStreamBytes;
    out.vertexStride = m_Layout.stride;
    out.uvCount = m_Layout.uvCount;
    out.meshBoundsMin = m_MeshBoundsMin;
    out.meshBoundsMax = m_MeshBoundsMax;
}

void ParticleSystemRenderer::PrepareGeometryJobSettings(ParticleSystem& system, const CullingCameraInfo& camera,
                                                        ParticleSystemRenderData& header, ParticleRendererSettings& settings,
                                                        bool facingAsView)
{
    // Only mesh particles ask for the rotation axes here, and they do so before the settings and
    // header are filled for the job.
    if (m_RenderMode == kParticleRenderMesh)
        system.EnsureAxisOfRotation();
    CopyParticleRenderSettings(settings);
    const ParticleSystemModules& modules = system.GetModules();
    const bool alignToDirection = modules.shape.enabled && modules.shape.alignToDirection;
    // Overrides the copy alone. The renderer's own alignment setting survives and applies again
    // once the shape stops aligning particles to their direction.
    if (alignToDirection)
        settings.m_RenderAlignment = kParticleAlignLocal;

    const ParticleSystemState& state = system.GetState();
    const ParticleSystemReadOnlyState& readOnly = system.GetReadOnlyState();
    const Matrix4x4f& view = camera.viewMatrix;
    // World-space particles already hold world positions, so their matrix is the identity. Every
    // other simulation space goes through the system's local-to-world matrix.
    const Matrix4x4f simulation = readOnly.moveWithTransform == kParticleSpaceWorld ? Matrix4x4f::identity : state.localToWorld;

    // The view rows and their inverse: the camera's axes and position.
    float rotation[3][3];
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            rotation[r][c] = view.Get(r, c);
            header.worldToCamera[r][c] = view.Get(r, c);
        }
        header.worldToCamera[r][3] = 0.0f;
        header.worldToCameraTranslation[r] = view.Get(r, 3);
    }
    header.worldToCameraTranslation[3] = 1.0f;
    float inverse[3][3];
    // A general inverse is used instead of a transpose, so the axes and position also come out
    // right for a view matrix whose 3 x 3 part is not a pure rotation.
    InvertParticleJobMatrix3x3(rotation, inverse);
    const Vector3f t(view.Get(0, 3), view.Get(1, 3), view.Get(2, 3));
    Vector3f position;
    // Solves R * p + t = 0 for the point the view maps to its origin, giving p = -(inverse R) * t.
    // With an identity rotation and t = (0, 0, -10) the camera stands at (0, 0, 10).
    for (int r = 0; r < 3; ++r)
        position[r] = -(inverse[r][0] * t.x + inverse[r][1] * t.y + inverse[r][2] * t.z);
    // The columns of the inverse are the view's axes in world space, whereas the rows of
    // worldToCamera take world vectors into the view.
    StoreAxis(header.cameraRight, Vector3f(inverse[0][0], inverse[1][0], inverse[2][0]));
    StoreAxis(header.cameraUp, Vector3f(inverse[0][1], inverse[1][1], inverse[2][1]));
    StoreAxis(header.cameraForward, Vector3f(inverse[0][2], inverse[1][2], inverse[2][2]));
    StoreAxis(header.cameraPosition, position, 1.0f);
    header.simulationToWorld = simulation;
    header.cameraRotation[0] = camera.rotation.x;
    header.cameraRotation[1] = camera.rotation.y;
    header.cameraRotation[2] = camera.rotation.z;
    header.cameraRotation[3] = camera.rotation.w;
    header.systemRotation[0] = state.emitterRotation.x;
    header.systemRotation[1] = state.emitterRotation.y;
    header.systemRotation[2] = state.emitterRotation.z;
    header.systemRotation[3] = state.emitterRotation.w;
    // The depth row of the view after the simulation matrix, as affine 3 x 4s.
    for (int c = 0; c < 4; ++c)
    {
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
            sum += view.Get(2, k) * simulation.Get(k, c);
        // Both matrices count as affine with a last row of 0, 0, 0, 1, so the view's own
        // translation enters the last column only. With a view row (0, 0, 1, -10) and a simulation
        // matrix that moves by 3 along z, the last entry is 3 - 10 = -7. The view depth of a
        // simulation-space point is then one dot product plus that entry.
        header.depthPlane[c] = c == 3 ? sum + view.Get(2, 3) : sum;
    }
    // Still in world space here; PrepareParticleCameraData turns it into camera space inside the
    // job. The billboard axes and the bend weight below are likewise cleared now and computed
    // there.
    header.cameraVelocity = camera.velocity;
    header.scale = state.emitterScale;
    header.billboardRight = Vector3f::zero;
    header.billboardUp = Vector3f::zero;
    header.normalBendWeight = 0.0f;

    uint32_t flags = 0;
    // Both the renderer's setting and a linear project are needed. The job reads this flag when it
    // computes the colours, so it never queries the active colour space itself.
    if (m_ApplyActiveColorSpace && GetActiveColorSpace() == kLinearColorSpace)
        flags |= kParticleRenderLinearColors;
    header.cameraDistance = camera.nearClip;
    if (camera.orthographic != 0)
        flags |= kParticleRenderOrthographic;
    if (alignToDirection)
        flags |= kParticleRenderNegateRotation;

    // Size limits in camera terms: a fraction of the view's width at the
    // particle's depth (perspective) or of the view's width (orthographic).
    const float divisor = std::max(state.emitterScale.x, 1e-5f);
    // The limits are divided by the emitter's x scale, with a floor of 1e-5 that keeps a zero or
    // negative scale from dividing by zero or flipping the limits' signs.
    const float lo = m_MinParticleSize / divisor;
    const float hi = m_MaxParticleSize / divisor;
    const float a = camera.farPlaneWidth;
    // All four start at zero because only one pair is filled: the offsets for an orthographic
    // camera, whose width does not change with depth, or the slopes for a perspective one.
    header.minSizeSlope = header.maxSizeSlope = header.minSizeOffset = header.maxSizeOffset = 0.0f;
    float* lower = &header.minSizeSlope;
    float* upper = &header.maxSizeSlope;
    if (camera.orthographic != 0)
    {
        lower = &header.minSizeOffset;
        upper = &header.maxSizeOffset;
        *lower = lo * a;
        *upper = hi * a;
    }
    else
    {
        // Far plane width over far distance is the view's width per unit of depth; the minus sign
        // makes the limit positive at negative view depths. With width 20, far distance 10, a
        // maximum of 0.5 and scale 1, the slope is 0.5 * -20 / 10 = -1. At view depth -4 the view
        // is 8 wide and the limit is 4, half of it.
        const float b = camera.farClip;
        *lower = lo * -a / b;
        *upper = hi * -a / b;
    }
    // A far distance of 0, for instance, gives 0 / 0 or a division by zero. The lower limit then
    // falls back to zero, so that no NaN or infinity reaches the writers.
    if (!IsFinite(*lower))
        *lower = 0.0f;
    if (!IsFinite(*upper))
        *upper = -1.0f;

    if (facingAsView)
        flags |= kParticleRenderShadowCaster;

    UVModule& sheet = system.GetModules().uv;
    // Cleared before the sheet is asked, so a texture from an earlier preparation does not linger
    // after the sheet module is switched off.
    m_MainTexture = ParticleSpriteTextureSlot{};
    if (sheet.enabled)
        sheet.UpdateSpriteRenderData(m_MainTexture);
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    system.GetTextureSheetTiles(tilesX, tilesY);
    const bool sprites = sheet.enabled && sheet.mode == kUVModeSprites;
    flags |= static_cast<uint32_t>(tilesX) & kParticleRenderTilesXMask;
    // The row count is cut to nine bits (0 to 511), so it cannot spill into the flag bits above
    // its field. The column count is masked in the same way.
    flags |= (static_cast<uint32_t>(tilesY) & 0x1FFu) << kParticleRenderTilesYShift;
    // In sprite mode each listed sprite is a frame; otherwise each tile is, so a 4 x 2 grid has 8
    // frames.
    header.sheetFrameCount = sprites ? static_cast<uint32_t>(sheet.GetSpriteFrames().size()) : static_cast<uint32_t>(tilesX * tilesY);
    const uint32_t uvMask = static_cast<uint32_t>(sheet.uvChannelMask) & 0x3Fu;
    flags |= uvMask << kParticleRenderUVChannelShift;
    // A 1 x 1 grid shows the whole texture and needs no sheet work. Sprite mode counts even then,
    // since its frames come from the sprite list and not from the grid.
    if (uvMask != 0 && sheet.enabled && (tilesX > 1 || tilesY > 1 || sprites))
        flags |= kParticleRenderSheetOn;
    if (m_Flip.x != 0.0f || m_Flip.y != 0.0f || m_Flip.z != 0.0f)
        flags |= kParticleRenderFlipInUse;
    if (readOnly.moveWithTransform == kParticleSpaceLocal && readOnly.scalingMode == 0)
        flags |= kParticleRenderLocalFromMatrix;
    header.flags = flags;
}

// Gathers vertex and index counts per mesh, then lets FitMeshParticles decide the totals. The
// result goes into the block, which AcquireMeshSlots reads next, so the order of the two calls
// matters.
bool ParticleSystemRenderer::PrepareMeshDraw(ParticleMeshBlock& meshBlock, const ParticleSystemParticles& particles,
                                             bool device32BitIndices) const
{
    MeshParticleSourceCounts counts[kMaxMeshes] = {};
    int meshes = 0;
    for (; meshes < kMaxMeshes; ++meshes)
    {
        const Mesh* mesh = m_CachedMeshes[meshes];
        // Stops at the first unusable entry rather than skipping it, so mesh k of the block is
        // always cached entry k. If entry 1 has no vertices, only entry 0 is drawn, even when
        // entry 2 is usable.
        if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetSubMeshCount() == 0 ||
            !HasMeshParticleVertexData(mesh->GetVertexData()))
            break;
        MeshParticleSourceCounts& source = counts[meshes];
        source.vertexCount = mesh->GetVertexCount();
        if (!m_StripIndices[meshes].empty())
        {
            source.indexCount = WholeTriangleIndexCount(static_cast<uint32_t>(m_StripIndices[meshes].size()));
            // The copied triangle list of a strip mesh holds 32-bit values, whatever format the
            // mesh itself uses.
            source.indices32 = true;
        }
        else
        {
            const MeshParticleSubMeshIndices indices = GetMeshParticleTriangleIndices(mesh->GetSharedMeshData());
            source.indexCount = indices.count;
            source.indices32 = indices.indices32;
        }
    }
    meshBlock.meshCount = meshes;
    meshBlock.totalVertexCount = 0;
    meshBlock.totalIndexCount = 0;
    meshBlock.indexFormat = 0;
    // Having no mesh is not a failure: the totals stay zero. Instanced drawing also leaves them
    // zero, because no expanded vertices or indices are written for it.
    if (meshes == 0 || meshBlock.instanced != 0)
        return true;
    const MeshParticleFit fit = FitMeshParticles(counts, meshes, particles, device32BitIndices);
    meshBlock.totalVertexCount = fit.totalVertexCount;
    meshBlock.totalIndexCount = fit.totalIndexCount;
    meshBlock.indexFormat = fit.indexFormat;
    return fit.drawable;
}

void ParticleSystemRenderer::AcquireMeshSlots(ParticleMeshBlock& meshBlock) const
{
    // The count is clamped to the size of the slot array before it is used as a bound.
    const int meshes = std::clamp(meshBlock.meshCount, 0, static_cast<int>(kMaxMeshes));
    for (int k = 0; k < meshes; ++k)
    {
        Mesh* mesh = m_CachedMeshes[k];
        ParticleMeshSlot& slot = meshBlock.meshes[k];
        if (mesh == nullptr)
        {
            // An entry that no longer holds a mesh gets an empty slot, which overwrites whatever
            // the slot held before.
            slot = ParticleMeshSlot();
            continue;
        }
        const dynamic_array<uint32_t>& strip = m_StripIndices[k];
        AcquireParticleMeshSlot(slot, *mesh, strip.empty() ? nullptr : strip.data(), static_cast<uint32_t>(strip.size()));
    }
}

// Changes the header in place, and the velocity goes from world to camera space, so this must run
// exactly once per filled header; a second run would rotate the velocity again. A null output
// array means that result is not wanted, and its step is skipped.
void PrepareParticleCameraData(const ParticleSystemModules& modules, ParticleRenderArrays& arrays, const ParticleSystemParticles& particles,
                               ParticleSystemRenderData& header, const ParticleRendererSettings& settings)
{
    header.cameraVelocity = ApplyRows(header.worldToCamera, header.cameraVelocity);
    if (settings.m_SortMode != kParticleSortNone && arrays.sortPairs != nullptr)
        ComputeParticleSortKeys(header, particles, settings.m_SortMode, arrays.sortPairs);
    if (arrays.colors != nullptr)
        ParticleSystem::ComputeRenderColors(modules, particles, arrays.colors, (header.flags & kParticleRenderLinearColors) != 0);
    if (arrays.frames != nullptr)
        modules.uv.Update(particles, arrays.frames);

    // The default axes span the world's horizontal XZ plane. Vertical billboards replace both
    // below.
    Vector3f right(-1.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 0.0f, 1.0f);
    if (settings.m_RenderMode == kParticleRenderVertical)
    {
        up = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f third(header.worldToCamera[0][2], header.worldToCamera[1][2], header.worldToCamera[2][2]);
        const Vector3f across = Cross(up, third);
        const float q = Dot(across, across);
        // Normalises the cross product. When the two vectors are nearly parallel its length
        // vanishes, and a zero axis is used instead of dividing by almost nothing.
        right = q > 1e-30f ? across * (1.0f / std::sqrt(q)) : Vector3f::zero;
    }
    header.billboardRight = ApplyRows(header.worldToCamera, right);
    header.billboardUp = ApplyRows(header.worldToCamera, up);
    header.normalBendWeight = ComputeParticleNormalBend(settings.m_RenderMode, settings.m_NormalDirection);
}

void ParticleSystemRenderer::ScheduleGeometryJobs(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera)
{
    if (renderers == nullptr || count <= 0)
        return;
    dynamic_array<GameObject*> gameObjects(kMemTempAlloc);
    gameObjects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = renderers[i] != nullptr ? renderers[i]->GetRendererGameObject() : nullptr;
        if (gameObject != nullptr)
            gameObjects.push_back(gameObject);
    }
    if (gameObjects.empty())
        return;
    // The outer camera is kept and put back, so a nested call does not leave the enclosing one
    // without its camera. The pointer must be set across the whole preparation, because
    // FillJobFromPreparingCamera reads it from there.
    const CullingCameraInfo* outer = s_PreparingCamera;
    s_PreparingCamera = &camera;
    PrepareParticleSystemGeometry(gameObjects.data(), static_cast<int>(gameObjects.size()),
                                  camera.source == kCullingCameraInfoFromShadowCullData);
    s_PreparingCamera = outer;
}

// Runs inside the job with output sized beforehand from the block's totals. Paths that write fewer
// indices than reserved zero the rest, since the reserved range may still be drawn.
void WriteGeometryJobMeshParticles(const ParticleSystemGeometryJob& job, const ParticleGeometryWriterChoice& choice, uint8_t* vertexOutput,
                                   uint8_t* indexOutput, const ParticleRenderArrays& arrays)
{
    if (job.particles == nullptr)
        return;
    const ParticleMeshBlock& block = job.meshBlock;
    const uint32_t indexSize = block.indexFormat == 1 ? 4 : 2;
    // Zeroed indices name vertex 0 three times per triangle, which covers no pixels. With 72
    // reserved 16-bit indices of which 36 are written, the 72 bytes from byte 72 on are cleared.
    const auto clearIndices = [&](uint64_t firstIndex)
    {
        if (indexOutput != nullptr && firstIndex < block.totalIndexCount)
            std::memset(indexOutput + firstIndex * indexSize, 0, (block.totalIndexCount - firstIndex) * indexSize);
    };

    MeshParticleSource sources[4];
    const int meshCount = std::clamp(block.meshCount, 0, 4);
    for (int k = 0; k < meshCount; ++k)
    {
        // One mesh that cannot be read cancels the draw for all of them, because the particles
        // have already been shared out among the full mesh count.
        if (!BuildMeshParticleSource(block.meshes[k], sources[k]))
        {
            clearIndices(0);
            return;
        }
    }
    if (meshCount == 0 || vertexOutput == nullptr)
    {
        clearIndices(0);
        return;
    }

    MeshParticleSheet sheet;
    MeshParticleGeometryJob writerJob;
    BuildMeshParticleGeometryJob(job, choice, sources, meshCount, job.modules != nullptr ? &job.modules->uv : nullptr, sheet, writerJob);
    ParticleGeometryScratch scratch;
    scratch.colors = reinterpret_cast<const uint32_t*>(arrays.colors);
    scratch.sheetPositions = arrays.frames;
    scratch.order = arrays.sortPairs;

    // Instanced particles take one record each and no indices. If only 60 of 100 records are
    // written, all 100 are zeroed, including the 60.
    if (writerJob.instanced)
    {
        // The writer refuses records that do not fit the buffer's stride
        // (they would run into the next): the records are then zeroed.
        const size_t count = job.particles->GetParticleCount();
        if (WriteMeshParticleGeometry(writerJob, *job.particles, scratch, vertexOutput, nullptr) < count)
            std::memset(vertexOutput, 0, count * writerJob.instanceStride);
        return;
    }
    if (indexOutput == nullptr)
        return;
    // A vertex of another size than the renderer's stride (a list naming a
    // vertex channel twice) would leave the system's room: nothing is drawn.
    if (writerJob.layout.VertexSize() != job.settings.vertexStride)
    {
        clearIndices(0);
        return;
    }
    const size_t written = WriteMeshParticleGeometry(writerJob, *job.particles, scratch, vertexOutput, indexOutput);
    uint64_t indices = 0;
    // Adds up the indices actually used by repeating the writer's walk: same order, same mesh
    // choice per particle. With meshes of 36 and 6 indices, two particles on the first and one on
    // the second use 78. A different mesh choice here would clear live indices or leave stale
    // ones.
    for (size_t i = 0; i < written; ++i)
    {
        const size_t p = scratch.order != nullptr ? scratch.order[i].index : i;
        const int mesh = meshCount > 1 ? ChooseParticleMesh(meshCount, *job.particles, p) : 0;
        indices += static_cast<uint64_t>(std::max(sources[mesh].indexCount, 0));
    }
    clearIndices(indices);
}

// Connects this code to the geometry preparation through function pointers. The first hook runs on
// the main thread while a job is filled; the other two run inside the job, with prepareJob before
// the writer because the writer relies on its sort order, colours and frames.
void InstallParticleRendererJobFill()
{
    GetParticleRendererPreparationServices().fillJob = &FillJobFromPreparingCamera;
    GetParticleRendererJobServices().prepareJob = &PrepareParticleCameraData;
    GetParticleRendererJobServices().writeMeshParticles = &WriteGeometryJobMeshParticles;
}
