#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// One cell of the probes' tetrahedral mesh. An inner cell joins four probes;
// an outer cell joins three hull probes and is open to the outside along
// their hull rays. The fourth probe index of an outer cell is negative: -1
// for a cubic cell, any other negative value for a quadratic one.
struct LightProbeTetrahedron
{
    int32_t indices[4];
    // Neighbour i lies across the face opposite probe i.
    int32_t neighbors[4];
    // Inner cell: the barycentric map of (position - probe 3). Outer cell:
    // with `vector`, the coefficients of the cell's polynomial in the
    // position.
    Matrix3x3f matrix;
    Vector3f vector;
};

// A set of probes within the probe arrays, known by its hash.
struct LightProbeSet
{
    Hash128 hash;
    int32_t firstProbe = 0;
    int32_t extraValue = 0;
};

// The probe part of a scene's lighting data: the mesh, one hull ray per probe,
// the probe sets and the probe positions. Read from lighting data files, so
// its indices are not trusted.
struct LightProbeData
{
    dynamic_array<LightProbeTetrahedron> tetrahedra;
    dynamic_array<Vector3f> hullRays;
    dynamic_array<LightProbeSet> probeSets;
    dynamic_array<Vector3f> positions;

    int64_t GetProbeCount() const { return static_cast<int64_t>(positions.size()); }
};

// How much of up to four baked lights one probe sees: the lights' indices
// (-1 none), their occlusion values and their shadow-mask channels (-1 none).
struct LightProbeOcclusion
{
    int32_t lightIndices[4];
    float occlusion[4];
    int8_t channels[4];
};

// The real-time global-illumination runtime's probe record, as far as the
// lighting data checks it and the render loops read it.
struct RealtimeLightProbeData
{
    RealtimeLightProbeData() = default;
    explicit RealtimeLightProbeData(const Hash128& recordHash) : hash(recordHash) {}

    Hash128 hash;
    // One per probe, from real-time GI.
    dynamic_array<SphericalHarmonicsL2> coefficients;
};

// A scene's lighting data, as far as the light-probe search, the real-time
// GI runtime and the render loops read it.
struct LightingData
{
    LightProbeData probes;
    // One per probe; read from files, so either may be shorter than the
    // probe set.
    dynamic_array<SphericalHarmonicsL2> bakedCoefficients;
    dynamic_array<LightProbeOcclusion> probeOcclusion;
    // The hash of the real-time probe record that matches these probes (zero:
    // the data has none).
    Hash128 expectedRealtimeProbeHash;
    const RealtimeLightProbeData* realtimeProbes = nullptr;

    // Takes the record (or none) when its hash is the expected one (without a
    // record: when the expected hash is zero) and raises the lighting-data-
    // changed callbacks; otherwise changes nothing. Answers whether it bound.
    bool BindRealtimeProbeData(const RealtimeLightProbeData* record);
};

// The lighting data of the scene's lightmap settings comes from the module
// that owns them; until one is installed there is none.
using LightingDataSource = LightingData* (*)();

struct LightingDataServices
{
    LightingDataSource source = nullptr;
};
VELTO_SEAM(LightingDataServices, GetLightingDataServices, "VeltoGI")

// The scene's lighting data, or null.
LightingData* GetLightingData();

// A probe set keyed by its hash, in the sorted look-up table.
struct LightProbeSetTableEntry
{
    Hash128 hash;
    LightProbeSet set;
};

// Empties the table, adds one entry per probe set and sorts the entries by the
// hash's first 64-bit half, then its second.
void BuildProbeSetTable(const LightProbeData& data, dynamic_array<LightProbeSetTableEntry>& table);
// The first probe index of the set with exactly that hash, or -1.
int32_t FindProbeSetIndex(const dynamic_array<LightProbeSetTableEntry>& table, const Hash128& hash);

// Walks the mesh from the cell in `hint` towards the position and leaves in
// `hint` the cell it stopped at and in `weights` that cell's four barycentric
// weights: all non-negative when the cell contains the position. A hint
// outside the mesh starts at cell 0. An outer cell's fourth weight is 0.
//
// The walk stops early, with the current cell, when a neighbour index leads
// outside the mesh; a cell whose probe indices lie outside the probes stops it
// with the weights (0, 0, 0, -1), which no containing cell has. An empty mesh
// gives the hint -1 and those weights.
//
// Threads: any; reads the data only.
void FindTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& hint, Vector4f& weights);

// The parameter t at which an outer cell's moving hull face passes through a
// point whose polynomial coefficients are (a, b, c): cubic cells take the
// smallest non-negative real root of t^3 + a t^2 + b t + c (the largest root
// when none is non-negative); quadratic cells solve a t^2 + b t + c = 0.
float SolveOuterCellCubic(float a, float b, float c);
float SolveOuterCellQuadratic(float a, float b, float c);
