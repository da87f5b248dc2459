/*
 * Gives the shape module's settings their defaults and limits. A new module runs ResetDefaults,
 * which also clears the cache pointers and the phases of the three walks. Loading comes through
 * the Transfer templates in the header: ClampSettings limits the fields read before radius and
 * arc, and MultiModeParameter::Clamp limits a walk right after its record is read. The samplers
 * rely on these ranges for their roots, logarithms and divisions, so a limit relaxed here can put
 * NaN into particle positions.
 */
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"

#include <algorithm>

namespace
{
// The limits of stored floats hold for every value read: NaN, which no
// comparison lets through, becomes the lower limit, as it does for the
// fields that only turn values at or below 0 into 0.
float ClampFloat(float value, float low, float high)
{
    // The test is value >= low because NaN fails it and falls to low; std::clamp would return NaN
    // unchanged, so it serves the integer fields.
    return value >= low ? (value <= high ? value : high) : low;
}

float AtLeast(float value, float low)
{
    return value > low ? value : low;
}

float Clamp01(float value)
{
    return ClampFloat(value, 0.0f, 1.0f);
}

float NotNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}
} // namespace

int32_t ConvertedShellType(int32_t type)
{
    // Only the type changes here. The loader compares the result with what it passed in and, when
    // they differ, sets radiusThickness to 0, which keeps emission on the surface. Box shell and
    // box edge pass through unchanged.
    switch (type)
    {
        case kShapeSphereShell: return kShapeSphere;
        case kShapeHemisphereShell: return kShapeHemisphere;
        case kShapeConeShell: return kShapeCone;
        case kShapeConeVolumeShell: return kShapeConeVolume;
        case kShapeCircleEdge: return kShapeCircle;
        default: return type;
    }
}

void MultiModeParameter::Clamp(Variant variant)
{
    // The floor keeps the radius usable as a divisor, as in w / r for the edge shape. For
    // kMeshSpawn the value is left alone.
    if (variant == kRadius)
        value = AtLeast(value, 0.0001f);
    else if (variant == kArc)
        value = ClampFloat(value, 0.0f, 360.0f);
    mode = std::clamp(mode, static_cast<int32_t>(kMultiModeRandom), static_cast<int32_t>(kMultiModeBurstSpread));
    spread = Clamp01(spread);
}

void MultiModeParameter::ResetWalk()
{
    mode = kMultiModeRandom;
    spread = 0.0f;
    speed.Reset(kMinMaxCurveScalar, 1.0f);
}

ShapeModule::ShapeModule(MemLabelId label)
    : ParticleSystemModule(false), radius(label, true), arc(label, true), m_MeshSpawn(label, false), m_MeshPrimitives(label),
      m_PrimitiveLookup(label), m_MeshColors(label), m_TexturePixels(label)
{
    m_MeshData = nullptr;
    m_SkinningData = nullptr;
    ResetDefaults();
}

ShapeModule::~ShapeModule()
{
    // The owner unlinks and releases first; a module destroyed without that
    // still leaves no dangling user entry in its mesh and no held geometry.
    m_MeshUserNode.RemoveFromList();
    ReleaseMeshData();
}

void ShapeModule::ResetPhases()
{
    m_RadiusPhase = 0.0f;
    m_RadiusPhasePrevious = 0.0f;
    m_ArcPhase = 0.0f;
    m_ArcPhasePrevious = 0.0f;
    m_MeshSpawnPhase = 0.0f;
    m_MeshSpawnPhasePrevious = 0.0f;
    m_MeshSpawnCount = 0;
}

void ShapeModule::ResetDefaults()
{
    enabled = true;
    type = kShapeCone;
    radius.value = 1.0f;
    radius.ResetWalk();
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    arc.value = 360.0f;
    arc.ResetWalk();
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    m_MeshSpawn.value = 0.0f;
    m_MeshSpawn.ResetWalk();
    m_TextureClipChannel = 3;
    m_TextureClipThreshold = 0.0f;
    m_TextureColorAffectsParticles = true;
    m_TextureAlphaAffectsParticles = true;
    m_TextureBilinearFiltering = false;
    m_TextureUVChannel = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    alignToDirection = false;

    m_TotalMeshWeight = 0.0f;
    m_VerticesPerPrimitive = 3;
    m_CachedMesh = nullptr;
    m_CachedSprite = nullptr;
    m_CachedTexture = nullptr;
    m_CachedMeshBounds = AABB::zero;
    m_CachedMeshMaterialIndex = 0;
    m_CachedUseMeshMaterialIndex = false;
    m_CachedUseMeshColors = false;
    m_MeshData = nullptr;
    m_SkinningData = nullptr;
    ResetPhases();
}

void ShapeModule::ClampSettings()
{
    // A type of 21 becomes 20 and a negative one becomes 0. Old shell forms such as 7 must pass,
    // because ConvertStoredVersion maps them after this call.
    type = std::clamp(type, 0, static_cast<int32_t>(kShapeSpriteRenderer));
    angle = ClampFloat(angle, 0.0f, 90.0f);
    length = NotNegative(length);
    boxThickness = Vector3f(Clamp01(boxThickness.x), Clamp01(boxThickness.y), Clamp01(boxThickness.z));
    radiusThickness = Clamp01(radiusThickness);
    donutRadius = AtLeast(donutRadius, 0.0001f);
    placementMode = std::clamp(placementMode, 0, 2);
    // Only the lower end can be held here, since the upper one depends on the sub-meshes of the
    // cached mesh.
    m_MeshMaterialIndex = std::max(m_MeshMaterialIndex, 0);
    m_TextureClipChannel = std::clamp(m_TextureClipChannel, 0, 3);
    m_TextureClipThreshold = Clamp01(m_TextureClipThreshold);
    m_TextureUVChannel = std::clamp(m_TextureUVChannel, 0, 7);
    randomDirectionAmount = Clamp01(randomDirectionAmount);
    sphericalDirectionAmount = Clamp01(sphericalDirectionAmount);
    randomPositionAmount = NotNegative(randomPositionAmount);
}

void ShapeModule::ClampWalks()
{
    radius.Clamp(MultiModeParameter::kRadius);
    arc.Clamp(MultiModeParameter::kArc);
    m_MeshSpawn.Clamp(MultiModeParameter::kMeshSpawn);
    // The list holds addresses because a list of the parameters themselves would copy them, and
    // the rebuilt curves would be lost with the copies.
    for (MultiModeParameter* parameter : {&radius, &arc, &m_MeshSpawn})
        parameter->speed.RebuildPolynomialCurves();
}
