#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// One reflection probe as the reflection-probe manager publishes it each
// frame, at the same index as its bounds.
struct ReflectionProbeDataRecord
{
    // The shown texture's id, or the built-in black cube's.
    int32_t textureID = 0;
    Vector4f hdrDecodeValues{1.0f, 1.0f, 0.0f, 0.0f};
    Vector3f boxOffset{0.0f, 0.0f, 0.0f};
    float blendDistance = 0.0f;
    // The probe's local-to-world matrix without scale.
    Matrix4x4f probeMatrix = Matrix4x4f::identity;
    int32_t importance = 0;
    // 0 without a texture.
    int32_t textureInstanceID = 0;
    uint8_t boxProjection = 0;
    // The probe's transform is registered as an anchor.
    uint8_t isAnchor = 0;
    int32_t probeInstanceID = 0;
    // The loaded scene of the probe's game object (the bits a culling scene
    // mask is matched against).
    uint64_t sceneHandle = 0;
    int32_t cullingMask = -1;
};

// The values of one renderer's reflection data: two probe entries of 15
// (box centre, box extents, texture id, HDR decode values, probe position,
// box projection 1 or 0), then the blend factor.
constexpr int kReflectionProbeEntryValueCount = 15;
constexpr int kReflectionProbeDataValueCount = 2 * kReflectionProbeEntryValueCount + 1;

// The reflection-probe manager's two tables (a bounds box and a data record
// per probe), the reflection data of a renderer that no probe reaches, and
// the lock under which it rebuilds them on the main thread. Culling jobs
// read the tables with the lock held.
struct ReflectionProbeTables
{
    // The no-probe data without a manager: infinite boxes, no texture, plain
    // decode values, blend 0.
    ReflectionProbeTables();
    virtual ~ReflectionProbeTables() = default;

    dynamic_array<AABB> bounds{kMemRenderer};
    dynamic_array<ReflectionProbeDataRecord> data{kMemRenderer};
    float defaultReflection[kReflectionProbeDataValueCount];
    Mutex mutex;

    size_t GetCount() const { return data.size(); }
};

// The tables of the reflection-probe manager, which installs its own when
// it exists; until then (the null default) an empty pair of tables that
// nothing fills.
//
// Threads: installed and rebuilt on the main thread; jobs read under the
// tables' mutex.
VELTO_SEAM_SHARED(ReflectionProbeTables, GetReflectionProbeTables, "")
