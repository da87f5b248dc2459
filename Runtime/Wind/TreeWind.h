#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

// Tree wind: a wind animation computed on the processor (direction and
// strength following the scene's wind with response times, random gusts,
// ten oscillator phases) whose output is the fifteen vectors of the tree
// shaders' wind properties. The tree renderer that would own the winds is not
// built: nothing steps them in the player.

constexpr int kTreeWindOscillatorCount = 10;
constexpr int kTreeWindCurveSamples = 10;
constexpr int kTreeWindOutputCount = 15;

// Ten samples over the effective strength: sample i at strength i / 9.
struct TreeWindCurve
{
    float samples[kTreeWindCurveSamples] = {};
};

// The output table's vectors, one per shader property, in property order.
enum TreeWindOutput
{
    kTreeWindVector = 0,
    kTreeWindGlobal,
    kTreeWindBranch,
    kTreeWindBranchTwitch,
    kTreeWindBranchWhip,
    kTreeWindBranchAnchor,
    kTreeWindBranchAdherences,
    kTreeWindTurbulences,
    kTreeWindLeaf1Ripple,
    kTreeWindLeaf1Tumble,
    kTreeWindLeaf1Twitch,
    kTreeWindLeaf2Ripple,
    kTreeWindLeaf2Tumble,
    kTreeWindLeaf2Twitch,
    kTreeWindFrondRipple,
};

// The parameters the tree renderer fills from a tree asset. Each curve and
// scalar feeds the output component named beside it.
struct TreeWindParameters
{
    float strengthResponse = 0.0f;
    float directionResponse = 0.0f;
    float anchorOffset = 0.0f;
    float anchorDistanceScale = 0.0f;
    TreeWindCurve frequencies[kTreeWindOscillatorCount];

    TreeWindCurve globalHeight;       // global y
    float globalHeightScale = 0.0f;   // global z is 1 / this (1 when 0)
    float globalHeightExponent = 0.0f; // global w
    TreeWindCurve branchDistance;     // branch y
    TreeWindCurve branchElasticity;   // branch w
    float branchTwitch[4] = {};       // branch twitch x..w
    TreeWindCurve branchWhip[2];      // whip x, y
    TreeWindCurve branchAdherence[3]; // adherences x, y, z
    float turbulence[2] = {};         // turbulences x, y
    struct Leaf
    {
        TreeWindCurve rippleDistance; // ripple y
        float rippleScalar = 0.0f;    // ripple z
        TreeWindCurve tumble[3];      // tumble y, z, w
        TreeWindCurve twitchCurve;    // twitch x
        float twitchScalar = 0.0f;    // twitch y: 10 * this / the oscillator's speed
    } leaves[2];
    TreeWindCurve frondRipple;        // frond y
    float frondRippleScalars[2] = {}; // frond z, w

    float gustFrequency = 0.0f; // percent
    float gustStrengthMin = 0.0f;
    float gustStrengthMax = 0.0f;
    float gustDurationMin = 0.0f;
    float gustDurationMax = 0.0f;
    float gustRiseScale = 0.0f;
    float gustFallScale = 0.0f;

    Vector3f branchAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    float anchorScale = 0.0f;
    bool anchorScalesAdherenceY = false;
    bool anchorScalesAdherenceZ = false;
};

class TreeWind
{
public:
    TreeWindParameters params;

    // Starts transitions towards a new direction (unit length) and strength,
    // from the wind's last time.
    void SetWind(const Vector3f& direction, float strength);
    // Steps the animation to `time` and rewrites the output table.
    void Advance(double time);
    // Only records the time, so that a wind not drawn for a while does not
    // jump when it is next stepped.
    void SetTime(double time) { lastTime = time; }

    const Vector4f& GetOutput(int index) const { return output[index]; }
    // A curve's value at an effective strength (0..1).
    static float EvaluateCurve(const TreeWindCurve& curve, float strength);
    // The process-wide random value in [0, 1) (xorshift128).
    static float Random01();

    // State.
    float currentStrength = 0.0f;
    Vector3f currentDirection = Vector3f(0.0f, 0.0f, 0.0f);
    double lastTime = -1.0;
    bool gustingEnabled = false;
    float currentGust = 0.0f;
    double gustTarget = 0.0;
    double gustRiseEnd = 0.0;
    double gustFallEnd = 0.0;
    double gustStartTime = 0.0;
    double gustStartValue = 0.0;
    double gustHoldEnd = 0.0;
    float targetStrength = 0.0f;
    double strengthChangeStart = 0.0;
    double strengthChangeEnd = 0.0;
    float previousStrength = 0.0f;
    Vector3f targetDirection = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f middleDirection = Vector3f(0.0f, 0.0f, 0.0f);
    double directionChangeStart = 0.0;
    double directionChangeEnd = 0.0;
    Vector3f previousDirection = Vector3f(0.0f, 0.0f, 0.0f);
    float phases[kTreeWindOscillatorCount] = {};
    Vector4f output[kTreeWindOutputCount] = {};

private:
    void UpdateGust(double now, double delta);
    void WriteOutput(float strength);
};

// A group of trees that also feels the spherical wind zones around it.
struct LocalTreeWind
{
    AABB bounds;
    TreeWind wind;
    uint8_t needsUpdate = 0;
};

// Updates the tree winds once per frame from the wind manager. Main thread
// only.
class TreeWindManager
{
public:
    struct GlobalWind
    {
        TreeWind* wind;
        uint8_t needsUpdate;
    };

    TreeWindManager();
    ~TreeWindManager();
    TreeWindManager(const TreeWindManager&) = delete;
    TreeWindManager& operator=(const TreeWindManager&) = delete;

    // The per-frame step (frame time in seconds).
    void Update(float time);

    // A tree feeling only the scene's directional wind; the manager keeps the
    // pointer, not the wind.
    void AddGlobalWind(TreeWind& wind);
    dynamic_array<GlobalWind>& GetGlobalWinds() { return m_GlobalWinds; }
    // A tree group's wind, from the manager's pool and listed; destroyed and
    // unlisted by DestroyLocalWind (the manager's destruction frees the rest).
    LocalTreeWind* CreateLocalWind(const AABB& bounds);
    void DestroyLocalWind(LocalTreeWind* wind);
    dynamic_array<LocalTreeWind*>& GetLocalWinds() { return m_LocalWinds; }

    float GetLatestUpdateTime() const { return m_LatestUpdateTime; }

private:
    dynamic_array<GlobalWind> m_GlobalWinds;
    dynamic_array<LocalTreeWind*> m_LocalWinds;
    Vector3f m_GlobalWindCache = Vector3f(0.0f, 0.0f, 0.0f);
    float m_GlobalWindCacheTime;
    float m_LatestUpdateTime = 0.0f;
};

TreeWindManager& GetTreeWindManager();
bool IsTreeWindManagerCreated();
void DestroyTreeWindManager();

// The per-frame hook the tree renderer calls: the manager's update at the
// time manager's current time (without the level-load offset). Nothing in the
// player calls it.
void UpdateTreeWind();

// The layout hashes of the two wind property sets ("_WindEnabled" and the
// fifteen output vectors; "_WindEnabled" with the wind vector, global and
// branch adherences), computed at start-up; 0 before.
uint32_t GetTreeWindFullPropertyLayoutHash();
uint32_t GetTreeWindReducedPropertyLayoutHash();
void ComputeTreeWindPropertyLayoutHashes();
// The output vectors' shader property names, in output order.
const char* GetTreeWindOutputPropertyName(int index);
