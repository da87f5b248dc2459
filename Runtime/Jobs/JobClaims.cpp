#include <algorithm>

#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"

// The jobs of a group of several are claimed from one counter, a grain at a
// time: a claim is one atomic step, whichever thread makes it, and a thread
// that finds the counter at the end knows that nothing is left without
// looking anywhere else. The grain gives each thread that can help two
// claims, so that a thread held up holds at most half its share of the work.
// Claims are not cheap: the counter's line moves to each claiming thread in
// turn, so the claims of a group follow each other at the pace of one line
// move each (on a loaded virtual machine about 150 ns). Four claims per
// thread made a for-each of short jobs wait on that line more than it ran
// them (10,000 empty jobs on eight threads: 32 claims, 6.5 us, against 4.9
// us with 16).
namespace
{
constexpr int kGrainsPerThread = 2;
} // namespace

void SetGroupGrain(JobGroup* group, int jobCount, int threads)
{
    DebugAssert(jobCount >= 2 && threads >= 1);
    // Set back to 0 when the group was last freed.
    DebugAssert(group->nextIndex.load(std::memory_order_relaxed) == 0);
    const int64_t grains = static_cast<int64_t>(threads) * kGrainsPerThread;
    group->grain = static_cast<int>(std::max<int64_t>(1, jobCount / grains));
}

bool ClaimGrain(JobGroup* group, int& begin, int& end)
{
    const uint64_t count = static_cast<uint64_t>(group->claimCount);
    // A look first: once every job is claimed, the threads that come by
    // leave the line shared instead of each taking it to write.
    if (group->nextIndex.load(std::memory_order_relaxed) >= count)
        return false;
    const uint64_t first = group->nextIndex.fetch_add(static_cast<uint64_t>(group->grain), std::memory_order_relaxed);
    if (first >= count)
        return false;
    begin = static_cast<int>(first);
    end = static_cast<int>(std::min<uint64_t>(first + static_cast<uint64_t>(group->grain), count));
    return true;
}

bool HasUnclaimedGrains(const JobGroup* group)
{
    return group->nextIndex.load(std::memory_order_relaxed) < static_cast<uint64_t>(group->claimCount);
}
