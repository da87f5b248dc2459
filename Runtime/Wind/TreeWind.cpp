/*
 * Turns scene wind into the vectors that animate trees in shaders. Each frame the manager asks the
 * wind manager for the directional sum, adds the spherical sum around a flagged local group, and
 * gives the result to the wind as its new target before stepping it. That order matters, because a
 * transition starts at the wind's last recorded time. The step then blends direction and strength,
 * adds gusts, advances the oscillator phases and rewrites the output table. Winds that are not
 * flagged just have their clock moved.
 */
#include "Runtime/Wind/TreeWind.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Wind/WindManager.h"

namespace
{
constexpr float kTwitchEpsilon = 1.1920929e-7f;
constexpr float kWindLengthEpsilon = 1e-6f;

// Asked chunk size of the local-wind pool: 20 records of the original
// layout, rounded up to whole pages by the pool.
constexpr size_t kLocalTreeWindChunkSize = 38080;

// Indexed by TreeWindOutput, so the order must match the enum. A missing entry would still compile
// and leave a null name at the end.
const char* const kOutputPropertyNames[kTreeWindOutputCount] = {
    "_AX_WindVector",        "_AX_WindGlobal",      "_AX_WindBranch",         "_AX_WindBranchTwitch", "_AX_WindBranchWhip",
    "_AX_WindBranchAnchor",  "_AX_WindBranchAdherences", "_AX_WindTurbulences", "_AX_WindLeaf1Ripple", "_AX_WindLeaf1Tumble",
    "_AX_WindLeaf1Twitch",   "_AX_WindLeaf2Ripple", "_AX_WindLeaf2Tumble",    "_AX_WindLeaf2Twitch",  "_AX_WindFrondRipple",
};

struct RandomState
{
    uint32_t x, y, z, w;
};
RandomState s_Random;
std::once_flag s_RandomOnce;

float Clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Logistic ease centred on g = 0.5. It does not quite reach its ends: g = 0 gives about 0.0025 and
// g = 1 about 0.9975.
float GustSigmoid(double g)
{
    return static_cast<float>(1.0 / (1.0 + std::exp(6.0 - 12.0 * g)));
}

RuntimeStatic<TreeWindManager> s_TreeWindManager(kMemTerrain, kDefaultMemoryAlignment, "Terrain", "TreeWindManager");
FixedBlockPool* s_LocalWindPool = nullptr;

uint32_t s_FullLayoutHash = 0;
uint32_t s_ReducedLayoutHash = 0;
} // namespace

float TreeWind::Random01()
{
    // Xorshift needs a state that is not all zero, or it would return zero forever.
    std::call_once(s_RandomOnce, [] { s_Random = {0u, 1u, 1812433254u, 1900727103u}; });
    const uint32_t t = s_Random.x ^ (s_Random.x << 11);
    s_Random.x = s_Random.y;
    s_Random.y = s_Random.z;
    s_Random.z = s_Random.w;
    s_Random.w = s_Random.w ^ (s_Random.w >> 19) ^ t ^ (t >> 8);
    return static_cast<float>(s_Random.w & 0x7FFFFFu) * 1.1920929e-7f;
}

float TreeWind::EvaluateCurve(const TreeWindCurve& curve, float strength)
{
    // Maps strength to sample positions 0 to 9. For 0.5, d is 4.5, so the result is the mean of
    // samples 4 and 5. Strength 1 would make f = 10, past the table, hence the clamp below.
    const float d = 9.0f * strength;
    int e = static_cast<int>(d);
    int f = e + 1;
    float a = d - static_cast<float>(e);
    if (e > 8)
    {
        e = f = 9;
        a = 0.0f;
    }
    if (e < 0)
    {
        e = f = 0;
        a = 0.0f;
    }
    return (1.0f - a) * curve.samples[e] + a * curve.samples[f];
}

void TreeWind::SetWind(const Vector3f& direction, float strength)
{
    const double now = lastTime;
    // Comparing with the target, not the current direction, lets a caller repeat the same wind
    // each frame without restarting the turn.
    if (direction.x != targetDirection.x || direction.y != targetDirection.y || direction.z != targetDirection.z)
    {
        targetDirection = direction;
        // change is 0 for the same direction, 0.5 at a right angle and 1 for the opposite one, so
        // a turn takes between half and all of directionResponse. With a response of 2 s, a right
        // angle takes 1 + 0.5 = 1.5 s.
        const float change = 1.0f - (Dot(currentDirection, direction) + 1.0f) / 2.0f;
        directionChangeStart = now;
        directionChangeEnd = now + params.directionResponse * change + params.directionResponse * 0.5f * (1.0f - change);
        // Starting from the blended direction keeps an interrupted turn continuous. Exactly
        // opposite unit directions give a zero middle, so the wind vector then passes through
        // zero.
        previousDirection = currentDirection;
        middleDirection = NormalizedOrZero((currentDirection + direction) * 0.5f);
    }
    if (strength != targetStrength)
    {
        strengthChangeStart = now;
        const float change = std::fabs(strength - currentStrength);
        strengthChangeEnd = now + params.strengthResponse * change + params.strengthResponse * 0.5f * (1.0f - change);
        previousStrength = currentStrength;
        targetStrength = strength;
    }
}

// Runs a gust through rise, hold and fall, each ending at an absolute time. During the hold
// neither branch at the end runs, so currentGust keeps its value. The strength read here is the
// previous step's, as Advance blends the new one afterwards.
void TreeWind::UpdateGust(double now, double delta)
{
    const bool mayStart = gustFallEnd < now || (now > gustRiseEnd && now < gustHoldEnd);
    if (mayStart)
    {
        const double r = Random01();
        // A positive delta cancels out, so an eligible step starts a gust when 1 - r <
        // gustFrequency / 100: a frequency of 5 gives about 5 percent per step. With delta 0 the
        // test is 0 < 0 and no gust starts.
        if (delta * (1.0 - r) < params.gustFrequency * delta * 0.01)
        {
            gustStartTime = now;
            gustStartValue = currentGust;
            const double m = Random01();
            gustTarget = params.gustStrengthMin * m + params.gustStrengthMax * (1.0 - m);
            // Caps the gust at the room left above the steady wind: at strength 0.7 a drawn 0.5
            // becomes 0.3.
            gustTarget = std::min(gustTarget, 1.0 - currentStrength);
            const double q = std::fabs(gustTarget - currentStrength);
            const double response = params.strengthResponse * q + params.strengthResponse * 0.5 * (1.0 - q);
            const double scale = gustTarget > currentGust ? params.gustRiseScale : params.gustFallScale;
            const double c = Random01();
            // The random weight picks a rise of one to two responses, times the scale; the fall
            // takes two to three. Each end time builds on the one before.
            gustRiseEnd = now + scale * (response * c + 2.0 * response * (1.0 - c));
            const double i = Random01();
            gustHoldEnd = gustRiseEnd + (params.gustDurationMin * i + params.gustDurationMax * (1.0 - i));
            const double o = Random01();
            gustFallEnd = gustHoldEnd + params.gustFallScale * (2.0 * response * o + 3.0 * response * (1.0 - o));
        }
    }
    if (now < gustRiseEnd)
    {
        const double g = (now - gustStartTime) / (gustRiseEnd - gustStartTime);
        const double s = GustSigmoid(g);
        currentGust = static_cast<float>(gustTarget * s + gustStartValue * (1.0 - s));
    }
    else if (now > gustHoldEnd && gustFallEnd > 0.0 && gustFallEnd > gustHoldEnd)
    {
        const double g = (now - gustHoldEnd) / (gustFallEnd - gustHoldEnd);
        // At g = 1, u is about 0.9988, so a trace of gust remains. This branch keeps running after
        // gustFallEnd, where u soon passes 1 and the clamp holds the gust at 0.
        const double u = g / 2.0 + GustSigmoid(g) / 2.0;
        currentGust = static_cast<float>(gustTarget * (1.0 - u));
    }
    currentGust = Clamp01(currentGust);
}

void TreeWind::Advance(double time)
{
    // -1 marks a wind that has no time yet, so its first step has no elapsed time and moves no
    // phase.
    const double delta = lastTime == -1.0 ? 0.0 : time - lastTime;
    lastTime = time;
    if (gustingEnabled)
        UpdateGust(time, delta);

    // Direction: through the middle direction, with an eased factor.
    float f = 1.0f;
    if (directionChangeStart != directionChangeEnd)
        f = Clamp01(static_cast<float>((time - directionChangeStart) / (directionChangeEnd - directionChangeStart)));
    // Averages a linear ramp and a smoothstep. f = 0.25 gives h = (0.25 + 0.15625) / 2 = 0.203,
    // which is 0.406 of the way from previous to middle; f = 0.5 lands on the middle.
    const float h = f / 2.0f + f * f * (3.0f - 2.0f * f) / 2.0f;
    const Vector3f blend = h < 0.5f ? Lerp(previousDirection, middleDirection, 2.0f * h)
                                    : Lerp(middleDirection, targetDirection, 2.0f * (h - 0.5f));
    currentDirection = NormalizedOrZero(blend);

    // Strength: no change at all while the change has no duration.
    float w = 0.0f;
    if (strengthChangeStart != strengthChangeEnd)
        w = Clamp01(static_cast<float>((time - strengthChangeStart) / (strengthChangeEnd - strengthChangeStart)));
    // Smoothstep: going from 0.2 to 0.8, w = 0.25 gives k = 0.15625 and a strength of 0.29375.
    const float k = w * w * (3.0f - 2.0f * w);
    currentStrength = targetStrength * k + previousStrength * (1.0f - k);

    const float strength = Clamp01(currentStrength + currentGust);
    // Summing speed times delta lets the strength change an oscillator's speed without making its
    // phase jump.
    for (int i = 0; i < kTreeWindOscillatorCount; ++i)
        phases[i] += static_cast<float>(delta) * EvaluateCurve(params.frequencies[i], strength);
    WriteOutput(strength);
}

// Samples the curves at effective strength c. Components not assigned here, such as whip z and w
// or adherences w, keep their previous contents.
void TreeWind::WriteOutput(float c)
{
    const auto curve = [c](const TreeWindCurve& source) { return EvaluateCurve(source, c); };
    const auto twitch = [&](int oscillator, float scalar)
    {
        const float speed = curve(params.frequencies[oscillator]);
        // A stopped oscillator yields 0 instead of a division by zero; otherwise scalar 0.6 at
        // speed 2 gives 3.
        return speed < kTwitchEpsilon ? 0.0f : 10.0f * scalar / speed;
    };
    Vector4f* out = output;
    out[kTreeWindVector] = Vector4f(currentDirection.x, currentDirection.y, currentDirection.z, c);
    out[kTreeWindGlobal] = Vector4f(phases[0], curve(params.globalHeight),
                                    params.globalHeightScale == 0.0f ? 1.0f : 1.0f / params.globalHeightScale,
                                    params.globalHeightExponent);
    out[kTreeWindBranch] = Vector4f(phases[1], curve(params.branchDistance), phases[2], curve(params.branchElasticity));
    out[kTreeWindBranchTwitch] = Vector4f(params.branchTwitch[0], params.branchTwitch[1], params.branchTwitch[2], params.branchTwitch[3]);
    out[kTreeWindBranchWhip].x = curve(params.branchWhip[0]);
    out[kTreeWindBranchWhip].y = curve(params.branchWhip[1]);

    // The offset tilts the wind before normalising, so a zero direction with a positive offset
    // points straight up. The output holds a unit direction with the length in w: an anchor of (0,
    // 6, 0) becomes (0, 1, 0, 6).
    const Vector3f lifted = NormalizedOrZero(Vector3f(currentDirection.x, currentDirection.y + params.anchorOffset, currentDirection.z));
    const Vector3f anchor = params.branchAnchor + lifted * (params.anchorScale * params.anchorDistanceScale);
    const float anchorLength = Magnitude(anchor);
    const Vector3f anchorDirection = anchorLength > 0.0f ? anchor / anchorLength : Vector3f(0.0f, 0.0f, 0.0f);
    out[kTreeWindBranchAnchor] = Vector4f(anchorDirection.x, anchorDirection.y, anchorDirection.z, anchorLength);

    Vector4f& adherences = out[kTreeWindBranchAdherences];
    adherences.x = curve(params.branchAdherence[0]);
    adherences.y = curve(params.branchAdherence[1]) * (params.anchorScalesAdherenceY ? params.anchorScale : 1.0f);
    adherences.z = curve(params.branchAdherence[2]) * (params.anchorScalesAdherenceZ ? params.anchorScale : 1.0f);
    out[kTreeWindTurbulences].x = params.turbulence[0];
    out[kTreeWindTurbulences].y = params.turbulence[1];

    // The two leaves: oscillators 3-5 and 6-8.
    for (int leaf = 0; leaf < 2; ++leaf)
    {
        const TreeWindParameters::Leaf& source = params.leaves[leaf];
        // Leaf 0 reads phases 3, 4 and 5 and leaf 1 reads 6, 7 and 8, in the order ripple, tumble,
        // twitch.
        const int first = 3 + 3 * leaf;
        Vector4f& ripple = out[leaf == 0 ? kTreeWindLeaf1Ripple : kTreeWindLeaf2Ripple];
        ripple.x = phases[first];
        ripple.y = curve(source.rippleDistance);
        ripple.z = source.rippleScalar;
        out[leaf == 0 ? kTreeWindLeaf1Tumble : kTreeWindLeaf2Tumble] =
            Vector4f(phases[first + 1], curve(source.tumble[0]), curve(source.tumble[1]), curve(source.tumble[2]));
        Vector4f& twitchOut = out[leaf == 0 ? kTreeWindLeaf1Twitch : kTreeWindLeaf2Twitch];
        twitchOut.x = curve(source.twitchCurve);
        twitchOut.y = twitch(first + 2, source.twitchScalar);
        twitchOut.z = phases[first + 2];
    }
    out[kTreeWindFrondRipple] = Vector4f(phases[9], curve(params.frondRipple), params.frondRippleScalars[0], params.frondRippleScalars[1]);
}

TreeWindManager::TreeWindManager()
    : m_GlobalWinds(kMemTerrain), m_LocalWinds(kMemTerrain), m_GlobalWindCacheTime(-1.0f) // stale: the first update asks
{
    s_LocalWindPool = NewFixedBlockPool(kMemTerrain, "LocalTreeWind", sizeof(LocalTreeWind), kLocalTreeWindChunkSize, 16);
}

TreeWindManager::~TreeWindManager()
{
    // Records were built with placement new, so their destructors run by hand before the pool that
    // holds their memory is deleted. Global winds belong to their callers.
    for (LocalTreeWind* wind : m_LocalWinds)
        std::destroy_at(wind);
    m_LocalWinds.clear_dealloc();
    m_GlobalWinds.clear_dealloc();
    DeleteFixedBlockPool(s_LocalWindPool, kMemTerrain);
}

void TreeWindManager::AddGlobalWind(TreeWind& wind)
{
    // Starts unflagged: until needsUpdate is set through GetGlobalWinds, Update moves the wind's
    // time and nothing else.
    m_GlobalWinds.push_back({&wind, 0});
}

LocalTreeWind* TreeWindManager::CreateLocalWind(const AABB& bounds)
{
    void* memory = s_LocalWindPool->Allocate(sizeof(LocalTreeWind));
    if (memory == nullptr)
        return nullptr;
    LocalTreeWind* wind = new (memory) LocalTreeWind();
    wind->bounds = bounds;
    m_LocalWinds.push_back(wind);
    return wind;
}

void TreeWindManager::DestroyLocalWind(LocalTreeWind* wind)
{
    // The lookup turns null and unlisted pointers into a no-op, so a pointer that is not the
    // manager's never reaches the pool.
    const auto found = std::find(m_LocalWinds.begin(), m_LocalWinds.end(), wind);
    if (wind == nullptr || found == m_LocalWinds.end())
        return;
    m_LocalWinds.erase(found);
    std::destroy_at(wind);
    s_LocalWindPool->Deallocate(wind);
}

namespace
{
// Points the wind along `vector` with its length as strength; a vector of
// (nearly) no length keeps the target direction at strength 0.
void SetWindFromVector(TreeWind& wind, const Vector3f& vector)
{
    const float length = Magnitude(vector);
    // The threshold avoids normalising a vector too short to divide by, and passing the unchanged
    // target starts no turn while the strength fades.
    if (length <= kWindLengthEpsilon)
        wind.SetWind(wind.targetDirection, 0.0f);
    else
        wind.SetWind(vector / length, length);
}
} // namespace

void TreeWindManager::Update(float time)
{
    IWind* windManager = GetWindManager();
    if (m_GlobalWindCacheTime != m_LatestUpdateTime)
    {
        // An empty box is enough, as mode 0 selects directional zones, whose direction does not
        // depend on the bounds.
        const AABB everywhere(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        m_GlobalWindCache = windManager != nullptr ? windManager->ComputeWindVector(everywhere, 0) : Vector3f(0.0f, 0.0f, 0.0f);
        m_GlobalWindCacheTime = m_LatestUpdateTime;
    }
    const Vector3f global = m_GlobalWindCache;
    for (GlobalWind& entry : m_GlobalWinds)
    {
        // The flag is a one-shot request, cleared after the step, so it must be set again for each
        // frame in which the wind should move.
        if (entry.needsUpdate != 0)
        {
            SetWindFromVector(*entry.wind, global);
            entry.wind->Advance(time);
            entry.needsUpdate = 0;
        }
        else
            entry.wind->SetTime(time);
    }
    for (LocalTreeWind* local : m_LocalWinds)
    {
        if (local->needsUpdate == 0)
        {
            local->wind.SetTime(time);
            continue;
        }
        const Vector3f around = windManager != nullptr ? windManager->ComputeWindVector(local->bounds, 1) : Vector3f(0.0f, 0.0f, 0.0f);
        // Adding the vectors before splitting off the length lets opposing winds cancel: (1, 0, 0)
        // and (-0.4, 0, 0) give strength 0.6 along x.
        SetWindFromVector(local->wind, global + around);
        local->wind.Advance(time);
        local->needsUpdate = 0;
    }
    m_LatestUpdateTime = time;
}

TreeWindManager& GetTreeWindManager()
{
    return *s_TreeWindManager.Get();
}

bool IsTreeWindManagerCreated()
{
    return s_TreeWindManager.IsCreated();
}

void DestroyTreeWindManager()
{
    s_TreeWindManager.Destroy();
}

void UpdateTreeWind()
{
    const TimeManager* time = GetTimeManager();
    GetTreeWindManager().Update(time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f);
}

const char* GetTreeWindOutputPropertyName(int index)
{
    return index >= 0 && index < kTreeWindOutputCount ? kOutputPropertyNames[index] : "";
}

// Builds both property sets in one scratch sheet, cleared in between: one float with fifteen
// vectors, then one float with three. If the name registry is not up, the stored hashes stay as
// they were.
void ComputeTreeWindPropertyLayoutHashes()
{
    // Names are interned at once only while the registry exists.
    if (!AreShaderPropertyNamesInitialized())
        return;
    ShaderPropertySheet sheet(kMemTerrain);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    sheet.ReserveProperties(16);
    sheet.SetFloat(FastPropertyName("_WindEnabled"), 0, 0.0f);
    for (const char* name : kOutputPropertyNames)
        sheet.SetVector(FastPropertyName(name), zero, 0);
    sheet.ComputeHash();
    s_FullLayoutHash = sheet.GetLayoutHash();

    sheet.Clear(false);
    sheet.ReserveProperties(4);
    sheet.SetFloat(FastPropertyName("_WindEnabled"), 0, 0.0f);
    for (const int output : {kTreeWindVector, kTreeWindGlobal, kTreeWindBranchAdherences})
        sheet.SetVector(FastPropertyName(kOutputPropertyNames[output]), zero, 0);
    sheet.ComputeHash();
    s_ReducedLayoutHash = sheet.GetLayoutHash();
}

uint32_t GetTreeWindFullPropertyLayoutHash()
{
    return s_FullLayoutHash;
}

uint32_t GetTreeWindReducedPropertyLayoutHash()
{
    return s_ReducedLayoutHash;
}
