/*
 * Turns a label id into its name and hands out new custom ids at run time. Fixed ids index a table
 * built at compile time from the label list, and a compile-time check ties that list to the array.
 * Custom ids come from one shared atomic counter, and their names sit in a second array indexed by
 * id minus 150. Creating a label claims the id first and publishes the name afterwards, so a
 * lookup on another thread may briefly find an id with no name yet. No lock is taken here; the two
 * atomics carry the whole protocol.
 */
#include "Runtime/Allocator/MemoryLabels.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryInternal.h"

// Each entry is stringised in list order, so the position in the list, not the id written beside
// the name, decides the slot. X(String, 69) answers correctly only because it is the seventieth
// entry. A list shorter than kMemLabelCount would still compile here and leave null pointers at
// the end; the check below rules that out.
static constexpr const char* kMemLabelNames[kMemLabelCount] = {
#define VELTO_MEMORY_LABEL_NAME(name, id) #name,
    VELTO_MEMORY_LABELS(VELTO_MEMORY_LABEL_NAME)
#undef VELTO_MEMORY_LABEL_NAME
};

// The name table is indexed by id, so the list must run 0, 1, 2, ... 149.
static constexpr bool LabelIdsRunInOrder()
{
    // Counts the entries and supplies the id each one should have. It is compared with
    // kMemLabelCount at the end, so a list that is in order but too short or too long is rejected
    // too.
    uint32_t expected = 0;
    bool inOrder = true;
// The && stops evaluating after the first mismatch, so expected stops advancing there as well.
// With ids 0, 1, 3 the third entry compares 3 with 2, inOrder becomes false, and expected stays at
// 3 for the rest of the list.
#define VELTO_MEMORY_LABEL_CHECK(name, id) inOrder = inOrder && (id) == expected++;
    VELTO_MEMORY_LABELS(VELTO_MEMORY_LABEL_CHECK)
#undef VELTO_MEMORY_LABEL_CHECK
    return inOrder && expected == kMemLabelCount;
}
// The enum alone would accept a repeated or skipped id, since C++ lets two enumerators share a
// value. This assertion is what turns such an edit of the list into a build error.
static_assert(LabelIdsRunInOrder(), "the memory label table must list ids 0 to 149 in order");

// One slot for each custom id, 4096 - 150 = 3946 in all; id 150 uses slot 0 and id 4095 uses slot
// 3945. A null slot means no name has been published for that id. constinit guarantees that the
// array is ready before any static constructor runs, so a label created in one is not wiped by a
// later initialisation.
static constinit std::atomic<const char*> g_CustomLabelNames[kMemLabelIdLimit - kMemLabelCount];
// The next id to give out, starting at 150. It only grows, and it stops at 4096 because
// CreateMemLabel checks the limit before each attempt to raise it. Ids are not returned or reused.
static constinit std::atomic<uint32_t> g_NextCustomLabelId{kMemLabelCount};

// Takes any id value and answers a non-null string. The result is either a literal or a copy that
// is not freed, so a caller may keep the pointer without copying the text.
const char* GetMemLabelName(MemLabelId label)
{
    const uint32_t id = label.identifier;
    // The comparison must be strict: 150 is already the first custom id and lies one past the end
    // of the fixed table.
    if (id < kMemLabelCount)
        return kMemLabelNames[id];
    if (id < kMemLabelIdLimit)
    {
        // Acquire pairs with the release store in CreateMemLabel, so a thread that sees the
        // pointer also sees the characters behind it. A relaxed load could expose the pointer
        // before the text.
        if (const char* name = g_CustomLabelNames[id - kMemLabelCount].load(std::memory_order_acquire))
            return name;
    }
    // Reached for a custom id whose slot is still null, either unclaimed or claimed with its name
    // not yet stored, and for ids of 4096 and above, which have no slot to read.
    return "Custom";
}

// Claims an id with a compare-and-swap loop, then copies the name and publishes it. Names are not
// compared with earlier ones, so two calls with the same text give two different labels that do
// not compare equal. Callers that want one label must create it once and keep it.
MemLabelId CreateMemLabel(const char* name)
{
    // strlen and the %.64s format below both need a real string, so null is replaced before either
    // can see it.
    if (!name)
        name = "";
    // Relaxed order is enough for the counter, because it only has to make ids unique. The
    // visibility of the name is handled by the slot in g_CustomLabelNames.
    uint32_t id = g_NextCustomLabelId.load(std::memory_order_relaxed);
    do
    {
        // The test sits inside the loop because a failed exchange reloads id with the current
        // counter, which another thread may have moved to the limit. If two threads both read
        // 4095, one takes it, and the other comes back here with 4096 and leaves without touching
        // the counter.
        if (id >= kMemLabelIdLimit)
        {
            // The message is built on the stack, so reporting the failure needs no allocation at
            // this point. The name is cut to 64 characters, which keeps the whole text well inside
            // the buffer.
            char message[256];
            snprintf(message, sizeof(message), "Could not create the memory label \"%.64s\": all %u custom label ids are taken", name,
                     static_cast<unsigned>(kMemLabelIdLimit - kMemLabelCount));
            // This call returns, so the caller still gets a usable label. Its allocations are then
            // counted under kMemDefault together with everything else that uses that label.
            ReportMemoryError(message, __FILE__, __LINE__);
            return kMemDefault;
        }
    } while (!g_NextCustomLabelId.compare_exchange_weak(id, id + 1, std::memory_order_relaxed));

    // From here on the id belongs to this call alone, so its slot has a single writer.
    const size_t length = strlen(name);
    // The extra byte holds the terminator: a name of 3 characters takes 4 bytes. With
    // kAllocateOptionNone, running out of memory stops the process instead of answering null, so
    // the result is used unchecked. The copy is made under a fixed label, so creating a label does
    // not depend on another custom one.
    char* copy = static_cast<char*>(AllocateMemory(length + 1, 16, kMemPermanent, kAllocateOptionNone, __FILE__, __LINE__));
    memcpy(copy, name, length + 1);
    // The store must follow the memcpy, and release order keeps it there for readers on other
    // threads. Until it happens, GetMemLabelName answers "Custom" for this id.
    g_CustomLabelNames[id - kMemLabelCount].store(copy, std::memory_order_release);
    return MemLabelId{static_cast<MemLabelIdentifier>(id)};
}
