/*
 * Passes probe ranges from the lighting data to the GI side and realtime coefficients back,
 * through one static record that the lighting data points at. Setting coefficients fills the
 * record, stamps it with the expected hash and binds it again.
 */
#include "Runtime/GI/GIRealtimeLightProbes.h"

#include <cstring>

#include "Runtime/Camera/LightProbes/LightProbes.h"

namespace
{
// Lives as long as the program: the lighting data may keep pointing at it
// after the GI module has gone.
RealtimeLightProbeData s_Record;

const GILightProbeServices s_Services{&GetGILightProbeRanges, &SetGIRealtimeProbeCoefficients};
} // namespace

bool GetGILightProbeRanges(GILightProbeRanges& out)
{
    // Reset first, so a failed call leaves no old ranges behind.
    out = GILightProbeRanges();
    const LightingData* lighting = GetLightingData();
    if (lighting == nullptr || lighting->probes.GetProbeCount() <= 0)
        return false;
    for (const LightProbeSet& set : lighting->probes.probeSets)
        out.ranges.push_back(GILightProbeRanges::Range{set.hash, set.firstProbe});
    out.probeCount = static_cast<int32_t>(lighting->probes.GetProbeCount());
    return true;
}

bool SetGIRealtimeProbeCoefficients(const float* coefficients, int32_t probeCount)
{
    LightingData* lighting = GetLightingData();
    if (lighting == nullptr)
        return false;
    // Null means remove: the record is emptied and unbound if it is the bound one. Should
    // unbinding fail, the empty record is bound under the current hash.
    if (coefficients == nullptr)
    {
        s_Record.coefficients.clear();
        if (lighting->realtimeProbes != &s_Record)
            return true;
        if (lighting->BindRealtimeProbeData(nullptr))
            return true;
        s_Record.hash = lighting->expectedRealtimeProbeHash;
        return lighting->BindRealtimeProbeData(&s_Record);
    }
    // The count must match exactly, because it sizes the copy: 10 probes read 270 floats from the
    // caller.
    if (probeCount <= 0 || probeCount != lighting->probes.GetProbeCount())
        return false;
    static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float), "one probe record is 27 floats");
    // Uninitialised growth is enough here, as the copy overwrites each element.
    if (s_Record.coefficients.size() != static_cast<size_t>(probeCount))
        s_Record.coefficients.resize_uninitialized(static_cast<size_t>(probeCount));
    std::memcpy(s_Record.coefficients.data(), coefficients, static_cast<size_t>(probeCount) * sizeof(SphericalHarmonicsL2));
    // The record was made for these probes, so it carries their hash.
    s_Record.hash = lighting->expectedRealtimeProbeHash;
    return lighting->BindRealtimeProbeData(&s_Record);
}

const RealtimeLightProbeData& GetGIRealtimeProbeRecord()
{
    return s_Record;
}

const GILightProbeServices& GetGILightProbeServicesOfLightingData()
{
    return s_Services;
}
