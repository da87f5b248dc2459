/*
 * Runs one engine frame by walking a tree of records kept depth first in one array, calling a
 * native function or a managed method at each leaf and repeating a group while its condition
 * holds. A native leaf holds the address of a slot in s_PlayerLoopSlots, so a system can be
 * replaced without touching the tree. BeginScriptPlayerLoop only marks a tree as pending;
 * PlayerLoop swaps it in when a frame starts, and two alternating buffers keep the running tree
 * intact while a script fills the next one.
 */
#include "Runtime/Misc/Startup/PlayerLoop.h"

#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/FixedUpdateCondition.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/ManagedTempMem/ManagedTempMemScope.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
struct DefaultPlayerLoopEntry
{
    const char* name;
    // A pointer to member, since the table is a compile-time constant while the classes are known
    // only at run time; BuildDefaultPlayerLoop applies it to the core record.
    ScriptingClass CoreScriptingClasses::*type;
    int32_t slot; // -1 for a phase
};

#define VELTO_PLAYER_LOOP_PHASE_ENTRY(Phase, member) {#Phase, &CoreScriptingClasses::member, -1},
// For example (EarlyUpdate, earlyUpdate, ClearLines) gives the name "EarlyUpdate/ClearLines", the
// member earlyUpdateClearLines and the slot kPlayerLoopEarlyUpdateClearLines.
#define VELTO_PLAYER_LOOP_SYSTEM_ENTRY(Phase, member, System)                                                                              \
    {#Phase "/" #System, &CoreScriptingClasses::member##System, kPlayerLoop##Phase##System},
// The order is the run order, and each phase must stand directly before its systems: entry i
// becomes record i + 1 of the default tree.
constexpr DefaultPlayerLoopEntry kDefaultPlayerLoopEntries[] = {
    VELTO_PLAYER_LOOP_DEFAULT_TREE(VELTO_PLAYER_LOOP_PHASE_ENTRY, VELTO_PLAYER_LOOP_SYSTEM_ENTRY)};
#undef VELTO_PLAYER_LOOP_PHASE_ENTRY
#undef VELTO_PLAYER_LOOP_SYSTEM_ENTRY
// 7 phases and 112 systems are 119 entries; the root, which has no entry, makes 120.
static_assert(sizeof(kDefaultPlayerLoopEntries) / sizeof(kDefaultPlayerLoopEntries[0]) + 1 == kDefaultPlayerLoopRecordCount);

constexpr const char* kRecursivePlayerLoopMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact Customer Support "
    "with a sample project so that we can reproduce the problem and troubleshoot it.";

using PlayerLoopTree = dynamic_array<PlayerLoopSystemRecord>;

struct PlayerLoopState
{
    PlayerLoopTree defaultTree{kMemManager};
    PlayerLoopTree scriptBuffers[2] = {PlayerLoopTree(kMemManager), PlayerLoopTree(kMemManager)};
    // The buffer the next tree set by script is written into.
    int bufferIndex = 0;
    // Points into a script buffer or the default tree and owns nothing; null while no change of
    // tree is waiting.
    PlayerLoopSystemRecord* pendingTree = nullptr;
    // Also a borrowed pointer, so whoever frees the array behind it must clear or replace it.
    PlayerLoopSystemRecord* currentTree = nullptr;
    bool running = false;
};

// Kept outside PlayerLoopState at a fixed address, because the default tree's records point at its
// elements.
PlayerLoopUpdateFunction s_PlayerLoopSlots[kPlayerLoopSlotCount] = {};

PlayerLoopState& GetPlayerLoopState()
{
    static PlayerLoopState state;
    return state;
}

// Frees every record (their handles and names) and the block.
void FreePlayerLoopTree(PlayerLoopTree& tree)
{
    // The old records die with the local when the function returns; the tree stays usable, empty
    // and with the same memory label.
    PlayerLoopTree empty(tree.get_memory_label());
    std::swap(tree, empty);
}

// The next frame runs the default tree again; the trees set by script are gone.
void ReturnToDefaultPlayerLoop()
{
    PlayerLoopState& state = GetPlayerLoopState();
    FreePlayerLoopTree(state.scriptBuffers[0]);
    FreePlayerLoopTree(state.scriptBuffers[1]);
    // It may point into a buffer freed just above; PlayerLoop falls back to the default tree when
    // it finds null.
    state.currentTree = nullptr;
    state.pendingTree = state.defaultTree.empty() ? nullptr : state.defaultTree.data();
}

void BuildDefaultPlayerLoop()
{
    PlayerLoopState& state = GetPlayerLoopState();
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    PlayerLoopTree& tree = state.defaultTree;
    // Sized once before the loop, so the record pointers taken below, phase among them, stay
    // valid.
    tree.resize_initialized(kDefaultPlayerLoopRecordCount);
    PlayerLoopSystemRecord* phase = nullptr;
    for (size_t i = 0; i < kDefaultPlayerLoopRecordCount - 1; ++i)
    {
        const DefaultPlayerLoopEntry& entry = kDefaultPlayerLoopEntries[i];
        PlayerLoopSystemRecord& record = tree[i + 1];
        // Without the core classes the tree still runs; its records merely carry no type.
        record.type = core != nullptr ? core->*entry.type : nullptr;
        if (entry.slot < 0)
        {
            // The first entry is a phase, so this is set before any system needs it.
            phase = &record;
            if (std::strcmp(entry.name, "FixedUpdate") == 0)
                record.loopCondition = &FixedUpdateCondition;
        }
        else
        {
            record.updateFunction = &s_PlayerLoopSlots[entry.slot];
            // A system counts for its phase and, below, for the root; a phase counts for the root
            // only, which ends at 119.
            ++phase->descendantCount;
        }
        ++tree[0].descendantCount;
    }

    // The tree is built again after CleanupPlayerLoop, and the check keeps the callback from being
    // registered twice.
    CallbackArray<void()>& playerQuit = GetGlobalCallbacks().playerQuit;
    if (!playerQuit.IsRegistered(&ReturnToDefaultPlayerLoop))
        playerQuit.Register(&ReturnToDefaultPlayerLoop);
}

void InvokeScriptPlayerLoopSystem(const PlayerLoopSystemRecord& record)
{
    ScriptingObjectRef heldTarget;
    ScriptingObjectPtr target = nullptr;
    if (record.updateTarget.LoadHandle() != kScriptingHandleInvalid)
    {
        // A strong pinned handle gives the object directly; for the other modes heldTarget holds
        // the resolved object until the call is over.
        if (record.updateTarget.LoadMode() == kScriptingHandleStrongPinned)
        {
            target = record.updateTarget.GetStrongObject();
        }
        else
        {
            heldTarget = GetScriptingObjectFromHandle(record.updateTarget);
            target = heldTarget.Get();
        }
    }
    ManagedTempMemScope temporaryMemory(true);
    ScriptingMethodCall call;
    if (target != nullptr)
        call.InitForObjectMethod(target, record.updateMethod);
    else
        call.InitForMethod(record.updateMethod);
    call.Invoke();
}

// A group and its descendants: while its loop condition (if any) holds, its
// direct children in order, nested groups recursively.
void RunPlayerLoopGroup(const PlayerLoopSystemRecord* group)
{
    for (;;)
    {
        // Tested before each pass, so a condition that is 0 at once skips the group; one that
        // answers 1, 1, 0 runs the children twice.
        if (group->loopCondition != nullptr && group->loopCondition() == 0)
            return;
        const PlayerLoopSystemRecord* child = group + 1;
        const PlayerLoopSystemRecord* end = child + group->descendantCount;
        while (child < end)
        {
            if (child->updateFunction != nullptr)
            {
                // The slot is read at each visit, and an empty one is passed over.
                if (PlayerLoopUpdateFunction function = *child->updateFunction)
                    function();
                ++child;
            }
            else if (child->updateMethod != nullptr)
            {
                InvokeScriptPlayerLoopSystem(*child);
                // Leaves advance by one record, so a record with a function or method must have no
                // descendants; they would run as its siblings.
                ++child;
            }
            else
            {
                RunPlayerLoopGroup(child);
                // Steps over the whole subtree. Initialization is record 1 with 5 descendants, so
                // the next child is 1 + 1 + 5 = 7, EarlyUpdate.
                child += 1 + child->descendantCount;
            }
        }
        if (group->loopCondition == nullptr)
            return;
    }
}

// Clears the flag on every way out of the frame. A refused recursive call returns before creating
// one, so it leaves the outer frame's flag set.
class PlayerLoopRunningScope
{
public:
    explicit PlayerLoopRunningScope(bool& running) : m_Running(running) { m_Running = true; }
    ~PlayerLoopRunningScope() { m_Running = false; }
    PlayerLoopRunningScope(const PlayerLoopRunningScope&) = delete;
    PlayerLoopRunningScope& operator=(const PlayerLoopRunningScope&) = delete;

private:
    bool& m_Running;
};
} // namespace

PlayerLoopSystemRecord::PlayerLoopSystemRecord(PlayerLoopSystemRecord&& other) noexcept
    : name(std::move(other.name)), descendantCount(other.descendantCount), type(other.type), updateMethod(other.updateMethod),
      updateFunction(other.updateFunction), loopCondition(other.loopCondition)
{
    // The handle moves with its fields; the source no longer owns it.
    updateTarget.handle = std::exchange(other.updateTarget.handle, kScriptingHandleInvalid);
    // Reset along with the handle, so that the source's destructor does not release what this
    // record now owns.
    updateTarget.mode = std::exchange(other.updateTarget.mode, kScriptingHandleNone);
    updateTarget.cachedObject = std::exchange(other.updateTarget.cachedObject, nullptr);
}

PlayerLoopSystemRecord& PlayerLoopSystemRecord::operator=(PlayerLoopSystemRecord&& other) noexcept
{
    // Without this test a self-assignment would release the handle and then carry on with it.
    if (this == &other)
        return *this;
    // The old handle must go first; overwriting it below would leak it.
    updateTarget.Release();
    name = std::move(other.name);
    descendantCount = other.descendantCount;
    type = other.type;
    updateMethod = other.updateMethod;
    updateFunction = other.updateFunction;
    loopCondition = other.loopCondition;
    updateTarget.handle = std::exchange(other.updateTarget.handle, kScriptingHandleInvalid);
    updateTarget.mode = std::exchange(other.updateTarget.mode, kScriptingHandleNone);
    updateTarget.cachedObject = std::exchange(other.updateTarget.cachedObject, nullptr);
    return *this;
}

PlayerLoopSystemRecord::~PlayerLoopSystemRecord()
{
    updateTarget.Release();
}

void PlayerLoop()
{
    PlayerLoopState& state = GetPlayerLoopState();
    if (state.running)
    {
        ErrorString(kRecursivePlayerLoopMessage);
        return;
    }
    PlayerLoopRunningScope running(state.running);
    // Done before any system runs, because several of them test the cached flag instead of asking
    // the world.
    CacheWorldPlayingFlag(IsWorldPlaying());

    if (state.pendingTree != nullptr)
    {
        // With index 0 the script filled buffer 0: the index becomes 1, buffer 1 is freed and
        // buffer 0 runs. The next script tree then goes into buffer 1, away from the running one.
        state.bufferIndex ^= 1;
        // It holds the tree that ran until now, unless that was the default.
        FreePlayerLoopTree(state.scriptBuffers[state.bufferIndex]);
        state.currentTree = state.pendingTree;
        state.pendingTree = nullptr;
    }
    // Built even when a script tree is about to run, which also registers the quit callback.
    if (state.defaultTree.empty())
        BuildDefaultPlayerLoop();
    if (state.currentTree == nullptr)
        state.currentTree = state.defaultTree.data();
    RunPlayerLoopGroup(state.currentTree);
}

PlayerLoopUpdateFunction GetPlayerLoopFunction(PlayerLoopSlot slot)
{
    // The count itself is an enumerator but not a slot, so 112 is refused, as is the -1 of a
    // phase.
    CheckOrReturnValue(slot >= 0 && slot < kPlayerLoopSlotCount, nullptr, "player-loop slot out of range");
    return s_PlayerLoopSlots[slot];
}

void SetPlayerLoopFunction(PlayerLoopSlot slot, PlayerLoopUpdateFunction function)
{
    CheckOrReturn(slot >= 0 && slot < kPlayerLoopSlotCount, "player-loop slot out of range");
    s_PlayerLoopSlots[slot] = function;
}

bool FindPlayerLoopSlot(const char* systemName, PlayerLoopSlot& slot)
{
    // The phase is part of the comparison because names such as ClearLines occur in two phases.
    // When nothing matches, slot is left unchanged.
    for (const DefaultPlayerLoopEntry& entry : kDefaultPlayerLoopEntries)
        if (entry.slot >= 0 && std::strcmp(entry.name, systemName) == 0)
        {
            slot = static_cast<PlayerLoopSlot>(entry.slot);
            return true;
        }
    return false;
}

const dynamic_array<PlayerLoopSystemRecord>& GetDefaultPlayerLoop()
{
    PlayerLoopState& state = GetPlayerLoopState();
    if (state.defaultTree.empty())
        BuildDefaultPlayerLoop();
    return state.defaultTree;
}

const char* GetDefaultPlayerLoopRecordName(size_t recordIndex)
{
    // Rejecting 0 first keeps the subtraction below from wrapping; record 1 is entry 0,
    // "Initialization", and record 119 is the last.
    if (recordIndex == 0 || recordIndex >= kDefaultPlayerLoopRecordCount)
        return "";
    return kDefaultPlayerLoopEntries[recordIndex - 1].name;
}

PlayerLoopSystemRecord* BeginScriptPlayerLoop(size_t count)
{
    PlayerLoopState& state = GetPlayerLoopState();
    PlayerLoopTree& buffer = state.scriptBuffers[state.bufferIndex];
    DebugAssertMsg(state.currentTree == nullptr || buffer.empty() || state.currentTree != buffer.data(),
                   "the buffer index never selects the running tree's buffer");
    FreePlayerLoopTree(buffer);
    if (count == 0)
    {
        // Only the waiting tree is dropped; the current one goes on running.
        state.pendingTree = nullptr;
        return nullptr;
    }
    buffer.resize_initialized(count);
    // A second call before the next frame frees this block and replaces the tree, so the pointer
    // from the first call must no longer be used.
    state.pendingTree = buffer.data();
    return state.pendingTree;
}

const PlayerLoopSystemRecord* GetCurrentPlayerLoop()
{
    return GetPlayerLoopState().currentTree;
}

const PlayerLoopSystemRecord* GetPendingPlayerLoop()
{
    return GetPlayerLoopState().pendingTree;
}

size_t GetPlayerLoopScriptBufferSize(int index)
{
    CheckOrReturnValue(index == 0 || index == 1, 0, "there are two script buffers");
    return GetPlayerLoopState().scriptBuffers[index].size();
}

void CleanupPlayerLoop()
{
    PlayerLoopState& state = GetPlayerLoopState();
    DebugAssertMsg(!state.running, "the player loop is cleaned up between frames");
    FreePlayerLoopTree(state.defaultTree);
    FreePlayerLoopTree(state.scriptBuffers[0]);
    FreePlayerLoopTree(state.scriptBuffers[1]);
    state.currentTree = nullptr;
    state.pendingTree = nullptr;
    // Both buffers are empty now, so the alternation can start afresh.
    state.bufferIndex = 0;
}
