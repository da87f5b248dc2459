/*
 * Checks the order, the empty case and the memory accounting of the stack and the queue on a
 * single thread. Both containers link nodes that the caller owns, so the tests compare node
 * addresses rather than copied values. The nodes mostly live in a vector that keeps its size while
 * a container refers to them. The accounting tests compare the allocation count of one label
 * before creation and after destruction, so nothing else may allocate under that label meanwhile.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
uintptr_t Tag(const AtomicNode* node)
{
    return reinterpret_cast<uintptr_t>(node->data[0]);
}

std::vector<AtomicNode> MakeNodes(size_t count)
{
    // Sized once and never grown, so node addresses stay valid while a container links them.
    std::vector<AtomicNode> nodes(count);
    // Tags start at 1, so a tag can't be mistaken for a null data pointer.
    for (size_t i = 0; i < count; ++i)
        nodes[i].data[0] = reinterpret_cast<void*>(i + 1);
    return nodes;
}

TEST(AtomicStack, PopsNewestFirstAndNullWhenEmpty)
{
    AtomicStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(nullptr, stack.Pop());
    std::vector<AtomicNode> nodes = MakeNodes(3);
    for (AtomicNode& node : nodes)
        stack.Push(&node);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(&nodes[2], stack.Pop());
    EXPECT_EQ(&nodes[1], stack.Pop());
    // A popped node can be pushed again at once; it lands above nodes[0], the only one left.
    stack.Push(&nodes[2]);
    EXPECT_EQ(&nodes[2], stack.Pop());
    EXPECT_EQ(&nodes[0], stack.Pop());
    EXPECT_EQ(nullptr, stack.Pop());
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicStack, PopAllTakesTheWholeListNewestFirst)
{
    AtomicStack stack;
    EXPECT_EQ(nullptr, stack.PopAll());
    std::vector<AtomicNode> nodes = MakeNodes(4);
    for (AtomicNode& node : nodes)
        stack.Push(&node);
    std::vector<uintptr_t> tags;
    // PopAll has detached the whole chain, so the walk follows Next without touching the stack
    // again.
    for (AtomicNode* node = stack.PopAll(); node; node = node->Next())
        tags.push_back(Tag(node));
    EXPECT_EQ((std::vector<uintptr_t>{4, 3, 2, 1}), tags);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicStack, CreatedStackAndNodesAreCountedUnderTheirLabel)
{
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemThread);
    AtomicStack* stack = CreateAtomicStack(kMemThread);
    AtomicNode* node = AllocateAtomicNode(kMemThread);
    // One allocation for the stack and one for the node.
    EXPECT_EQ(before + 2, GetMemoryManager().GetAllocationCount(kMemThread));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stack) % 16);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(node) % 16);
    EXPECT_EQ(nullptr, node->Next());
    EXPECT_EQ(nullptr, node->data[0]);
    EXPECT_EQ(nullptr, node->data[2]);
    stack->Push(node);
    EXPECT_EQ(node, stack->Pop());
    FreeAtomicNode(node, kMemThread);
    DestroyAtomicStack(stack, kMemThread);
    // Freeing null must be accepted and must leave the count alone, which the last check confirms.
    FreeAtomicNode(nullptr, kMemThread);
    DestroyAtomicStack(nullptr, kMemThread);
    EXPECT_EQ(before, GetMemoryManager().GetAllocationCount(kMemThread));
}

TEST(AtomicQueue, DequeuesOldestFirstAndGivesBackTheSameNodes)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());

    std::vector<AtomicNode> nodes = MakeNodes(3);
    for (AtomicNode& node : nodes)
        queue->Enqueue(&node);
    EXPECT_FALSE(queue->IsEmpty());
    EXPECT_EQ(&nodes[0], queue->Dequeue());
    // A dequeued node may go round again at once.
    queue->Enqueue(&nodes[0]);
    // The order is now 1, 2, 0, since the returned node joined at the back.
    EXPECT_EQ(&nodes[1], queue->Dequeue());
    EXPECT_EQ(&nodes[2], queue->Dequeue());
    EXPECT_FALSE(queue->IsEmpty());
    AtomicNode* last = queue->Dequeue();
    ASSERT_EQ(&nodes[0], last);
    // The data must still belong to the node that carried it in, even after a second trip through
    // the queue.
    EXPECT_EQ(1u, Tag(last));
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());

    // Emptied and filled again, repeatedly (the sentinel goes round too).
    for (int round = 0; round < 3; ++round)
    {
        // One node is enough to go from empty to filled and back, the case where the queue has
        // nothing but its sentinel left.
        queue->Enqueue(&nodes[1]);
        EXPECT_FALSE(queue->IsEmpty());
        EXPECT_EQ(&nodes[1], queue->Dequeue());
        EXPECT_TRUE(queue->IsEmpty());
    }
    DestroyAtomicQueue(queue);
}

TEST(AtomicQueue, QueueIsCountedUnderItsLabel)
{
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemThread);
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    // Creation adds exactly one to this label's count. Destruction takes no label, yet must bring
    // the same label back to its old count.
    EXPECT_EQ(before + 1, GetMemoryManager().GetAllocationCount(kMemThread));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(queue) % 64);
    DestroyAtomicQueue(queue);
    DestroyAtomicQueue(nullptr);
    EXPECT_EQ(before, GetMemoryManager().GetAllocationCount(kMemThread));
}
} // namespace
