#include <algorithm>

#include "Runtime/Jobs/JobPools.h"
#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"

// A for-each group's indices are cut into one slice per thread that can help.
// Each thread claims chunks from the front of its own slice, on a line that
// no other thread writes while the slice lasts; a thread whose slice is empty
// takes the back half of the fullest other slice into its own (the whole of
// one whose thread has not started on it), where others may in turn take half
// of it. Claims thus meet only when work runs out.
namespace
{
// A claim takes this share of what is left in the slice (at least one index):
// few claims per slice, and a thread that is held up keeps little of it.
constexpr int kSliceClaimShare = 4;

uint64_t PackSlice(uint32_t begin, uint32_t end)
{
    return static_cast<uint64_t>(end) << 32 | begin;
}

uint32_t SliceBegin(uint64_t range)
{
    return static_cast<uint32_t>(range);
}

uint32_t SliceEnd(uint64_t range)
{
    return static_cast<uint32_t>(range >> 32);
}

uint32_t SliceSize(uint64_t range)
{
    return SliceEnd(range) > SliceBegin(range) ? SliceEnd(range) - SliceBegin(range) : 0;
}

bool ClaimFromFront(JobSlice& slice, uint32_t& begin, uint32_t& end)
{
    uint64_t range = slice.range.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint32_t size = SliceSize(range);
        if (size == 0)
            return false;
        const uint32_t chunk = std::max<uint32_t>(1, size / kSliceClaimShare);
        const uint32_t first = SliceBegin(range);
        if (slice.range.compare_exchange_weak(range, PackSlice(first + chunk, SliceEnd(range)), std::memory_order_relaxed))
        {
            begin = first;
            end = first + chunk;
            return true;
        }
    }
}

uint32_t FirstOfSlice(const JobGroup* group, int slice)
{
    return static_cast<uint32_t>(static_cast<int64_t>(group->jobCount) * slice / group->sliceCount);
}

// Takes the back half (at least one index) of the fullest slice but `home`;
// all of it while nothing was claimed from its front, since then the thread
// it was meant for has not come (and will take half back when it does).
bool StealFromFullest(JobGroup* group, int home, uint32_t& begin, uint32_t& end)
{
    for (;;)
    {
        int fullest = -1;
        uint32_t fullestSize = 0;
        for (int i = 0; i < group->sliceCount; ++i)
        {
            const uint32_t size = i == home ? 0 : SliceSize(group->slices[i].range.load(std::memory_order_relaxed));
            if (size > fullestSize)
            {
                fullest = i;
                fullestSize = size;
            }
        }
        if (fullest < 0)
            return false;
        JobSlice& victim = group->slices[fullest];
        uint64_t range = victim.range.load(std::memory_order_relaxed);
        for (;;)
        {
            const uint32_t size = SliceSize(range);
            if (size == 0)
                break; // emptied meanwhile: look again
            const uint32_t take = SliceBegin(range) == FirstOfSlice(group, fullest) ? size : (size + 1) / 2;
            const uint32_t last = SliceEnd(range);
            if (victim.range.compare_exchange_weak(range, PackSlice(SliceBegin(range), last - take), std::memory_order_relaxed))
            {
                begin = last - take;
                end = last;
                return true;
            }
        }
    }
}
} // namespace

void SplitGroupJobs(JobGroup* group, int jobCount, int threads)
{
    const int count = std::min({jobCount, threads, kJobMaxSlices});
    DebugAssert(count >= 1);
    group->slices = AllocateSlices(count);
    group->sliceCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i)
        group->slices[i].range.store(PackSlice(FirstOfSlice(group, i), FirstOfSlice(group, i + 1)), std::memory_order_relaxed);
}

void FreeGroupSlices(JobGroup* group)
{
    if (group->slices == nullptr)
        return;
    FreeSlices(group->slices, group->sliceCount);
    group->slices = nullptr;
    group->sliceCount = 0;
}

bool ClaimSliceJobs(JobGroup* group, int& begin, int& end)
{
    int home = HomeSliceOf(group);
    if (home >= group->sliceCount)
        home %= group->sliceCount;
    JobSlice& own = group->slices[home];
    uint32_t first = 0;
    uint32_t last = 0;
    for (;;)
    {
        if (ClaimFromFront(own, first, last))
            break;
        if (!StealFromFullest(group, home, first, last))
            return false;
        // The stolen half goes into the own slice, for others to take half of
        // in turn, unless a thread sharing that slice filled it meanwhile.
        uint64_t empty = own.range.load(std::memory_order_relaxed);
        if (last - first == 1 || SliceSize(empty) != 0 ||
            !own.range.compare_exchange_strong(empty, PackSlice(first, last), std::memory_order_relaxed))
            break;
    }
    begin = static_cast<int>(first);
    end = static_cast<int>(last);
    return true;
}

bool HasUnclaimedSliceJobs(const JobGroup* group)
{
    for (int i = 0; i < group->sliceCount; ++i)
    {
        if (SliceSize(group->slices[i].range.load(std::memory_order_relaxed)) != 0)
            return true;
    }
    return false;
}
