/*
 * Checks what a render node queue owns and gives back: the references its nodes hold on sheets and
 * materials, the pages their lists live in, the node storage and the jobs registered with it. The
 * tests build nodes by hand, taking one reference for each pointer stored, then clear or destroy
 * the queue and compare reference counts, where 1 means that just the fixture's own is left. The
 * last test covers how a draw of one subset picks its property sheet. NodeFixture is declared
 * before the queue in each test that uses it, so the queue lets go of its nodes first.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// The shared objects a node points to, each with the creator's reference
// kept by the test.
struct NodeFixture
{
    NodeFixture()
    {
        for (ShaderPropertySheet*& sheet : sheets)
            sheet = ShaderPropertySheet::Create(kMemShaderProperties);
        for (SharedMaterialData*& data : materials)
            data = SharedMaterialData::Create(kMemMaterial);
    }
    // Gives back the creator's references, so a queue whose nodes use these objects has to be gone
    // or cleared by then.
    ~NodeFixture()
    {
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release();
        for (SharedMaterialData* data : materials)
            data->Release();
    }
    // A copy would hold the same pointers without references of its own, and both destructors
    // would release them.
    NodeFixture(const NodeFixture&) = delete;
    NodeFixture& operator=(const NodeFixture&) = delete;

    ShaderPropertySheet* sheets[3];
    SharedMaterialData* materials[3];
};

// The node's material list in the queue's pages, one reference taken per
// non-null entry, as node filling does.
RenderNodeMaterial* MaterialList(PagedBuffer& pages, SharedMaterialData* const* data, int count)
{
    auto* list = static_cast<RenderNodeMaterial*>(pages.Allocate(sizeof(RenderNodeMaterial) * static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i)
    {
        list[i] = RenderNodeMaterial{data[i], -1};
        // References go by entry, not by object: a material listed twice is counted twice, and a
        // null entry takes none.
        if (data[i] != nullptr)
            data[i]->AddRef();
    }
    return list;
}

RenderNodePropertySheet* SheetList(PagedBuffer& pages, ShaderPropertySheet* const* sheets, int count)
{
    // With count 0 this asks for zero bytes and the loop reads nothing from sheets.
    auto* list = static_cast<RenderNodePropertySheet*>(pages.Allocate(sizeof(RenderNodePropertySheet) * static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i)
    {
        list[i] = RenderNodePropertySheet{sheets[i], 0, 0};
        if (sheets[i] != nullptr)
            sheets[i]->AddRef();
    }
    return list;
}

TEST(RenderNodeQueue, ClearingAnEmptyQueueReturnsThePagesAndZeroesTheCounts)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    PagedBuffer pages(queue.GetPageAllocator());
    // Makes the queue own a page although it has no nodes, so that Clear has something to return.
    ASSERT_NE(pages.Allocate(100), nullptr);
    // Set by hand with no nodes behind them; Clear has to reset the counts even when there is
    // nothing to release.
    queue.preparedCount = 3;
    queue.extraCount = 2;
    queue.Clear(true);
    EXPECT_EQ(queue.GetPageAllocator().GetPageCount(), 0u);
    EXPECT_EQ(queue.preparedCount, 0);
    EXPECT_EQ(queue.extraCount, 0);
    EXPECT_EQ(queue.GetNodeCount(), 0u);
}

TEST(RenderNodeQueue, ClearReleasesTheReferencesOfEveryNode)
{
    NodeFixture shared;
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        PagedBuffer pages(queue.GetPageAllocator());

        // A single sheet and two materials, one slot missing.
        RenderNode& single = queue.GetNodes().emplace_back();
        // Starts from default values, so fields not set below, such as the cleanup callback, hold
        // their defaults. The reference is used only until the next emplace_back, which may move
        // the nodes.
        single = RenderNode{};
        single.propertySheets = shared.sheets[0];
        shared.sheets[0]->AddRef();
        // A non-zero info value that is not the list marker: propertySheets must still be released
        // as one sheet.
        single.propertySheetInfo = 0x1234u << 1;
        SharedMaterialData* slots[] = {shared.materials[0], nullptr};
        single.materialCount = 2;
        single.materials = MaterialList(pages, slots, 2);

        // A per-material list with a null entry.
        RenderNode& listed = queue.GetNodes().emplace_back();
        listed = RenderNode{};
        ShaderPropertySheet* sheetSlots[] = {shared.sheets[1], nullptr, shared.sheets[2]};
        // The same material twice: the creator's reference plus two entries give the 3 expected
        // below, and clearing must take off both.
        SharedMaterialData* materialSlots[] = {shared.materials[1], shared.materials[1], shared.materials[2]};
        listed.materialCount = 3;
        listed.propertySheets = SheetList(pages, sheetSlots, 3);
        listed.propertySheetInfo = kRenderNodePropertySheetList;
        listed.materials = MaterialList(pages, materialSlots, 3);

        // Count 0: a null material list, and a sheet list with no entries.
        RenderNode& empty = queue.GetNodes().emplace_back();
        empty = RenderNode{};
        // A list marker with materialCount 0: nothing in the list may be released, and no
        // reference was taken for it.
        empty.propertySheets = SheetList(pages, sheetSlots, 0);
        empty.propertySheetInfo = kRenderNodePropertySheetList;

        EXPECT_EQ(shared.sheets[0]->GetRefCount(), 2);
        EXPECT_EQ(shared.materials[1]->GetRefCount(), 3);
        queue.Clear(true);
        // Back to 1 everywhere: a skipped entry would leave 2, and one released twice would drop
        // the fixture's own reference.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(shared.sheets[i]->GetRefCount(), 1) << i;
            EXPECT_EQ(shared.materials[i]->GetRefCount(), 1) << i;
        }
        EXPECT_EQ(queue.GetPageAllocator().GetPageCount(), 0u);
    }
}

// The cleanup callback receives just the queue and a node index, so what it saw is kept in a
// static that the test can reach.
std::vector<std::string>& CleanupJournal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

// Writes down the counts as they are during the callback. It treats propertySheets as a single
// sheet and reads materials[0], so nodes using it need one sheet and at least one non-null
// material.
void RecordCleanup(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    CleanupJournal().push_back("node " + std::to_string(nodeIndex) + " sheet refs " +
                               std::to_string(static_cast<ShaderPropertySheet*>(node.propertySheets)->GetRefCount()) + " material refs " +
                               std::to_string(node.materials[0].sharedMaterialData->GetRefCount()));
}

TEST(RenderNodeQueue, TheCleanupCallbackRunsBeforeTheReferencesAreReleased)
{
    NodeFixture shared;
    // The static outlives a test run, and a repeated run in the same process would otherwise find
    // old lines.
    CleanupJournal().clear();
    {
        // No Clear is called here: leaving the scope destroys the queue, and the destructor has to
        // run the callbacks and release the references.
        RenderNodeQueue queue(kMemTempJobAlloc);
        PagedBuffer pages(queue.GetPageAllocator());
        for (int i = 0; i < 2; ++i)
        {
            RenderNode& node = queue.GetNodes().emplace_back();
            node = RenderNode{};
            node.cleanupCallback = &RecordCleanup;
            node.propertySheets = shared.sheets[i];
            shared.sheets[i]->AddRef();
            node.materialCount = 1;
            node.materials = MaterialList(pages, &shared.materials[i], 1);
        }
    }
    // 2 is the fixture's reference plus the node's, so the node still held its objects when
    // called. Releasing first would have shown 1. The journal also fixes the order, node 0 before
    // node 1.
    EXPECT_EQ(CleanupJournal(), (std::vector<std::string>{"node 0 sheet refs 2 material refs 2", "node 1 sheet refs 2 material refs 2"}));
    EXPECT_EQ(shared.sheets[0]->GetRefCount(), 1);
    EXPECT_EQ(shared.materials[1]->GetRefCount(), 1);
}

TEST(RenderNodeQueue, KeepingStorageKeepsTheNodeCapacity)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    queue.GetNodes().resize_initialized(40);
    const size_t capacity = queue.GetNodes().capacity();
    // True keeps the node array's memory for the next use; false, further down, gives it up and
    // brings the capacity to 0.
    queue.Clear(true);
    EXPECT_EQ(queue.GetNodeCount(), 0u);
    EXPECT_EQ(queue.GetNodes().capacity(), capacity);
    queue.GetNodes().resize_initialized(40);
    queue.Clear(false);
    EXPECT_EQ(queue.GetNodes().capacity(), 0u);
}

TEST(RenderNodeQueue, PagesRunOutWithTheQueuesName)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    // Uses up every page the allocator may hand out, asking for one byte each time, so that the
    // next request is the first to fail.
    PageAllocator& allocator = queue.GetPageAllocator();
    for (uint32_t i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(allocator.AllocatePage(1), nullptr) << i;
    LogCapture log;
    // Running out gives null and one logged error; the caller has to check the pointer.
    EXPECT_EQ(allocator.AllocatePage(1), nullptr);
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this compares the prefix and leaves
    // the amount at the end open.
    EXPECT_EQ(errors[0].rfind("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: ", 0), 0u) << errors[0];
    queue.Clear(false);
    EXPECT_EQ(allocator.GetPageCount(), 0u);
}

void CountRun(void* userData)
{
    ++*static_cast<int*>(userData);
}

TEST(RenderNodeQueue, DependentJobsAreWaitedForAndForgotten)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    int runs = 0;
    JobFence fence;
    // The job writes to the local runs, so it must have finished before the test returns;
    // SyncDependentJobs sees to that, and runs is read only afterwards.
    ScheduleJob(fence, &CountRun, &runs);
    queue.RegisterDependentJob(fence);
    // A default fence has no job behind it. It still counts as registered, and waiting for it must
    // return.
    queue.RegisterDependentJob(JobFence());
    EXPECT_EQ(queue.GetDependentJobCount(), 2u);
    queue.SyncDependentJobs();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.GetDependentJobCount(), 0u);
}
// Keeps the sheet of every SetShaderProperties call in place of applying it.
void KeepAppliedSheet(void* sheets, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // Argument 0 of the recorded call is the sheet pointer; keeping it shows which sheet was
    // chosen.
    static_cast<std::vector<const ShaderPropertySheet*>*>(sheets)->push_back(call.Get<const ShaderPropertySheet*>(0));
}

TEST(RenderNodeQueue, ASubsetTakesItsSheetCountedFromTheNodesFirstSubset)
{
    NodeFixture shared;
    RecordingGfxDevice device;
    std::vector<const ShaderPropertySheet*> applied;
    device.SetHook(kGfxOpSetShaderProperties, &KeepAppliedSheet, &applied);
    RenderNodeQueue queue(kMemTempJobAlloc);
    PagedBuffer pages(queue.GetPageAllocator());

    // Subsets 2, 3 and 4 of a per-subset list, the last entry empty.
    RenderNode& listed = queue.GetNodes().emplace_back();
    listed = RenderNode{};
    ShaderPropertySheet* sheetSlots[] = {shared.sheets[0], shared.sheets[1], nullptr};
    listed.materialCount = 3;
    // The list index is subset - 2. Subset 3 takes entry 1, while subset 1 gives -1 and subset 5
    // gives 3, both outside the three entries.
    listed.staticBatchFirstSubMesh = 2;
    listed.propertySheets = SheetList(pages, sheetSlots, 3);
    listed.propertySheetInfo = kRenderNodePropertySheetList;

    RenderNode& single = queue.GetNodes().emplace_back();
    single = RenderNode{};
    single.propertySheets = shared.sheets[2];
    // The queue releases this reference when it is destroyed; without it the fixture's own would
    // be used up.
    shared.sheets[2]->AddRef();
    single.staticBatchFirstSubMesh = 2;

    RenderNode& none = queue.GetNodes().emplace_back();
    none = RenderNode{};

    struct Case
    {
        uint32_t node;
        int32_t subset;
        const ShaderPropertySheet* expected;
    };
    // Node 0 covers entries inside the list, the null entry and both ends beyond it. Node 1
    // applies its single sheet whatever the subset, even 0, which lies below its first subset.
    // Node 2 has no sheet.
    const Case cases[] = {
        {0, 3, shared.sheets[1]}, {0, 2, shared.sheets[0]}, {0, 4, nullptr},          {0, 1, nullptr},
        {0, 5, nullptr},          {1, 0, shared.sheets[2]}, {1, 7, shared.sheets[2]}, {2, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "node " << c.node << " subset " << c.subset);
        // Empties the record so that each case sees only its own calls; an expected null means no
        // call at all, not a call with a null sheet.
        applied.clear();
        ApplyCustomPropertiesForSubset(device, queue.GetNode(c.node), c.subset);
        if (c.expected == nullptr)
            EXPECT_TRUE(applied.empty()) << "nothing set without a sheet";
        else
            EXPECT_EQ(applied, (std::vector<const ShaderPropertySheet*>{c.expected}));
    }
}
} // namespace
