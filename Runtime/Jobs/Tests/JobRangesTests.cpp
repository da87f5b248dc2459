/*
 * Checks how many workers and jobs the job system chooses and how it cuts an item count into
 * ranges. The split tests run through tables of cases: each array of records is first filled with
 * -1, handed to the splitting function, then compared with the expected ranges along with the
 * returned count. The worker count is global state, so the fixture creates three workers for its
 * tests and takes them down after each one, while the test without workers asserts that there are
 * none.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif

#include "Runtime/Jobs/Jobs.h"

namespace
{
struct Range
{
    int start;
    int count;
};

bool operator==(const Range& a, const Range& b)
{
    return a.start == b.start && a.count == b.count;
}

// Found by gtest through argument-dependent lookup, so a failed vector comparison prints as (0,13)
// rather than raw bytes.
void PrintTo(const Range& range, std::ostream* out)
{
    *out << "(" << range.start << "," << range.count << ")";
}

struct SplitCase
{
    int count;
    int perJob;
    std::vector<Range> expected;
};

// Checks the records and that each carries the number of ranges written.
void ExpectRanges(int written, const JobRange (&ranges)[kMaxJobRanges], const SplitCase& split)
{
    // Names the case in a failure, since the lines below are shared by every table.
    SCOPED_TRACE(testing::Message() << "count " << split.count << ", per job " << split.perJob);
    // Stops this helper on a wrong count, so the loop below reads no more records than the case
    // expects.
    ASSERT_EQ(static_cast<int>(split.expected.size()), written);
    std::vector<Range> actual;
    for (int i = 0; i < written; ++i)
    {
        actual.push_back(Range{ranges[i].start, ranges[i].count});
        EXPECT_EQ(written, ranges[i].totalJobCount);
    }
    EXPECT_EQ(split.expected, actual);
    // Even when nothing is written, the first record must be zeroed; the -1 put there by Fill
    // would show if it were left alone.
    if (written == 0)
    {
        EXPECT_EQ(0, ranges[0].start);
        EXPECT_EQ(0, ranges[0].count);
        EXPECT_EQ(0, ranges[0].totalJobCount);
    }
}

// Ranges laid end to end, the last with its own size: Even(8, 13, 9) starts at 0, 13, up to 91 and
// covers 7 x 13 + 9 = 100 items.
std::vector<Range> Even(int ranges, int size, int last)
{
    std::vector<Range> result;
    for (int i = 0; i < ranges; ++i)
        result.push_back(Range{i * size, i == ranges - 1 ? last : size});
    return result;
}

void Fill(JobRange (&ranges)[kMaxJobRanges])
{
    for (JobRange& range : ranges)
        range = JobRange{-1, -1, -1};
}
} // namespace

TEST(JobWorkerCount, IsTheProcessorCountMinusOneHeldToOneAndOneHundredTwentyEight)
{
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {8, 7}, {129, 128}, {512, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], CalculateJobWorkerThreadCount(c[0])) << c[0] << " processors";
}

#if defined(__linux__)
// A pinned thread (as a container's share or `taskset` gives a process) counts
// only its processors, not the machine's.
TEST(JobWorkerCount, CountsOnlyTheProcessorsTheProcessMayRunOn)
{
    int counted = 0, one = 0, all = 0;
    // On Linux the affinity set with pid 0 is the calling thread's, so pinning a short-lived
    // thread leaves the test's own thread as it was.
    std::thread pinned(
        [&]
        {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
            all = CPU_COUNT(&allowed);
            counted = AvailableProcessorCount();
            int first = 0;
            while (!CPU_ISSET(first, &allowed))
                ++first;
            cpu_set_t single;
            CPU_ZERO(&single);
            CPU_SET(first, &single);
            ASSERT_EQ(0, sched_setaffinity(0, sizeof(single), &single));
            one = AvailableProcessorCount();
        });
    pinned.join();
    EXPECT_EQ(counted, all);
    EXPECT_EQ(one, 1);
}
#endif

TEST(JobRangesWithoutWorkers, EverythingIsOneJob)
{
    ASSERT_EQ(0, GetJobWorkerThreadCount());
    const SplitCase cases[] = {
        {100, 1, {{0, 100}}}, {100, 7, {{0, 100}}}, {5, 10, {{0, 5}}}, {1, 1, {{0, 1}}}, {0, 1, {}},
    };
    for (const SplitCase& split : cases)
    {
        JobRange ranges[kMaxJobRanges];
        Fill(ranges);
        ExpectRanges(SplitIntoJobRanges(ranges, split.count, split.perJob), ranges, split);
    }
    // The job count stays at least one even for no items, though the split above writes no range
    // for them.
    EXPECT_EQ(1, CalculateJobCount(100, 1));
    EXPECT_EQ(1, CalculateJobCount(0, 1));
    EXPECT_EQ(1, CalculateJobCount(5, 10));
}

class JobRangesWithThreeWorkers : public testing::Test
{
protected:
    void SetUp() override { CreateJobQueues(3); }
    void TearDown() override
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }
};

TEST_F(JobRangesWithThreeWorkers, SplitIntoJobRangesMakesAtMostEightJobs)
{
    ASSERT_EQ(3, GetJobWorkerThreadCount());
    // Desired jobs = min(2 x 3 + 2, ceil(count / minimum)); ranges of
    // ceil(count / desired) items, the last one the remainder.
    const SplitCase cases[] = {
        {100, 1, Even(8, 13, 9)},
        {1000, 100, Even(8, 125, 125)},
        {10, 1, Even(5, 2, 2)},
        {17, 1, Even(6, 3, 2)},
        {10, 4, {{0, 4}, {4, 4}, {8, 2}}},
        {5, 10, {{0, 5}}},
        {8, 1, Even(8, 1, 1)},
        {100, 0, Even(8, 13, 9)},
        {100, -5, Even(8, 13, 9)},
        {0, 1, {}},
        {-3, 1, {}},
    };
    // Rounding the size up can give fewer ranges than desired: 17 items want 8 jobs, ceil(17 / 8)
    // is 3, and 3 items each fill only 6 ranges.
    for (const SplitCase& split : cases)
    {
        JobRange ranges[kMaxJobRanges];
        Fill(ranges);
        ExpectRanges(SplitIntoJobRanges(ranges, split.count, split.perJob), ranges, split);
    }
}

TEST_F(JobRangesWithThreeWorkers, CalculateJobCountIsHeldToTheWorkerCount)
{
    const int cases[][3] = {
        // count, per job, jobs
        {100, 10, 3}, {100, 50, 2}, {2, 1, 2}, {3, 1, 3}, {5, 10, 1}, {0, 5, 1}, {100, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[2], CalculateJobCount(c[0], c[1])) << c[0] << " items, " << c[1] << " per job";
}

TEST(SplitJobRanges, CutsIntoEqualRangesWithTheRestLast)
{
    // The second number here is the count of ranges wanted, not items per job: 10 items in 4
    // ranges gives ceil(10 / 4) = 3 each and 1 left. No workers are needed for several ranges.
    const SplitCase cases[] = {
        {10, 4, {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {9, 4, {{0, 3}, {3, 3}, {6, 3}}},
        {10, 6, Even(5, 2, 2)},
        {10, 1, {{0, 10}}},
        {10, 0, {{0, 10}}},
        {40, 100, Even(14, 3, 1)},
        {0, 4, {}},
    };
    for (const SplitCase& split : cases)
    {
        JobRange ranges[kMaxJobRanges];
        Fill(ranges);
        ExpectRanges(SplitJobRanges(ranges, split.count, split.perJob), ranges, split);
    }
}
