/*
 * Loads one NativeInputBridge from several threads at once: four producers and the bridge's
 * polling thread queue events while the test's thread drains them and registers and removes
 * devices. Every stamped event names its source and sequence number. A sender notes the numbers
 * the bridge accepted, and Collect sorts the drained ones by source; equal lists at the end mean
 * that nothing accepted was lost, doubled or reordered. The lists need no lock, because one thread
 * writes each and the comparison waits until the threads have stopped.
 */
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Input/Tests/NativeInputTestSupport.h"

using namespace inputtests;

namespace
{
constexpr uint32_t kProducers = 4;
constexpr uint32_t kEventsPerProducer = 25000;
// Producers 0-3 are the threads, 4 and 5 the two polled devices, 6 the
// devices that come and go.
constexpr uint32_t kChurnSource = kProducers + 2;
constexpr uint32_t kSources = kProducers + 3;
constexpr uint32_t kTag = InputFourCC("STRS");

// Follows the event header directly and is copied with memcpy in both directions, so its place in
// the buffer needs no particular alignment.
struct Stamp
{
    uint32_t tag;
    uint32_t source;
    uint32_t sequence;
};

// The size must cover at least header and stamp and at most kMaxInputEventSize. The result is the
// bridge's own answer, on which the senders' records rest.
bool QueueStamped(NativeInputBridge& bridge, uint32_t source, uint32_t sequence, uint32_t size)
{
    uint8_t bytes[kMaxInputEventSize] = {};
    InputEventHeader header = {};
    header.type = kInputEventText;
    header.sizeInBytes = static_cast<uint16_t>(size);
    header.deviceId = 1;
    std::memcpy(bytes, &header, sizeof(header));
    const Stamp stamp{kTag, source, sequence};
    std::memcpy(bytes + sizeof(header), &stamp, sizeof(stamp));
    // Fills the rest with a pattern Collect can work out again from the stamp: sequence 300 at
    // offset 40 gives 340 modulo 256 = 84. Torn or mixed events then show.
    for (uint32_t i = sizeof(header) + sizeof(stamp); i < size; ++i)
        bytes[i] = static_cast<uint8_t>(sequence + i);
    return bridge.QueueEvent(reinterpret_cast<const InputEventHeader*>(bytes));
}

// Polled at 60 Hz: each poll queues one stamped event from the polling thread.
class PolledDevice : public NativeInputDeviceCallbacks
{
public:
    PolledDevice(NativeInputBridge& bridge, uint32_t source) : m_Bridge(bridge), m_Source(source) {}
    int64_t DeviceCommand(uint32_t, void*, uint32_t) override { return -1; }
    bool NeedsBackgroundUpdate() override { return true; }
    void Update() override
    {
        if (QueueStamped(m_Bridge, m_Source, m_Next, 32))
            accepted.push_back(m_Next);
        // Counts on even after a refusal, so a refused number is missing from both lists and they
        // still agree.
        ++m_Next;
    }
    // Written by the polling thread only; read after it stopped.
    std::vector<uint32_t> accepted;

private:
    NativeInputBridge& m_Bridge;
    uint32_t m_Source;
    uint32_t m_Next = 0;
};

struct Drained
{
    std::vector<std::vector<uint32_t>> sequences = std::vector<std::vector<uint32_t>>(kSources);
    uint32_t malformed = 0;
};

void Collect(const InputEventHeader& event, void* userData)
{
    Drained& drained = *static_cast<Drained*>(userData);
    // Removing a device queues this event from the bridge itself; it carries no stamp and must not
    // count as malformed.
    if (event.type == kInputEventDeviceRemoved)
        return;
    Stamp stamp;
    std::memcpy(&stamp, reinterpret_cast<const uint8_t*>(&event) + sizeof(InputEventHeader), sizeof(stamp));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&event);
    // The source is checked here because it indexes the lists below. Once intact is false, the
    // pattern loop doesn't run or stops.
    bool intact = stamp.tag == kTag && stamp.source < kSources;
    for (uint32_t i = sizeof(InputEventHeader) + sizeof(stamp); intact && i < event.sizeInBytes; ++i)
        intact = bytes[i] == static_cast<uint8_t>(stamp.sequence + i);
    if (!intact)
    {
        ++drained.malformed;
        return;
    }
    drained.sequences[stamp.source].push_back(stamp.sequence);
}

TEST(NativeInputBridgeStressTest, ProducersPollingAndDeviceChurnLoseNoAcceptedEventAndKeepEachProducersOrder)
{
    NativeInputBridge bridge;
    bridge.Initialize();
    bridge.RegisterDevice("{\"type\":\"Stress\"}", nullptr);
    PolledDevice first(bridge, kProducers);
    PolledDevice second(bridge, kProducers + 1);
    bridge.RegisterDevice("{}", &first);
    bridge.RegisterDevice("{}", &second);
    ASSERT_TRUE(bridge.IsPollingThreadRunning());

    // Sized before the threads start: each producer appends to its own inner list, and the outer
    // one doesn't reallocate under them.
    std::vector<std::vector<uint32_t>> accepted(kProducers);
    std::atomic<uint32_t> finished{0};
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p)
    {
        // p is captured by value, as the loop changes it while the threads run.
        producers.emplace_back(
            [&, p]
            {
                // Fixed seeds, different for each producer, repeat the same event sizes in every
                // run.
                std::mt19937 random(p + 1);
                std::uniform_int_distribution<uint32_t> size(sizeof(InputEventHeader) + sizeof(Stamp), 300);
                for (uint32_t sequence = 0; sequence < kEventsPerProducer; ++sequence)
                {
                    // A refused event isn't tried again. The producer goes on to the next number
                    // after yielding, which gives the draining thread a chance to make room.
                    if (QueueStamped(bridge, p, sequence, size(random)))
                        accepted[p].push_back(sequence);
                    else
                        std::this_thread::yield();
                }
                finished.fetch_add(1);
            });
    }

    Drained drained;
    // Keeps removed devices alive until the test ends, so the polling thread can't be left with a
    // destroyed object.
    std::vector<std::unique_ptr<PolledDevice>> churned;
    std::vector<int32_t> churnedIds;
    uint32_t rounds = 0;
    while (finished.load() < kProducers)
    {
        bridge.DrainEvents(&Collect, &drained);
        // Devices come and go while the polling thread reads the lists.
        if (churnedIds.size() < 16 && bridge.GetLastDeviceId() < 4000)
        {
            churned.push_back(std::make_unique<PolledDevice>(bridge, kChurnSource));
            churnedIds.push_back(bridge.RegisterDevice("{}", nullptr));
            churnedIds.push_back(bridge.RegisterDevice("{}", churned.back().get()));
        }
        else if (!churnedIds.empty())
        {
            for (int32_t id : churnedIds)
                bridge.RemoveDevice(id, -1.0);
            churnedIds.clear();
        }
        ++rounds;
    }
    for (std::thread& producer : producers)
        producer.join();
    // The order matters: joining ends the producers, Shutdown ends the polling, and only then can
    // the last drain fetch everything still queued.
    bridge.Shutdown();
    bridge.DrainEvents(&Collect, &drained);

    EXPECT_EQ(0u, drained.malformed);
    uint32_t total = 0;
    for (uint32_t p = 0; p < kProducers; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(accepted[p], drained.sequences[p]);
        total += static_cast<uint32_t>(accepted[p].size());
    }
    EXPECT_EQ(first.accepted, drained.sequences[kProducers]);
    EXPECT_EQ(second.accepted, drained.sequences[kProducers + 1]);
    // Equal lists would also result if every event had been refused, so at least one must have got
    // through.
    EXPECT_GT(total, 0u);
    EXPECT_GT(rounds, 0u);
}
} // namespace
