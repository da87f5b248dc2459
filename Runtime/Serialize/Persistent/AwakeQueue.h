#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// Objects that come into existence in one batch (read from files, a scene, a
// clone, game objects whose activity changed) are awakened in a fixed order of
// kinds, so that an object looking at another kind during its awake finds it
// awake already: 21 ranked lists, awakened in ascending rank.
//
// Ranks: managers 0, game objects 1, transforms 2, textures 3, shaders 4,
// materials 5, other non-components 7, canvases 8, rigid bodies 11, colliders
// 13, particle systems 15, other components 16, animators 17, script
// behaviours 20.

constexpr int kAwakeQueueRankCount = 21;

struct AwakeQueueItem
{
    // For registration only: the awake pass finds the object again by id, so
    // an object destroyed after it was queued is skipped.
    Object* object;
    InstanceID instanceID;
    const Type* type;
};

class AwakeQueue
{
public:
    explicit AwakeQueue(MemLabelId label = kMemTempAlloc);
    AwakeQueue(const AwakeQueue&) = delete;
    AwakeQueue& operator=(const AwakeQueue&) = delete;

    // Room for count items in each of lists 1 to 20.
    void Reserve(size_t count);
    void Add(Object& object);
    // Under the registry lock: every object gets its type index and enters the
    // registry (objects read without being registered). Then game objects and
    // transforms read from files link to their components, parents and
    // children, so that the batch's hierarchy stands before anything looks at
    // it (scene roots) or awakes.
    void RegisterInstanceIDs();
    // The second step of RegisterInstanceIDs alone, for a batch its caller
    // registered itself.
    void LinkLoadedHierarchies();
    // Its caller registered every queued object under its own id and read
    // the registry's generation right after, under the registry's lock: while
    // the generation stands, the awake pass takes the queued objects as they
    // are instead of finding each again by id.
    void NoteRegisteredAtGeneration(uint64_t generation) { m_RegisteredAtGeneration = generation; }
    // Each list sorted by instance id and awakened with mode 3; game objects
    // with SendMessage refused meanwhile.
    void AwakeAll();
    void AwakeList(int rank, AwakeFromLoadMode mode);
    // Each list in insertion order, the script behaviours sorted by their
    // scripts' execution order (then by descending instance id).
    void AwakeAllInScriptOrder(AwakeFromLoadMode mode);
    // Builds the hierarchy of every queued transform that has none yet.
    void BuildTransformHierarchies();
    void Clear();

    const dynamic_array<AwakeQueueItem>& GetList(int rank) const { return m_Lists[rank]; }
    size_t GetItemCount() const;

private:
    void AwakeItems(dynamic_array<AwakeQueueItem>& items, AwakeFromLoadMode mode);
    // The object of the item's id now; null when it was destroyed.
    Object* ResolveItem(const AwakeQueueItem& item) const;

    dynamic_array<AwakeQueueItem> m_Lists[kAwakeQueueRankCount];
    static constexpr uint64_t kGenerationUnknown = ~uint64_t(0);
    uint64_t m_RegisteredAtGeneration = kGenerationUnknown;
};

void AwakeObject(Object& object, AwakeFromLoadMode mode);
// The rank of a type, 0 to 20.
int GetAwakeQueueIndex(const Type* type);
// Writes the rank table of the engine's kinds; call after the type registry is
// initialised. Ranks of other types (21 = none) stay.
void RegisterAwakeQueueIndices();
// A type's row of the rank table: its rank (21 = by the rules) and the
// execution order of its objects that have no script.
void SetTypeAwakeOrder(const Type* type, int rank, int executionOrder);
// The row's rank (21 when unset or for a type without an index) and
// execution order (0 likewise).
int GetTypeAwakeRank(const Type* type);
int GetTypeAwakeExecutionOrder(const Type* type);

// The execution order of an object's script; false when it has none. Filled
// by the script references; until then every object takes its type's order.
using ScriptExecutionOrderQuery = bool (*)(Object& object, int& order);

struct ScriptExecutionOrderServices
{
    ScriptExecutionOrderQuery query = nullptr;
};
VELTO_SEAM(ScriptExecutionOrderServices, GetScriptExecutionOrderServices, "")
