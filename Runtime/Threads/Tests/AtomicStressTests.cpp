/*
 * Runs the stack and the queue under real contention and accounts for every node afterwards.
 * Producers push prepared nodes that carry their producer and sequence number, and the consuming
 * side uses these to find losses, duplicates and wrong order. The stack is drained by two threads
 * popping, by one thread taking whole lists, and by threads that recycle a tiny pool. The queue is
 * read by one thread only, while four threads enqueue. The node vectors outlive the threads and
 * keep their size, since the containers hold pointers into them.
 */
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
constexpr int kProducers = 4;
// Four producers with this many nodes each make 400000 nodes per test.
constexpr int kNodesPerProducer = 100000;
#if defined(__SANITIZE_THREAD__)
// Fewer rounds under ThreadSanitizer, which slows each atomic operation considerably.
constexpr int kRecycleRounds = 20000;
#else
constexpr int kRecycleRounds = 200000;
#endif

// data[0] = producer, data[1] = sequence number within the producer.
std::vector<AtomicNode> MakeProducerNodes()
{
    std::vector<AtomicNode> nodes(kProducers * kNodesPerProducer);
    for (int p = 0; p < kProducers; ++p)
    {
        for (int i = 0; i < kNodesPerProducer; ++i)
        {
            // Each producer owns one contiguous block, so producers never share a node.
            AtomicNode& node = nodes[p * kNodesPerProducer + i];
            node.data[0] = reinterpret_cast<void*>(static_cast<uintptr_t>(p));
            node.data[1] = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
        }
    }
    return nodes;
}

// Turns the two tags back into the node's place in the vector: producer 2 with sequence 5 gives 2
// * 100000 + 5 = 200005.
size_t IndexOf(const AtomicNode* node)
{
    return reinterpret_cast<uintptr_t>(node->data[0]) * kNodesPerProducer + reinterpret_cast<uintptr_t>(node->data[1]);
}

TEST(AtomicStackStress, FourProducersAndTwoConsumersLoseNothing)
{
    std::vector<AtomicNode> nodes = MakeProducerNodes();
    // One counter for each node, starting at zero; atomic because both consumers write to it.
    std::vector<std::atomic<int>> seen(nodes.size());
    AtomicStack stack;
    std::atomic<int> producersDone{0};

    auto consume = [&]
    {
        for (;;)
        {
            // Must be read before the drain. If it were read afterwards, the last producer could
            // push and finish between the empty Pop and the check, and that node would be left
            // behind.
            const bool lastRound = producersDone.load() == kProducers;
            while (AtomicNode* node = stack.Pop())
                seen[IndexOf(node)].fetch_add(1);
            if (lastRound)
                return;
        }
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kNodesPerProducer; ++i)
                    stack.Push(&nodes[p * kNodesPerProducer + i]);
                // Counted only after the last push, so once all four have been counted no further
                // node can arrive.
                producersDone.fetch_add(1);
            });
    threads.emplace_back(consume);
    threads.emplace_back(consume);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_TRUE(stack.IsEmpty());
    size_t once = 0;
    // Adds 1 only for a count of exactly one, so a lost node (0) and a node handed out twice (2)
    // both lower the total.
    for (const std::atomic<int>& count : seen)
        once += count.load() == 1;
    EXPECT_EQ(nodes.size(), once);
}

// The free-list pattern: a few nodes popped and pushed back by every thread.
// A pop that is fooled by a node coming back (ABA) hands one node to two
// threads, or loses nodes; each holder marks the node to catch it.
TEST(AtomicStackStress, RecycledNodesAreNeverHandedOutTwice)
{
    // Four threads want two nodes each, eight in all, from a pool of four. The same addresses
    // therefore keep returning to the top while other pops are under way, and a null Pop is normal
    // here.
    constexpr int kPoolNodes = 4;
    std::vector<AtomicNode> nodes(kPoolNodes);
    std::vector<std::atomic<int>> holders(kPoolNodes);
    AtomicStack stack;
    for (int i = 0; i < kPoolNodes; ++i)
    {
        nodes[i].data[0] = reinterpret_cast<void*>(static_cast<uintptr_t>(i));
        stack.Push(&nodes[i]);
    }
    std::atomic<int> doubleHandouts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kProducers; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < kRecycleRounds; ++round)
                {
                    AtomicNode* first = stack.Pop();
                    AtomicNode* second = stack.Pop();
                    for (AtomicNode* node : {first, second})
                    {
                        // fetch_add returns the number of holders before this one, so anything but
                        // 0 means another thread has the node now.
                        if (node && holders[reinterpret_cast<uintptr_t>(node->data[0])].fetch_add(1) != 0)
                            doubleHandouts.fetch_add(1);
                    }
                    // Pushing in reverse order puts first back on top of second, as they were
                    // found if no other thread came between.
                    for (AtomicNode* node : {second, first})
                    {
                        if (!node)
                            continue;
                        // The mark must go before the push. Once the node is on the stack another
                        // thread may pop it at once and would see a stale holder.
                        holders[reinterpret_cast<uintptr_t>(node->data[0])].fetch_sub(1);
                        stack.Push(node);
                    }
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(0, doubleHandouts.load());
    // The threads have put back what they took, so each of the four nodes must now be found
    // exactly once.
    std::vector<int> found(kPoolNodes, 0);
    while (AtomicNode* node = stack.Pop())
        ++found[reinterpret_cast<uintptr_t>(node->data[0])];
    EXPECT_EQ(std::vector<int>(kPoolNodes, 1), found);
}

// Each take-all holds, for every producer, the nodes it pushed since the last
// take, newest first: exactly the sequence numbers from the newest down to the
// first one not taken before.
TEST(AtomicStackStress, PopAllWhilePushingLosesNothingAndKeepsEachProducersOrder)
{
    std::vector<AtomicNode> nodes = MakeProducerNodes();
    // A plain int is enough here, because only this thread takes nodes.
    std::vector<int> seen(nodes.size(), 0);
    // For each producer the number of nodes taken so far, which is also the next sequence number
    // due.
    std::vector<uintptr_t> taken(kProducers, 0);
    std::vector<std::vector<uintptr_t>> batch(kProducers);
    size_t outOfOrder = 0;
    AtomicStack stack;
    std::atomic<int> producersDone{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kNodesPerProducer; ++i)
                    stack.Push(&nodes[p * kNodesPerProducer + i]);
                producersDone.fetch_add(1);
            });
    for (;;)
    {
        // Read before the take for the same reason as in the popping consumers: only a take that
        // starts after all pushes is sure to be complete.
        const bool lastRound = producersDone.load() == kProducers;
        for (std::vector<uintptr_t>& sequences : batch)
            sequences.clear();
        // The detached chain belongs to this thread, so following Next is not disturbed by
        // producers that go on pushing.
        for (AtomicNode* node = stack.PopAll(); node; node = node->Next())
        {
            ++seen[IndexOf(node)];
            batch[reinterpret_cast<uintptr_t>(node->data[0])].push_back(reinterpret_cast<uintptr_t>(node->data[1]));
        }
        for (int p = 0; p < kProducers; ++p)
        {
            const size_t count = batch[p].size();
            // With 10 nodes taken before and a batch of 12, 11, 10, count is 3 and the expected
            // values are 10 + 2, 10 + 1 and 10 + 0. A gap, a repeat or a swap breaks the match.
            for (size_t i = 0; i < count; ++i)
                outOfOrder += batch[p][i] != taken[p] + (count - 1 - i);
            taken[p] += count;
        }
        if (lastRound)
            break;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(std::vector<int>(nodes.size(), 1), seen);
    EXPECT_EQ(0u, outOfOrder);
    EXPECT_EQ(std::vector<uintptr_t>(kProducers, kNodesPerProducer), taken);
}

TEST(AtomicQueueStress, FourProducersKeepTheirOrderAndLoseNothing)
{
    std::vector<AtomicNode> nodes = MakeProducerNodes();
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kNodesPerProducer; ++i)
                    queue->Enqueue(&nodes[p * kNodesPerProducer + i]);
            });

    std::vector<uintptr_t> nextExpected(kProducers, 0);
    size_t received = 0;
    size_t outOfOrder = 0;
    // The number received ends the loop, not an empty queue: a null only means that there is
    // nothing to take yet.
    while (received < nodes.size())
    {
        AtomicNode* node = queue->Dequeue();
        if (!node)
        {
            std::this_thread::yield();
            continue;
        }
        const uintptr_t producer = reinterpret_cast<uintptr_t>(node->data[0]);
        const uintptr_t sequence = reinterpret_cast<uintptr_t>(node->data[1]);
        // Two checks in one: the tags must name the very node that came out, so data has not moved
        // to another node, and the sequence must be the next one of its producer.
        if (&nodes[IndexOf(node)] != node || sequence != nextExpected[producer])
            ++outOfOrder;
        // Set from the received number rather than incremented, so one gap counts once: if 7
        // follows 5, expected was 6 and the next one expected is 8.
        nextExpected[producer] = sequence + 1;
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();

    EXPECT_EQ(0u, outOfOrder);
    EXPECT_EQ(std::vector<uintptr_t>(kProducers, kNodesPerProducer), nextExpected);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());
    DestroyAtomicQueue(queue);
}

// A consumer that drains while the queue reports nodes must always get one,
// even while producers are between their two steps.
TEST(AtomicQueueStress, NotEmptyAlwaysYieldsANode)
{
    std::vector<AtomicNode> nodes = MakeProducerNodes();
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kNodesPerProducer; ++i)
                    queue->Enqueue(&nodes[p * kNodesPerProducer + i]);
            });
    size_t received = 0;
    size_t nullWhileNotEmpty = 0;
    while (received < nodes.size())
    {
        if (queue->IsEmpty())
            continue;
        // No other thread dequeues, so a queue seen as not empty can't become empty before this
        // call. A null here would mean that IsEmpty and Dequeue disagree.
        if (queue->Dequeue())
            ++received;
        else
            ++nullWhileNotEmpty;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(0u, nullWhileNotEmpty);
    EXPECT_TRUE(queue->IsEmpty());
    DestroyAtomicQueue(queue);
}
} // namespace
