/*
 * Checks on one thread which drain runs a callback, depending on the frame it was queued for. Each
 * callback adds its name to a shared list, and the tests compare that list after each drain.
 * Queued callbacks and the current queue are global state, so each test drains whatever it queued.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/EndOfFrameCallbacks.h"

namespace
{
// Shared by all callbacks here, so each test clears it first.
std::vector<std::string> s_EndOfFrameRuns;

class RecordingCallback : public EndOfFrameCallback
{
public:
    explicit RecordingCallback(const char* name, EndOfFrameCallback* queueDuringRun = nullptr)
        : m_Name(name), m_QueueDuringRun(queueDuringRun)
    {
    }
    void Run() override
    {
        s_EndOfFrameRuns.push_back(m_Name);
        // Queues for the current frame from inside a drain, the case that the second test relies
        // on.
        if (m_QueueDuringRun != nullptr)
            QueueEndOfFrameCallback(m_QueueDuringRun, false);
    }

private:
    const char* m_Name;
    EndOfFrameCallback* m_QueueDuringRun;
};

TEST(EndOfFrameCallbacks, ThisFrameThenNextFrame)
{
    s_EndOfFrameRuns.clear();
    RecordingCallback a("A");
    RecordingCallback b("B");
    RecordingCallback c("C");
    QueueEndOfFrameCallback(&a, false);
    QueueEndOfFrameCallback(&b, true);
    QueueEndOfFrameCallback(&c, false);
    RunEndOfFrameCallbacks();
    EXPECT_EQ(s_EndOfFrameRuns, (std::vector<std::string>{"A", "C"}));
    RunEndOfFrameCallbacks();
    EXPECT_EQ(s_EndOfFrameRuns, (std::vector<std::string>{"A", "C", "B"}));
    // A third drain adds nothing: a callback runs once for each time it is queued.
    RunEndOfFrameCallbacks();
    EXPECT_EQ(s_EndOfFrameRuns.size(), 3u);
}

TEST(EndOfFrameCallbacks, EmptyDrainOnlyFlipsAndLateQueueingRunsInTheSameDrain)
{
    s_EndOfFrameRuns.clear();
    RecordingCallback next("next");
    // An empty drain flips: "next frame" now names the queue that was current.
    RunEndOfFrameCallbacks();
    QueueEndOfFrameCallback(&next, true);
    RunEndOfFrameCallbacks();
    EXPECT_TRUE(s_EndOfFrameRuns.empty());
    RunEndOfFrameCallbacks();
    EXPECT_EQ(s_EndOfFrameRuns, (std::vector<std::string>{"next"}));

    s_EndOfFrameRuns.clear();
    RecordingCallback late("late");
    RecordingCallback early("early", &late);
    QueueEndOfFrameCallback(&early, false);
    // late is queued while early runs, and this same drain must still pick it up.
    RunEndOfFrameCallbacks();
    EXPECT_EQ(s_EndOfFrameRuns, (std::vector<std::string>{"early", "late"}));
}
} // namespace
