/*
 * Evaluates culling groups in jobs and reports the changed sphere states. The main thread copies
 * the planes and each group's settings into one block and cuts the spheres into slices; the jobs
 * then write the groups' state bytes in place. Only after the fence is synced are the states
 * compared with the previous ones and the differences delivered. Until then no group may be
 * destroyed or given new spheres or bands, because the jobs read and write its arrays directly.
 */
#include "Runtime/Camera/CullingGroup/CullingGroup.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

// One evaluation is one block under "TempJobAlloc": the job data, a record
// per group and the (group, sphere range) slices the jobs walk. Groups are
// cut into slices so that every job gets about the same number of spheres,
// a group possibly spanning two jobs; a job writes only its slices' states.
namespace
{
constexpr int32_t kMaxCullingGroupJobs = 16;
constexpr int32_t kSpheresPerCullingGroupJob = 256;

enum CullingGroupMode : int32_t
{
    kCullingGroupNothing = 0,
    kCullingGroupVisibility = 1,
    kCullingGroupDistance = 2,
    kCullingGroupVisibilityAndDistance = 3,
};

// The pointers are borrowed from the group's arrays. The reference point is a copy, so the jobs
// never resolve a transform.
struct CullingGroupJobRecord
{
    const CullingGroupSphere* spheres;
    int32_t mode;
    Vector3f reference;
    const float* bands;
    int32_t bandCount;
    uint8_t clearBeyondLastBand;
    uint8_t* states;
};

// The range counts within the group's own sphere array, not across all groups.
struct CullingGroupSlice
{
    int32_t record;
    int32_t first;
    int32_t end;
};

struct CullingGroupJobData
{
    Plane planes[kMaxCullingPlanes];
    int32_t planeCount;
    CullingGroupJobRecord* records;
    CullingGroupSlice* slices;
    // Job j walks slices [jobSlices[j], jobSlices[j + 1]).
    int32_t jobSlices[kMaxCullingGroupJobs + 1];
};

void RunCullingGroupSlice(const CullingGroupJobData& data, const CullingGroupSlice& slice)
{
    const CullingGroupJobRecord& record = data.records[slice.record];
    switch (record.mode)
    {
    // Takes the visible bit away but keeps the band bits. The previous states stay untouched, so a
    // cull of another camera causes no event by itself.
    case kCullingGroupNothing:
        for (int32_t i = slice.first; i < slice.end; ++i)
            record.states[i] &= kCullingGroupBandMask;
        break;
    case kCullingGroupVisibility:
        SetSphereVisibility(data.planes, data.planeCount, record.spheres, slice.first, slice.end, record.states, kCullingGroupVisibleBit,
                            true);
        break;
    case kCullingGroupDistance:
        ComputeDistanceBands(record.reference, record.bands, record.bandCount, record.spheres, slice.first, slice.end, record.states);
        break;
    // The bands must come first: they overwrite the whole byte and would erase a visible bit set
    // before them.
    case kCullingGroupVisibilityAndDistance:
        ComputeDistanceBands(record.reference, record.bands, record.bandCount, record.spheres, slice.first, slice.end, record.states);
        SetSphereVisibility(data.planes, data.planeCount, record.spheres, slice.first, slice.end, record.states, kCullingGroupVisibleBit,
                            true);
        break;
    default:
        break;
    }
    if (record.clearBeyondLastBand == 0)
        return;
    // With two limits, band 2 lies beyond the last one, so a state of 0x82 becomes 0x02: still
    // band 2, but no longer visible.
    for (int32_t i = slice.first; i < slice.end; ++i)
        if ((record.states[i] & kCullingGroupBandMask) >= record.bandCount)
            record.states[i] &= kCullingGroupBandMask;
}

void CullingGroupJob(void* userData, unsigned job)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(userData);
    for (int32_t slice = data.jobSlices[job]; slice < data.jobSlices[job + 1]; ++slice)
        RunCullingGroupSlice(data, data.slices[slice]);
}

void FreeCullingGroupJobData(void* userData)
{
    // Records and slices lie in the same block as the job data, so this one call frees all three.
    VELTO_FREE(kMemTempJobAlloc, userData);
}

size_t AlignUp(size_t size, size_t alignment)
{
    // The alignment must be a power of two. A size of 50 aligned to 8 gives 57 with the low three
    // bits cleared, which is 56.
    return (size + alignment - 1) & ~(alignment - 1);
}

// Collects changes and marks them as sent in the same pass, so a second call reports only what the
// first left out. A sphere going from 0x00 to 0x81 is taken by the visible pass; one going from
// 0x81 to 0x01 has to wait for the other.
void SendChangeEvents(CullingGroup& group, bool visibleOnly, CullingGroupEventDelivery deliver)
{
    const size_t count = group.m_States.size();
    CullingGroupEvent* events = count != 0 ? static_cast<CullingGroupEvent*>(VELTO_MALLOC_ALIGNED(
                                                 kMemTempAlloc, count * sizeof(CullingGroupEvent), alignof(CullingGroupEvent)))
                                           : nullptr;
    int32_t eventCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t state = group.m_States[i];
        const uint8_t previous = group.m_PreviousStates[i];
        if (state == previous || (visibleOnly && (state & kCullingGroupVisibleBit) == 0))
            continue;
        events[eventCount++] = CullingGroupEvent{static_cast<int32_t>(i), previous, state};
        group.m_PreviousStates[i] = state;
    }
    // The handler may dispose of the group, so the group is not touched after this call. The
    // events are freed right afterwards and must not be kept by the receiver.
    if (deliver != nullptr)
        deliver(group, events, eventCount);
    if (events != nullptr)
        VELTO_FREE(kMemTempAlloc, events);
}
} // namespace

void SetSphereVisibility(const Plane* planes, int32_t planeCount, const CullingGroupSphere* spheres, int32_t first, int32_t end,
                         uint8_t* states, uint8_t bit, bool clear)
{
    for (int32_t i = first; i < end; ++i)
    {
        const CullingGroupSphere& sphere = spheres[i];
        bool visible = true;
        // A sphere of radius 2 passes at a distance of -1.9 from a plane and fails at exactly -2.
        // The first plane that rejects it ends the loop; without planes every sphere is visible.
        for (int32_t p = 0; p < planeCount && visible; ++p)
            visible = planes[p].GetDistanceToPoint(sphere.centre) > -sphere.radius;
        if (visible)
            states[i] |= bit;
        else if (clear)
            states[i] &= static_cast<uint8_t>(~bit);
    }
}

void ComputeDistanceBands(const Vector3f& reference, const float* squaredLimits, int32_t limitCount, const CullingGroupSphere* spheres,
                          int32_t first, int32_t end, uint8_t* states)
{
    for (int32_t i = first; i < end; ++i)
    {
        const Vector3f offset = spheres[i].centre - reference;
        // This is the squared tangent length, not the squared distance to the surface. At distance
        // 5 with radius 3 it is 25 - 9 = 16, which is above a limit of 3 (stored as 9) although
        // the surface is only 2 away. A reference point inside the sphere gives a negative value
        // and so band 0.
        const float t = Dot(offset, offset) - spheres[i].radius * spheres[i].radius;
        int32_t band = 0;
        for (int32_t b = 0; b < limitCount; ++b)
            band += t > squaredLimits[b] ? 1 : 0;
        // Capped at 127 so that a long list of limits cannot spill into the visible bit.
        states[i] = static_cast<uint8_t>(std::min<int32_t>(band, kCullingGroupBandMask));
    }
}

int32_t CullingGroupJobCount(int32_t totalSpheres, int32_t workerThreads)
{
    if (totalSpheres <= 0)
        return 0;
    if (workerThreads <= 0)
        return 1;
    // Rounds up to whole batches of 256. With 3 workers, 1000 spheres need 4 jobs by size, while
    // 5000 would need 20 and are held to 2 * 3 + 2 = 8.
    const int32_t bySize = (totalSpheres + kSpheresPerCullingGroupJob - 1) / kSpheresPerCullingGroupJob;
    return std::min({2 * workerThreads + 2, bySize, kMaxCullingGroupJobs});
}

void ScheduleCullingGroupJobs(const dynamic_array<CullingGroup*>& groups, const CullingParameters& parameters, InstanceID camera,
                              CullResults& /*results*/, JobFence& fence)
{
    // The cull's results would give the occlusion query; the spheres are
    // tested against the planes alone (docs/decisions/runtime-camera-cullinggroup.md#spheres-are-tested-against-the-culls).
    if (groups.empty())
        return;
    int64_t total = 0;
    for (const CullingGroup* group : groups)
        total += static_cast<int64_t>(group->m_Spheres.size());
    const int32_t jobCount = CullingGroupJobCount(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), GetJobWorkerThreadCount());
    if (jobCount == 0)
        return;

    const size_t recordOffset = AlignUp(sizeof(CullingGroupJobData), alignof(CullingGroupJobRecord));
    const size_t sliceOffset = AlignUp(recordOffset + groups.size() * sizeof(CullingGroupJobRecord), alignof(CullingGroupSlice));
    // Every group gives one slice, and every job boundary splits at most one.
    const size_t sliceCapacity = groups.size() + static_cast<size_t>(jobCount);
    // With 3 groups and 4 jobs there is room for 7 slices.
    char* block = static_cast<char*>(
        VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sliceOffset + sliceCapacity * sizeof(CullingGroupSlice), alignof(CullingGroupJobData)));
    CullingGroupJobData* data = new (block) CullingGroupJobData();
    data->records = reinterpret_cast<CullingGroupJobRecord*>(block + recordOffset);
    data->slices = reinterpret_cast<CullingGroupSlice*>(block + sliceOffset);
    data->planeCount = std::clamp(parameters.cullingPlaneCount, 0, kMaxCullingPlanes);
    std::copy(parameters.cullingPlanes, parameters.cullingPlanes + data->planeCount, data->planes);

    for (size_t g = 0; g < groups.size(); ++g)
    {
        CullingGroup& group = *groups[g];
        const bool bands = !group.m_BandDistances.empty();
        int32_t mode = bands ? kCullingGroupDistance : kCullingGroupNothing;
        // Only the group's target camera tests visibility; for other cameras the group gets its
        // bands or has its visible bits cleared.
        if (group.m_TargetCamera == camera)
            mode = bands ? kCullingGroupVisibilityAndDistance : kCullingGroupVisibility;
        // Limited to the modes with bands: without any, the band count is 0 and every sphere would
        // count as beyond the last one.
        const bool clearBeyond =
            (mode == kCullingGroupDistance || mode == kCullingGroupVisibilityAndDistance) && group.m_VisibleBeyondLastBand == 0;
        data->records[g] = CullingGroupJobRecord{group.m_Spheres.data(),
                                                 mode,
                                                 group.GetReferencePoint(),
                                                 group.m_BandDistances.data(),
                                                 static_cast<int32_t>(group.m_BandDistances.size()),
                                                 static_cast<uint8_t>(clearBeyond ? 1 : 0),
                                                 group.m_States.data()};
    }

    // Rounded up, so the jobs together can hold every sphere. Groups of 250 and 350 spheres in 3
    // jobs give a quota of 200: job 0 takes 0-200 of the first group, job 1 its 200-250 and 0-150
    // of the second, job 2 the remaining 150-350. The slice bounds become 0, 1, 3, 4.
    const int64_t quota = (total + jobCount - 1) / jobCount;
    int32_t job = 0;
    int32_t sliceCount = 0;
    int64_t filled = 0;
    data->jobSlices[0] = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const int32_t count = static_cast<int32_t>(groups[g]->m_Spheres.size());
        int32_t position = 0;
        while (position < count)
        {
            const int32_t take = static_cast<int32_t>(std::min<int64_t>(count - position, quota - filled));
            data->slices[sliceCount++] = CullingGroupSlice{static_cast<int32_t>(g), position, position + take};
            position += take;
            filled += take;
            // The last job is not closed here. Since the quota was rounded up, it can be full only
            // when no spheres are left, so take never becomes 0 inside the loop.
            if (filled == quota && job < jobCount - 1)
            {
                data->jobSlices[++job] = sliceCount;
                filled = 0;
            }
        }
    }
    // Writes the end of the last job, which the loop above leaves open.
    while (job < jobCount)
        data->jobSlices[++job] = sliceCount;

    // The block belongs to the jobs from here on and is freed by the callback, so data must not be
    // used after this call.
    ScheduleJobForEach(fence, &CullingGroupJob, data, jobCount, &FreeCullingGroupJobData);
}

void SendVisibleChangeEvents(CullingGroup& group, CullingGroupEventDelivery deliver)
{
    SendChangeEvents(group, true, deliver);
}

void SendRemainingChangeEvents(CullingGroup& group, CullingGroupEventDelivery deliver)
{
    SendChangeEvents(group, false, deliver);
}

void EvaluateCullingGroups(const dynamic_array<CullingGroup*>& groups, const CullingParameters& parameters, InstanceID camera,
                           CullResults& results, JobFence& fence, CullingGroupEventDelivery deliver)
{
    ScheduleCullingGroupJobs(groups, parameters, camera, results, fence);
    SyncFence(fence);
    // A script's handler may dispose of groups (the last group then takes
    // the freed place) or make new ones (appended): the list is read anew
    // after each delivery, and a group whose place another took gets no
    // second delivery. A group moved below the walk keeps its changes for
    // the next cull.
    size_t i = 0;
    while (i < groups.size())
    {
        // After a delivery this pointer may be dead. It is only compared with the list, and used
        // again only when it is still in its slot.
        CullingGroup* group = groups[i];
        if (group->m_TargetCamera != camera)
        {
            ++i;
            continue;
        }
        SendVisibleChangeEvents(*group, deliver);
        if (i < groups.size() && groups[i] == group)
            SendRemainingChangeEvents(*group, deliver);
        // If A's handler disposes of A in the list A, B, C, then C moves into slot 0. The index
        // stays at 0, so C is handled next instead of being skipped.
        if (i < groups.size() && groups[i] == group)
            ++i;
    }
}

void DeliverCullingGroupEventsToScript(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    ScriptingMethod method = GetCoreScriptingClasses().cullingGroupSendEvents;
    // The changes were already marked as sent, so without the method they are dropped and not
    // offered again.
    if (method == nullptr)
        return;
    ScriptingObjectRef object = GetScriptingObjectFromHandle(group.m_ManagedObject);
    ScriptingMethodCall call(method);
    call.AddObject(object.Get());
    call.AddIntPtr(reinterpret_cast<intptr_t>(events));
    call.AddInt(count);
    call.Invoke();
}
