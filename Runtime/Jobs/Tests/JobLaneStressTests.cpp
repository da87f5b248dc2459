#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Jobs/JobLane.h"

namespace
{
// The lane never looks inside the groups it holds: entries are addresses in
// an array of bytes, one a pushed item, so that an entry tells its item.
struct LaneItems
{
    explicit LaneItems(int count) : bytes(new char[count]), takes(new std::atomic<int>[count]), count(count)
    {
        for (int i = 0; i < count; ++i)
            takes[i].store(0, std::memory_order_relaxed);
    }
    JobGroup* Entry(int item) const { return reinterpret_cast<JobGroup*>(bytes.get() + item); }
    int Item(const JobGroup* entry) const { return static_cast<int>(reinterpret_cast<const char*>(entry) - bytes.get()); }

    std::unique_ptr<char[]> bytes;
    std::unique_ptr<std::atomic<int>[]> takes;
    int count;
};

// What one taker saw: items out of range, and items taken out of the order
// they were pushed in (a lane is first in, first out, for every taker; an
// item pushed as a run of entries may come several times in a row).
struct TakerRecord
{
    int taken = 0;
    int outOfRange = 0;
    int outOfOrder = 0;
    int last = -1;
    bool runs = false;

    void Note(const LaneItems& items, const JobGroup* entry)
    {
        const int item = items.Item(entry);
        if (item < 0 || item >= items.count)
        {
            ++outOfRange;
            return;
        }
        items.takes[item].fetch_add(1, std::memory_order_relaxed);
        if (item < last || (item == last && !runs))
            ++outOfOrder;
        last = item;
        ++taken;
    }
};

struct LaneRound
{
    const char* name;
    int items;
    int thieves;
    // Items the owner pushes before it takes one back itself; bursts past the
    // lane's first ring (256 cells) make it grow while thieves read it.
    int burst;
    // Thieves steal up to this many at a time (half of those present at most);
    // 1 takes one entry a try, as a thread waiting for a fence does.
    int stealMost;
    // Entries each item is pushed as, published together (a group of
    // several jobs gets one entry per worker).
    int run;
};
} // namespace

// The owner pushes and takes from its lane while thieves steal from it, as a
// worker's lane is used: every entry pushed is taken exactly once, each taker
// gets its items in the order they were pushed, and none is lost when the
// ring grows under the thieves, also when each item is pushed as a run of
// entries published with one store of the tail.
TEST(JobLaneStress, OwnerPushesAndTakesAgainstSeveralThievesAndEveryItemIsTakenExactlyOnce)
{
    const LaneRound rounds[] = {
        {"four thieves stealing halves", 200000, 4, 24, 16, 1},
        {"six thieves one at a time", 200000, 6, 12, 1, 1},
        {"bursts that grow the ring", 60000, 4, 1500, 16, 1},
        {"runs of seven published together", 40000, 6, 8, 16, 7},
        {"runs that grow the ring", 20000, 4, 300, 16, 13},
    };
    for (const LaneRound& round : rounds)
    {
        LaneItems items(round.items);
        JobLane lane;
        std::atomic<bool> ownerDone{false};
        std::vector<TakerRecord> records(static_cast<size_t>(round.thieves) + 1);
        for (TakerRecord& record : records)
            record.runs = round.run > 1;
        std::vector<std::thread> thieves;
        for (int t = 0; t < round.thieves; ++t)
        {
            thieves.emplace_back(
                [&, t]
                {
                    TakerRecord& record = records[static_cast<size_t>(t) + 1];
                    JobGroup* stolen[16];
                    for (;;)
                    {
                        // Once the owner is done, whatever is left is taken to the end.
                        const bool last = ownerDone.load(std::memory_order_acquire);
                        const int taken = round.stealMost == 1 ? lane.Take(stolen, 1, false) : lane.Steal(stolen, round.stealMost);
                        for (int i = 0; i < taken; ++i)
                            record.Note(items, stolen[i]);
                        if (taken == 0 && last)
                            return;
                    }
                });
        }
        TakerRecord& owner = records[0];
        int pushed = 0;
        while (pushed < round.items)
        {
            for (int i = 0; i < round.burst && pushed < round.items; ++i)
                lane.Push(items.Entry(pushed++), round.run);
            JobGroup* entry = nullptr;
            if (lane.Take(&entry, 1, false) == 1)
                owner.Note(items, entry);
        }
        ownerDone.store(true, std::memory_order_release);
        for (std::thread& thief : thieves)
            thief.join();
        EXPECT_FALSE(lane.MaybeHasEntries()) << round.name;

        int taken = 0;
        for (const TakerRecord& record : records)
        {
            taken += record.taken;
            EXPECT_EQ(0, record.outOfRange) << round.name;
            EXPECT_EQ(0, record.outOfOrder) << round.name;
        }
        EXPECT_EQ(round.items * round.run, taken) << round.name;
        int wrong = 0;
        int firstWrong = -1;
        for (int i = 0; i < round.items; ++i)
        {
            if (items.takes[i].load(std::memory_order_relaxed) != round.run)
            {
                if (wrong++ == 0)
                    firstWrong = i;
            }
        }
        EXPECT_EQ(0, wrong) << round.name << ": item " << firstWrong << " taken " << (firstWrong >= 0 ? items.takes[firstWrong].load() : 0)
                            << " times";
    }
}
