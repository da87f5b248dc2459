/*
 * Tests a wrapper that constructs its object on first use, under a given memory label, and can
 * destroy it and build it again. Two counters record constructions and destructions, which shows
 * that racing threads share one object and that none is destroyed twice. The last test runs the
 * initialize and cleanup passes on a callback list of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Atomic because the constructor may run on whichever of the racing threads gets there first.
std::atomic<int> g_Constructed{0};
std::atomic<int> g_StaticsDestroyed{0};

struct CountedStatic
{
    CountedStatic() : value(42) { g_Constructed.fetch_add(1); }
    ~CountedStatic() { g_StaticsDestroyed.fetch_add(1); }
    int value;
};

// Its alignment of 64 is above the 16 that the test asks for, so the wrapper has to raise the
// request.
struct alignas(64) Wide
{
    char bytes[64];
};

class RuntimeStaticTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are shared by the tests here, which compare absolute counts and so need to
        // start from 0.
        g_Constructed = 0;
        g_StaticsDestroyed = 0;
    }
};
} // namespace

TEST_F(RuntimeStaticTest, ConstructedExactlyOnceWhenEightThreadsRaceOnFirstUse)
{
    constexpr int kThreads = 8;
    RuntimeStatic<CountedStatic> object(kMemDefault);
    std::vector<CountedStatic*> seen(kThreads, nullptr);
    // Holds the threads until the eighth arrives, so that their first calls to Get() overlap as
    // far as possible.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // i is captured by value because the loop changes it while threads are starting. Each
        // thread writes its own slot of a vector already at full size, so the writes need no lock.
        threads.emplace_back(
            [&, i]
            {
                start.arrive_and_wait();
                seen[i] = object.Get();
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(g_Constructed.load(), 1);
    for (CountedStatic* pointer : seen)
        EXPECT_EQ(pointer, seen[0]);
    EXPECT_EQ(seen[0]->value, 42);
}

TEST_F(RuntimeStaticTest, DestroyFreesAndTheNextUseConstructsAgain)
{
    {
        RuntimeStatic<CountedStatic> object(kMemDefault);
        EXPECT_FALSE(object.IsCreated());
        EXPECT_EQ(object->value, 42);
        EXPECT_TRUE(object.IsCreated());

        object.Destroy();
        EXPECT_FALSE(object.IsCreated());
        EXPECT_EQ(g_StaticsDestroyed.load(), 1);
        // A second call finds nothing to destroy, so the count stays at 1.
        object.Destroy();
        EXPECT_EQ(g_StaticsDestroyed.load(), 1);

        EXPECT_EQ((*object).value, 42);
        EXPECT_EQ(g_Constructed.load(), 2);
    }
    // Going out of scope (process exit for a global) destroys what is left.
    EXPECT_EQ(g_StaticsDestroyed.load(), 2);
}

TEST_F(RuntimeStaticTest, KeepsLabelAlignmentAndTruncatedNames)
{
    RuntimeStatic<Wide> wide(kMemManager, 16, "Managers", "AVeryLongNameThatDoesNotFitInThirtyTwoBytes");
    EXPECT_EQ(wide.GetLabel(), kMemManager);
    EXPECT_EQ(wide.GetAlignment(), 64u); // raised to the type's own alignment
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.Get()) % 64, 0u);
    EXPECT_STREQ(wide.GetAreaName(), "Managers");
    // 31 characters are kept, which leaves room for the terminator in kNameSize.
    EXPECT_STREQ(wide.GetName(), "AVeryLongNameThatDoesNotFitInTh");
    EXPECT_EQ(strlen(wide.GetName()), RuntimeStaticBase::kNameSize - 1);

    // A null name is stored as empty text, so the getter still returns a readable string.
    wide.SetNames(nullptr, "Other");
    EXPECT_STREQ(wide.GetAreaName(), "");
    EXPECT_STREQ(wide.GetName(), "Other");
}

TEST_F(RuntimeStaticTest, InitializePassCreatesAndCleanupPassDestroys)
{
    // Sets the process-wide callbacks aside, so the two passes run for the objects made below and
    // not for other statics. The swap at the end puts them back, after both objects are gone.
    InitCleanupList saved;
    saved.Swap(GetInitCleanupList());
    {
        RuntimeStatic<CountedStatic> eager(kMemDefault, 16, "", "", kRuntimeStaticCreateAtInitialize);
        RuntimeStatic<CountedStatic> lazy(kMemDefault);

        RunInitializeCallbacks();
        EXPECT_TRUE(eager.IsCreated());
        EXPECT_FALSE(lazy.IsCreated());
        EXPECT_EQ(g_Constructed.load(), 1);

        // Creates the lazy object by use, to show that the cleanup pass also destroys objects the
        // initialize pass did not make.
        lazy.Get();
        RunCleanupCallbacks();
        EXPECT_FALSE(eager.IsCreated());
        EXPECT_FALSE(lazy.IsCreated());
        EXPECT_EQ(g_StaticsDestroyed.load(), 2);
    }
    // Still 2: the destructors found both objects already destroyed.
    EXPECT_EQ(g_StaticsDestroyed.load(), 2);
    saved.Swap(GetInitCleanupList());
}
