#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

struct CullingParameters;
struct IndexList;
struct OcclusionCullingData;
struct OcclusionVisibility;
struct OcclusionQuery;
struct SceneNode;

// The occlusion module's interface as culling asks it
// (GetOcclusionInterface). This build has no occlusion module: the seam
// stays null and cameras cull without occlusion. The module that comes
// installs itself at its start-up.
//
// Threads: visibility handles are made and released on the main thread;
// queries run on culling jobs.
class IOcclusion
{
public:
    virtual ~IOcclusion() = default;
    // The number of cells of the data: the capacity of a visibility list
    // made over it.
    virtual int32_t GetCellCount(const OcclusionCullingData& data) = 0;
    // A visibility handle that writes the visible static node indices into
    // the caller's buffer (room for GetCellCount entries).
    virtual OcclusionVisibility* CreateVisibility(const OcclusionCullingData& data, int32_t* buffer) = 0;
    virtual void ReleaseVisibility(OcclusionVisibility* visibility) = 0;
    virtual void ReleaseQuery(OcclusionQuery* query) = 0;
    // A query for one cull, made on the main thread before its culling jobs
    // and released with ReleaseQuery once they are done.
    virtual OcclusionQuery* CreateQuery(const CullingParameters& parameters) = 0;
    // Removes the nodes the query finds occluded from the list, keeping the
    // others in order (called from culling jobs).
    virtual void CullNodes(OcclusionQuery* query, const SceneNode* nodes, IndexList& list) = 0;

    // A camera cull's visibility query, split over jobs: a query object per
    // job (made on the main thread over the data, mode 2), each job's query
    // by its index of the job count (non-zero: the cull goes on without
    // occlusion), then all jobs' objects combined into the cull's visibility.
    // Objects are released through ReleaseQuery. A module without this query
    // makes no objects, answers 0 and combines nothing.
    virtual OcclusionQuery* CreateVisibilityQuery(const OcclusionCullingData* data, int32_t mode)
    {
        (void)data;
        (void)mode;
        return nullptr;
    }
    virtual uint8_t RunVisibilityQuery(OcclusionQuery* query, const CullingParameters& parameters, int32_t jobIndex, int32_t jobCount)
    {
        (void)query;
        (void)parameters;
        (void)jobIndex;
        (void)jobCount;
        return 0;
    }
    virtual void CombineVisibilityQueries(OcclusionVisibility* visibility, const OcclusionCullingData* data, OcclusionQuery* const* queries,
                                          int32_t jobCount)
    {
        (void)visibility;
        (void)data;
        (void)queries;
        (void)jobCount;
    }
};
VELTO_SEAM_OPTIONAL(IOcclusion, GetOcclusionInterface, "VeltoOcclusion")
