#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CullResults;
class Transform;
struct CullingParameters;
struct Plane;

// A script's set of bounding spheres that a target camera's culls evaluate:
// per sphere one state byte (bit 7 visible, bits 0-6 the distance band) and
// the state last reported to the script. Every registered group gets its
// distance bands on every camera's cull; only its target camera's culls
// test visibility and send the changes.
//
// Threads: main thread; evaluation jobs write only their slices of the
// state bytes, and the main thread waits for them before it reads.

constexpr uint8_t kCullingGroupVisibleBit = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;

struct CullingGroupSphere
{
    Vector3f centre;
    float radius;
};

// One change of a sphere's state as the managed group receives it.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
};
static_assert(sizeof(CullingGroupEvent) == 8, "index, two state bytes, two bytes of alignment");

class CullingGroup
{
public:
    CullingGroup() = default;
    // Unregisters, releases both managed handles and frees the arrays.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Adds the group to the global list (on) or takes it out, the last group
    // moving into its slot; nothing when it already is in that state.
    void SetRegistered(bool on);
    bool IsRegistered() const { return m_Index >= 0; }
    int32_t GetIndex() const { return m_Index; }

    // The reference transform's position when it resolves, else the point.
    Vector3f GetReferencePoint() const;

    // Takes sphereCount spheres (copied); every state and previous state
    // starts at 0.
    void SetBoundingSpheres(const CullingGroupSphere* spheres, int32_t sphereCount);
    // The band limits as distances, ascending; stored squared.
    void SetBoundingDistances(const float* distances, int32_t count);

    ScriptingObjectHandle m_ManagedObject;
    int32_t m_Index = -1;
    InstanceID m_TargetCamera = kInstanceIDNone;
    dynamic_array<CullingGroupSphere> m_Spheres{kMemCulling};
    dynamic_array<uint8_t> m_States{kMemCulling};
    dynamic_array<uint8_t> m_PreviousStates{kMemCulling};
    Vector3f m_ReferencePoint{0.0f, 0.0f, 0.0f};
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<float> m_BandDistances{kMemCulling};
    // Clear: a sphere beyond the last band limit counts as invisible.
    uint8_t m_VisibleBeyondLastBand = 1;
    ScriptingObjectHandle m_StateChangeReceiver;
};

// The registered groups; null outside CreateCullingGroupList and
// DestroyCullingGroupList (start-up and clean-up).
dynamic_array<CullingGroup*>* GetCullingGroupList();
void CreateCullingGroupList();
void DestroyCullingGroupList();

// Makes a group under "Culling"; DestroyCullingGroup destroys it and frees
// its memory (null is ignored).
CullingGroup* NewCullingGroup();
void DestroyCullingGroup(CullingGroup* group);

// What a delivery of one group's events calls: by default the managed
// group's event method with the group's managed object.
using CullingGroupEventDelivery = void (*)(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
void DeliverCullingGroupEventsToScript(CullingGroup& group, const CullingGroupEvent* events, int32_t count);

// Evaluates every group in jobs, waits for them, then sends each change of
// the groups that target this camera (the visible ones, then the rest).
void EvaluateCullingGroups(const dynamic_array<CullingGroup*>& groups, const CullingParameters& parameters, InstanceID camera,
                           CullResults& results, JobFence& fence, CullingGroupEventDelivery deliver = &DeliverCullingGroupEventsToScript);

// The jobs of one evaluation into fence: none without spheres. Public for
// tests and the split's checks.
void ScheduleCullingGroupJobs(const dynamic_array<CullingGroup*>& groups, const CullingParameters& parameters, InstanceID camera,
                              CullResults& results, JobFence& fence);
// The jobs one evaluation of total spheres is split into (0 without any).
int32_t CullingGroupJobCount(int32_t totalSpheres, int32_t workerThreads);

// Sets the bit of every sphere of [first, end) not wholly behind one of the
// planes; clears it on the others when clear is set, else keeps it.
void SetSphereVisibility(const Plane* planes, int32_t planeCount, const CullingGroupSphere* spheres, int32_t first, int32_t end,
                         uint8_t* states, uint8_t bit, bool clear);
// The band of each sphere of [first, end): the number of squared limits
// below |centre - reference|^2 - radius^2; the state becomes the band.
void ComputeDistanceBands(const Vector3f& reference, const float* squaredLimits, int32_t limitCount, const CullingGroupSphere* spheres,
                          int32_t first, int32_t end, uint8_t* states);

// The changes of the visible spheres, then (after it) of every other sphere
// whose state differs from the one last sent, each in one delivery call,
// also when empty; the states sent become the previous states.
void SendVisibleChangeEvents(CullingGroup& group, CullingGroupEventDelivery deliver);
void SendRemainingChangeEvents(CullingGroup& group, CullingGroupEventDelivery deliver);
