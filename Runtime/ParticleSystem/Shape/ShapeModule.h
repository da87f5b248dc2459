#pragma once

#include <cstdint>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Shape/ShapeEmission.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;
struct SkinPoseJob;
struct StridedVertexChannel;
class Renderer;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
struct MinMaxAABB;
struct ShapeTextureSampler;

// "type": where new particles start. The odd values below 12 are older shell
// forms that loading converts (1 to 0, 3 to 2, 7 to 4, 9 to 8, 11 to 10).
enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeSingleSidedEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeRectangle = 18,
    kShapeSprite = 19,
    kShapeSpriteRenderer = 20,
    kShapeTypeCount = 21,
};

// The current type of an older shell form (1, 3, 7, 9, 11), others as they are.
int32_t ConvertedShellType(int32_t type);

// "mode" of a MultiModeParameter: how successive particles walk it.
enum MultiModeParameterMode : int32_t
{
    kMultiModeRandom = 0,
    kMultiModeLoop = 1,
    kMultiModePingPong = 2,
    kMultiModeBurstSpread = 3,
};

// A value that successive particles walk through ("radius", "arc") or, without
// a value, only the walk ("m_MeshSpawn").
struct MultiModeParameter
{
    // The three stored forms differ only in the limit of `value`.
    enum Variant : int32_t
    {
        kRadius,    // at least 0.0001
        kArc,       // [0, 360] degrees
        kMeshSpawn, // no value stored
    };

    MultiModeParameter(MemLabelId label, bool withValue) : speed(label), hasValue(withValue) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer, Variant variant);
    // Mode into 0..3, spread into 0..1, the value by its variant.
    void Clamp(Variant variant);
    // Mode random, spread 0, speed constant 1 (the value is left).
    void ResetWalk();

    float value = 0.0f;
    int32_t mode = kMultiModeRandom;
    float spread = 0.0f;
    MinMaxCurve speed;
    bool hasValue;
};

// The stored record of one MultiModeParameter in its variant.
struct MultiModeParameterTransfer
{
    MultiModeParameter& parameter;
    MultiModeParameter::Variant variant;

    static const char* GetTypeString() { return "MultiModeParameter"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { parameter.Transfer(transfer, variant); }
};

// One weighted primitive of the shape's mesh: a triangle (weight its area) or
// a line segment (weight its length; index2 repeats index1).
struct ShapeMeshPrimitive
{
    float weight;
    uint32_t index0;
    uint32_t index1;
    uint32_t index2;
    int32_t colorSlot;
};

// A coarse entry into the cumulative weights: the first primitive at or past
// a fraction of the total, with the sum of the weights before it.
struct ShapePrimitiveLookupEntry
{
    float weightBefore;
    uint32_t primitiveIndex;
};

inline constexpr ColorRGBA32 kShapeWhite(255, 255, 255, 255);

// Four vertices (or points inside primitives) as the mesh samplers give them.
struct SampledVertexGroup
{
    Vector3f position[4];
    Vector3f normal[4];
    ColorRGBA32 color[4];
    float u[4];
    float v[4];
};

// The shape module: its settings (stored as "ShapeModule", version 6, second in
// the particle system's data) and the runtime cache of its mesh, sprite and
// texture sources.
class ShapeModule : public ParticleSystemModule
{
public:
    static constexpr int kStoredVersion = 6;

    explicit ShapeModule(MemLabelId label);
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // Every setting to its default; the six references, the runtime arrays
    // and anything held are left as they are.
    void ResetDefaults() override;

    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The owner's calls around loading, reseeding and destruction.
    void AwakeFromLoad(Object* owner, uint32_t randomSeed);
    void ResetSeed(uint32_t randomSeed);
    // "m_MeshMaterialIndex" into the cached mesh's sub-meshes (0 without any).
    void CheckConsistency();
    void RemoveFromMeshUsers();

    // Before an update or scripted emission of the enabled module: the cache
    // checked and rebuilt when stale, the geometry (and a skinned renderer's
    // skin record) held, the texture pixels refreshed. The owner names the
    // zero-area warning.
    void AcquireMeshData(Object* owner, const Matrix4x4f& baseMatrix);
    // After emission: what AcquireMeshData took is dropped.
    void ReleaseMeshData();

    // Places the new particles [first, count) of one emission call of n
    // particles by the shape type, in groups of four: start positions added
    // to, unit start directions set as velocities, colours tinted. Legacy
    // types and mesh types without prepared geometry place nothing.
    void PlaceEmittedParticles(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                               const EmissionTiming& timing, const Matrix4x4f& emitter, size_t first, bool setRotationAxis, uint32_t n);
    // The walks of "radius", "arc" and "m_MeshSpawn" moved on by their speeds
    // over a step of dt seconds.
    void AdvancePhases(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, float dt);
    // The box of possible start positions (replacing `box`) grown by the start
    // speeds {minimum, maximum} along the possible start directions.
    void GetShapeBounds(MinMaxAABB& box, const Vector3f& shapeScale, float speeds[2]) const;
    // translation("m_Position") * rotation("m_Rotation") * scale("m_Scale").
    Matrix4x4f GetShapeMatrix() const;
    // The rotation of "m_Rotation" alone.
    Matrix4x4f GetShapeRotation() const;

    // The common step of one group: direction and position randomisation,
    // the shape and emitter transforms into the particle channels, the
    // optional alignment and rotation axis. `positions` ends as the offsets
    // added to the particles.
    static void FinishParticleGroup(const Matrix4x4f& emitter, const Matrix4x4f& shape, ParticleSystemParticles& particles, size_t group,
                                    ParticleGroup& positions, ParticleGroup& directions, Rand4& random, const ShapeRandomization& amounts,
                                    uint32_t flags);
    // Placement on the held geometry, by "placementMode", for vertex colours
    // of four bytes or of four floats.
    void PlaceOnMeshByteColors(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter, const Matrix4x4f& shape,
                               size_t first, uint32_t flags);
    void PlaceOnMeshFloatColors(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter, const Matrix4x4f& shape,
                                size_t first, uint32_t flags);

    // Four values of [0, range]: one of the ceil(range / step) steps when step
    // is above 0, else range times a uniform draw.
    static void RandomSpreadValue(Rand4& random, float range, float step, float out[4]);

    // The watched mesh's messages: "OnDidModifyMeshDelete" and "OnDidModifyMesh".
    void ForgetMesh();
    void BuildMeshPrimitives();

    // Settings, in the stored order of their fields where it matters.
    int32_t type;
    MultiModeParameter radius;
    float angle;
    float length;
    float radiusThickness;
    float donutRadius;
    Vector3f boxThickness;
    MultiModeParameter arc;
    Vector3f m_Position;
    Vector3f m_Rotation;
    Vector3f m_Scale;
    int32_t placementMode;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    MultiModeParameter m_MeshSpawn;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    PPtr<Sprite> m_Sprite;
    PPtr<SpriteRenderer> m_SpriteRenderer;
    PPtr<Texture2D> m_Texture;
    int32_t m_TextureClipChannel;
    float m_TextureClipThreshold;
    bool m_TextureColorAffectsParticles;
    bool m_TextureAlphaAffectsParticles;
    bool m_TextureBilinearFiltering;
    int32_t m_TextureUVChannel;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    float randomPositionAmount;
    bool alignToDirection;

    // The mesh, sprite and texture cache (built on the main thread, read by
    // placement between AcquireMeshData and ReleaseMeshData).
    float m_TotalMeshWeight;
    int32_t m_VerticesPerPrimitive;
    Mesh* m_CachedMesh;
    Sprite* m_CachedSprite;
    Texture2D* m_CachedTexture;
    AABB m_CachedMeshBounds;
    int32_t m_CachedMeshMaterialIndex;
    bool m_CachedUseMeshMaterialIndex;
    bool m_CachedUseMeshColors;
    SharedMeshData* m_MeshData;
    dynamic_array<ShapeMeshPrimitive> m_MeshPrimitives;
    dynamic_array<ShapePrimitiveLookupEntry> m_PrimitiveLookup;
    dynamic_array<ColorRGBA32> m_MeshColors;
    dynamic_array<ColorRGBA32> m_TexturePixels;
    ListNode<Object> m_MeshUserNode;
    SkinPoseJob* m_SkinningData;

    // Placement state: the random lanes and the phases of the three walks.
    Rand4 m_Random;
    float m_RadiusPhase;
    float m_RadiusPhasePrevious;
    float m_ArcPhase;
    float m_ArcPhasePrevious;
    float m_MeshSpawnPhase;
    float m_MeshSpawnPhasePrevious;
    uint32_t m_MeshSpawnCount;

private:
    void ResolveMeshSource();
    bool IsMeshCacheCurrent() const;
    bool TakeCachedGeometry();
    void BuildPrimitivesFrom(const SharedMeshData& data);
    void AddTrianglePrimitives(ShapeMeshPrimitive* out, const uint32_t* indices, uint32_t triangleCount, const StridedVertexChannel& positions,
                               uint32_t vertexCount, int32_t colorSlot);
    void AddLinePrimitives(ShapeMeshPrimitive* out, const uint32_t* indices, uint32_t lineCount, const StridedVertexChannel& positions,
                           uint32_t vertexCount, int32_t colorSlot);
    void BuildPrimitiveLookup();
    void UpdateMeshColors();
    Renderer* ColorSourceRenderer() const;
    void ClearPrimitives();
    void FailMeshBuild();
    uint32_t UsedSubMeshBegin(uint32_t subMeshCount) const;
    uint32_t UsedSubMeshEnd(uint32_t subMeshCount) const;
    void RefreshTexturePixels();

    // The value of a walk for the four particles of a group (k0 the index
    // of lane 0 within the call).
    void MultiModeValues(const MultiModeParameter& parameter, float range, float scale, float phase, float previous, bool fullCircle,
                         bool spreadEvenlyToEnd, const EmissionTiming& timing, uint32_t k0, uint32_t n, float out[4]);
    template <class Sampler>
    void PlaceGroups(ParticleSystemParticles& particles, const Matrix4x4f& emitter, const Matrix4x4f& shape, size_t first, uint32_t flags,
                     const ShapeRandomization& amounts, Sampler&& sampler);
    template <bool FloatColors>
    void PlaceOnMesh(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter, const Matrix4x4f& shape, size_t first,
                     uint32_t flags);
    void SampleMeshVertexRandom(const void* channels, bool readUV, SampledVertexGroup& out);
    void SampleMeshVertexSequential(const void* channels, bool readUV, uint32_t k0, SampledVertexGroup& out) const;
    void SampleMeshEdge(const void* channels, bool readUV, const EmissionTiming& timing, uint32_t k0, SampledVertexGroup& out);
    void SampleMeshTriangle(const void* channels, bool readUV, const float u[4], SampledVertexGroup& out);
    void FetchMeshVertices(const void* channels, const uint32_t indices[4], SampledVertexGroup& out, bool readUV) const;
    void InterpolatePrimitives(const void* channels, bool readUV, const uint32_t primitives[4], const float weights[3][4],
                               SampledVertexGroup& out) const;
    // The primitive holding the cumulative weight `target` (fraction of the
    // total) and the share of it inside; primitive 0 when none does.
    uint32_t FindWeightedPrimitive(float target, float fraction, float& within) const;
    ColorRGBA32 SlotColor(int32_t slot) const;
    void PlacePrimitive(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter, const Matrix4x4f& shape,
                        size_t first, uint32_t flags, uint32_t n);

    // The limits of the fields read before the walks (all but "radius" and "arc").
    void ClampSettings();
    // The older layouts, after the current fields were read.
    template <class TransferFunction> void ConvertStoredVersion(TransferFunction& transfer);
    void ResetPhases();
    void ClampWalks();
};

template <class TransferFunction> void MultiModeParameter::Transfer(TransferFunction& transfer, Variant variant)
{
    if (hasValue)
        transfer.Transfer(value, "value");
    transfer.Transfer(mode, "mode");
    transfer.Transfer(spread, "spread");
    transfer.Transfer(speed, "speed");
    Clamp(variant);
}

template <class TransferFunction> void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxThickness, "boxThickness");
    transfer.Transfer(radiusThickness, "radiusThickness");
    transfer.Transfer(donutRadius, "donutRadius");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    {
        MultiModeParameterTransfer spawn{m_MeshSpawn, MultiModeParameter::kMeshSpawn};
        transfer.Transfer(spawn, "m_MeshSpawn");
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_SpriteRenderer, "m_SpriteRenderer");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    transfer.Align();
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_TextureClipChannel, "m_TextureClipChannel");
    transfer.Transfer(m_TextureClipThreshold, "m_TextureClipThreshold");
    transfer.Transfer(m_TextureUVChannel, "m_TextureUVChannel");
    transfer.Transfer(m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
    transfer.Transfer(m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
    transfer.Transfer(m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
    transfer.Align();
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    transfer.Transfer(randomPositionAmount, "randomPositionAmount");
    // Each field's limit applies right after it in every kind; the fields are
    // plain values, so clamping them together after the last one gives the
    // same stored bytes and the same object.
    ClampSettings();

    if constexpr (TransferFunction::kIsReading)
    {
        ConvertStoredVersion(transfer);
    }
    else
    {
        MultiModeParameterTransfer radiusRecord{radius, MultiModeParameter::kRadius};
        transfer.Transfer(radiusRecord, "radius");
        MultiModeParameterTransfer arcRecord{arc, MultiModeParameter::kArc};
        transfer.Transfer(arcRecord, "arc");
        // The pointer visitor skips records without pointers; their limits
        // and polynomial forms still apply.
        if constexpr (TransferFunction::kIsRemappingPPtrs)
            ClampWalks();
    }
}

template <class TransferFunction> void ShapeModule::ConvertStoredVersion(TransferFunction& transfer)
{
    if (transfer.IsStoredVersionAtMost(4))
    {
        if (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge)
        {
            float boxX = 1.0f;
            float boxY = 1.0f;
            float boxZ = 1.0f;
            transfer.Transfer(boxX, "boxX");
            transfer.Transfer(boxY, "boxY");
            transfer.Transfer(boxZ, "boxZ");
            m_Scale = Vector3f(boxX, boxY, boxZ);
        }
        if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
        {
            float meshScale = 1.0f;
            transfer.Transfer(meshScale, "m_MeshScale");
            m_Scale = Vector3f(meshScale, meshScale, meshScale);
        }
        const int32_t converted = ConvertedShellType(type);
        if (converted != type)
        {
            type = converted;
            radiusThickness = 0.0f;
        }
    }

    if (transfer.IsStoredVersionAtMost(3))
    {
        float plainRadius = 1.0f;
        transfer.Transfer(plainRadius, "radius");
        radius.value = plainRadius;
        radius.mode = kMultiModeRandom;
        radius.spread = 0.0f;
        radius.speed.Reset(kMinMaxCurveScalar, 1.0f);
        radius.Clamp(MultiModeParameter::kRadius);
        float plainArc = 360.0f;
        transfer.Transfer(plainArc, "arc");
        arc.value = plainArc;
        arc.mode = kMultiModeRandom;
        arc.spread = 0.0f;
        arc.speed.Reset(kMinMaxCurveScalar, 1.0f);
        arc.Clamp(MultiModeParameter::kArc);
    }
    else
    {
        MultiModeParameterTransfer radiusRecord{radius, MultiModeParameter::kRadius};
        transfer.Transfer(radiusRecord, "radius");
        MultiModeParameterTransfer arcRecord{arc, MultiModeParameter::kArc};
        transfer.Transfer(arcRecord, "arc");
    }

    if (transfer.IsStoredVersionAtMost(5) && (type == kShapeSphere || type == kShapeHemisphere))
    {
        arc.value = 360.0f;
        arc.ResetWalk();
    }

    if (transfer.IsStoredVersionAtMost(2))
    {
        bool randomDirection = false;
        transfer.Transfer(randomDirection, "randomDirection");
        randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
    }
}
