/*
 * Cuts `count` items into consecutive ranges of equal size, the last one possibly shorter, with
 * the number of ranges bounded by the worker count or by the caller.
 */
#include "Runtime/Jobs/JobRanges.h"

#include <algorithm>

#include "Runtime/Jobs/JobQueue.h"

static int CeilDivide(int value, int divisor)
{
    // Widened so that a value near the int limit does not overflow; the divisor must be positive.
    return static_cast<int>((static_cast<long long>(value) + divisor - 1) / divisor);
}

static int WriteRanges(JobRange* ranges, int count, int perRange)
{
    if (count <= 0)
    {
        // Even with no items one empty range is written, so the array needs room for it.
        ranges[0] = JobRange{0, 0, 0};
        return 0;
    }
    const int rangeCount = CeilDivide(count, perRange);
    for (int i = 0; i < rangeCount; ++i)
    {
        const int start = i * perRange;
        ranges[i] = JobRange{start, std::min(perRange, count - start), rangeCount};
    }
    return rangeCount;
}

int SplitIntoJobRanges(JobRange* ranges, int count, int minimumPerJob)
{
    if (count <= 0)
        return WriteRanges(ranges, count, 1);
    const int workers = GetJobWorkerThreadCount();
    int desired = 1;
    if (workers > 0)
    {
        desired = std::min(2 * workers + 2, CeilDivide(count, std::max(minimumPerJob, 1)));
        desired = std::min(desired, kMaxJobRanges);
    }
    // Rounding up may give fewer ranges than desired, never more: 10 items for 6 ranges become 5
    // ranges of 2.
    return WriteRanges(ranges, count, CeilDivide(count, desired));
}

int CalculateJobCount(int count, int perJob)
{
    const int workers = GetJobWorkerThreadCount();
    if (workers <= 0)
        return 1;
    int jobs = CeilDivide(std::max(count, 0), std::max(perJob, 1));
    jobs = std::min({jobs, 2 * workers + 2, kMaxJobRanges, workers});
    // No items would give 0 jobs; the answer is at least 1.
    return std::max(jobs, 1);
}

int SplitJobRanges(JobRange* ranges, int count, int jobCount)
{
    if (count <= 0)
        return WriteRanges(ranges, count, 1);
    jobCount = std::clamp(jobCount, 1, kMaxJobRanges);
    return WriteRanges(ranges, count, CeilDivide(count, jobCount));
}
