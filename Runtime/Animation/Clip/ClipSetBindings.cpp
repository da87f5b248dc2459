/*
 * Merges the curve bindings of several clips into one value layout and gives the clips index
 * tables into it. CreateClipSetBindingsForClips works in passes that build on each other: it
 * collects the bindings as keys in a KeyTable, sorts the keys, numbers them per value kind, writes
 * the layout, and only then fills the per-clip tables, which need the final states and numbers.
 * Between passes a key is named by its index in the table's vector. The result owns its lists and
 * the clip set, and DestroyClipSetBindings must get the allocator that built them.
 */
#include "Runtime/Animation/Clip/ClipSetBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace
{
// Up to this many clips the builder's per-clip scratch sits on the stack.
constexpr uint32_t kStackClipCount = 249;
// Applied to single floats, limit included: 0.5 and 0.5000005 count as the same constant.
constexpr float kConstantTolerance = 1e-6f;

// The numeric order matters, because SortsBefore puts higher states first. A state moves from not
// seen to constant or animated, and from constant to animated, but never back.
enum KeyState : uint8_t
{
    kNotSeen = 0,
    kConstant = 2,
    kAnimated = 3,
};

bool IsTransformBinding(const GenericBinding& binding)
{
    return binding.typeID == kTransformPersistentTypeID;
}

bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}

// Folds Euler into quaternion rotation, so clips that animate the same transform's rotation in
// either form share one key and one slot.
uint32_t KeyAttribute(uint32_t attribute)
{
    return attribute == kBindTransformEuler ? uint32_t(kBindTransformRotation) : attribute;
}

// The number of consecutive curves a binding takes up in its clip. Both walks over a clip's
// bindings add these up to find where a binding starts: a position, a quaternion and a float start
// at 0, 3 and 7, and the next binding at 8. A wrong width would shift the later bindings of that
// clip.
uint32_t CurveCountOf(const GenericBinding& binding)
{
    if (!IsTransformBinding(binding))
        return 1;
    switch (binding.attribute)
    {
        case kBindTransformRotation:
            return 4;
        case kBindTransformPosition:
        case kBindTransformScale:
        case kBindTransformEuler:
            return 3;
        default:
            return 1;
    }
}

// A match keeps a binding out of the float slots, but its curve still advances the running
// position in the clip.
bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.typeID == kAnimatorPersistentTypeID && binding.customType == kBindAnimatorHumanoidCurve;
}

// Two different script ids still match when both resolve to scripts with the same cached class. An
// id of none matches only another none.
bool SameScript(const GenericBinding& a, const GenericBinding& b)
{
    const InstanceID idA = a.script.GetInstanceID(), idB = b.script.GetInstanceID();
    if (idA == idB)
        return true;
    if (idA == kInstanceIDNone || idB == kInstanceIDNone)
        return false;
    const MonoScript* scriptA = dynamic_cast<const MonoScript*>(a.script.Get());
    const MonoScript* scriptB = dynamic_cast<const MonoScript*>(b.script.Get());
    return scriptA != nullptr && scriptB != nullptr && scriptA->GetScriptCacheClass() == scriptB->GetScriptCacheClass();
}

bool SameKey(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || KeyAttribute(a.attribute) != KeyAttribute(b.attribute) || a.typeID != b.typeID || a.isPPtrCurve != b.isPPtrCurve)
        return false;
    // The custom type is ignored between rotations because FillEntryTables stores it per clip as
    // the Euler rotation order, so clips with different orders can share a slot.
    const bool bothRotations = IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute);
    if (!bothRotations && a.customType != b.customType)
        return false;
    return SameScript(a, b);
}

// Keys that SameKey calls equal must hash alike, so both rotation forms use one constant. The
// script stays out of the hash because scripts with different ids can still match; SameKey settles
// the collisions.
uint32_t KeyHash(const GenericBinding& binding)
{
    const uint32_t attribute = IsRotationAttribute(binding.attribute) ? 0x20002u : binding.attribute * 65537u;
    return binding.path ^ attribute;
}

// One distinct binding of the whole set. The index counts within the key's kind and stays -1 for a
// key without a slot; valueCount says how many of the four values are filled, and it is set only
// when a constant is recorded.
struct BindingKey
{
    GenericBinding binding;
    ValueKind kind = kNoValueKind;
    int32_t index = -1;
    KeyState state = kNotSeen;
    uint32_t valueCount = 0;
    float values[4] = {};
};

class KeyTable
{
public:
    // Returns an index because a later insertion may reallocate the vector and invalidate
    // references. On a match the stored binding is left untouched, so the attribute and custom
    // type seen first stand for the key.
    uint32_t FindOrInsert(const GenericBinding& binding)
    {
        const uint32_t hash = KeyHash(binding);
        auto range = m_ByHash.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (SameKey(m_Keys[it->second].binding, binding))
                return it->second;
        const uint32_t index = static_cast<uint32_t>(m_Keys.size());
        BindingKey key;
        key.binding = binding;
        m_Keys.push_back(key);
        m_ByHash.emplace(hash, index);
        return index;
    }
    std::vector<BindingKey>& Keys() { return m_Keys; }

private:
    std::vector<BindingKey> m_Keys;
    std::unordered_multimap<uint32_t, uint32_t> m_ByHash;
};

// Comparing the state first puts animated transforms ahead of constant ones whatever their
// attribute, which is what lets a single count mark the animated prefix. Keys that tie on
// everything compared here keep the order in which they were first seen, as the caller's sort is
// stable.
bool SortsBefore(const BindingKey& a, const BindingKey& b)
{
    if (a.state != b.state)
        return a.state > b.state;
    const bool transformA = IsTransformBinding(a.binding), transformB = IsTransformBinding(b.binding);
    if (transformA != transformB)
        return transformA;
    const GenericBinding& x = a.binding;
    const GenericBinding& y = b.binding;
    if (transformA)
    {
        if (KeyAttribute(x.attribute) != KeyAttribute(y.attribute))
            return KeyAttribute(x.attribute) < KeyAttribute(y.attribute);
        return x.path < y.path;
    }
    if (x.typeID != y.typeID)
        return x.typeID < y.typeID;
    if (x.isPPtrCurve != y.isPPtrCurve)
        return x.isPPtrCurve < y.isPPtrCurve;
    if (x.customType != y.customType)
        return x.customType < y.customType;
    if (x.path != y.path)
        return x.path < y.path;
    if (x.script.GetInstanceID() != y.script.GetInstanceID())
        return x.script.GetInstanceID() < y.script.GetInstanceID();
    return KeyAttribute(x.attribute) < KeyAttribute(y.attribute);
}

// Where one remembered clip's curves lie.
struct ClipCurves
{
    const dynamic_array<GenericBinding>* bindings = nullptr;
    uint32_t sampledCount = 0; // streamed and dense curves
    uint32_t constantCount = 0;
    const float* constants = nullptr;
};

// Positions run through the streamed, then the dense, then the constant curves: with 5 streamed
// and 2 dense curves, position 9 is constant number 2. Without clip data the counts stay 0 and the
// constants null, which makes NoteBinding treat the bindings as animated.
ClipCurves CurvesOf(AnimationClip& clip, const ClipMuscleConstant& constant)
{
    ClipCurves curves;
    curves.bindings = &clip.GetBindingConstant().genericBindings;
    if (const Clip* data = constant.m_Clip.Get())
    {
        curves.sampledCount = data->m_StreamedClip.curveCount + data->m_DenseClip.m_CurveCount;
        curves.constantCount = data->m_ConstantClip.curveCount;
        curves.constants = data->m_ConstantClip.data.Get();
    }
    return curves;
}

// Folds one clip's use of a binding into its key. Only a transform binding that starts in the
// constant part can stay constant; a single clip that samples it or disagrees on the values makes
// it animated for the whole set.
void NoteBinding(BindingKey& key, const GenericBinding& binding, uint32_t position, const ClipCurves& curves)
{
    if (position < curves.sampledCount || !IsTransformBinding(binding))
    {
        key.state = kAnimated;
        return;
    }
    const uint32_t count = CurveCountOf(binding);
    const uint32_t offset = position - curves.sampledCount;
    // A constant past the clip's constants is not a value the builder can
    // keep: the binding counts as animated.
    if (curves.constants == nullptr || offset + count > curves.constantCount)
    {
        key.state = kAnimated;
        return;
    }
    const float* values = curves.constants + offset;
    if (key.state == kNotSeen)
    {
        key.state = kConstant;
        key.valueCount = count;
        std::copy_n(values, count, key.values);
        return;
    }
    // An already animated key stays so, even if this clip holds the binding constant.
    if (key.state != kConstant)
        return;
    // Counts differ when one clip stores a rotation as four quaternion values and another as three
    // Euler angles, which cannot be compared value by value.
    if (key.valueCount != count)
    {
        key.state = kAnimated;
        return;
    }
    // Compares with the values recorded first, not with the previous clip's, so small differences
    // cannot add up along the list. The negated test also catches NaN, for which the comparison is
    // false, and marks the key animated.
    for (uint32_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i] - key.values[i]) <= kConstantTolerance))
        {
            key.state = kAnimated;
            return;
        }
}

// A zero count gives null without asking the allocator, so callers cannot tell an empty array from
// a failed allocation and handle both alike.
template <class T> T* AllocateArray(memory::RuntimeBaseAllocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(count * sizeof(T), alignof(T)));
}

// The count is set only once there is memory, so a nonzero count goes with a non-null pointer. The
// memory is raw, hence the placement new.
template <class T> ClipSetList<T> CopyList(const std::vector<T>& source, memory::RuntimeBaseAllocator& allocator)
{
    ClipSetList<T> list;
    list.data = AllocateArray<T>(allocator, source.size());
    if (list.data == nullptr)
        return list;
    list.count = source.size();
    for (size_t i = 0; i < source.size(); ++i)
        new (&list.data[i]) T(source[i]);
    return list;
}

int16_t* NewTable(memory::RuntimeBaseAllocator& allocator, uint32_t count, int16_t fill)
{
    int16_t* table = AllocateArray<int16_t>(allocator, count);
    if (table != nullptr)
        std::fill_n(table, count, fill);
    return table;
}

int16_t CurvePosition(uint32_t position)
{
    // A curve the 16-bit tables cannot name stays unbound.
    return position <= uint32_t(std::numeric_limits<int16_t>::max()) ? int16_t(position) : int16_t(-1);
}

struct SlotCounts
{
    uint32_t positions = 0;
    uint32_t rotations = 0;
    uint32_t scales = 0;
    uint32_t floats = 0;
    uint32_t ints = 0;
    uint32_t references = 0;
};

// Needs the final kinds and indices of the keys. Each table has one element per slot of its kind
// in the whole set; walking the clip's bindings again overwrites the slots it uses with the
// position of the binding's first curve. A position binding with slot 2 and curves 7 to 9 gives
// positions[2] = 7.
void FillEntryTables(ClipSetEntry& entry, const ClipCurves& curves, const ClipMuscleConstant& constant, KeyTable& keys,
                     const std::vector<uint32_t>& keyOfBinding, const SlotCounts& counts, memory::RuntimeBaseAllocator& allocator)
{
    // Object references share the integer tables and sit behind the plain integers, so these
    // tables are sized for both.
    const uint32_t intTotal = counts.ints + counts.references;
    int16_t* positions = NewTable(allocator, counts.positions, -1);
    int16_t* quaternions = NewTable(allocator, counts.rotations, -1);
    int16_t* eulers = NewTable(allocator, counts.rotations, -1);
    int16_t* orders = NewTable(allocator, counts.rotations, 0);
    int16_t* scales = NewTable(allocator, counts.scales, -1);
    int16_t* floats = NewTable(allocator, counts.floats, -1);
    int16_t* ints = NewTable(allocator, intTotal, -1);
    int16_t* flags = NewTable(allocator, intTotal, 0);

    // Skips tables that are null, as they are for a kind without slots, and keys whose index is
    // still -1.
    auto put = [](int16_t* table, int32_t index, int16_t value) {
        if (table != nullptr && index >= 0)
            table[index] = value;
    };
    uint32_t position = 0;
    uint32_t animatedEnd = 0;
    for (size_t b = 0; b < curves.bindings->size(); ++b)
    {
        const GenericBinding& binding = (*curves.bindings)[b];
        const BindingKey& key = keys.Keys()[keyOfBinding[b]];
        const int16_t at = CurvePosition(position);
        switch (key.kind)
        {
            case kFloatValue:
                put(floats, key.index, at);
                break;
            case kIntValue:
                put(ints, key.index, at);
                if (binding.isPPtrCurve != 0)
                    put(flags, key.index, 1);
                break;
            case kPositionValue:
                put(positions, key.index, at);
                break;
            case kRotationValue:
                // Only the table of the form this clip uses gets the position. The other keeps -1,
                // so clips with different forms can share the rotation slot.
                if (binding.attribute == kBindTransformEuler)
                {
                    put(eulers, key.index, at);
                    put(orders, key.index, int16_t(binding.customType));
                }
                else
                    put(quaternions, key.index, at);
                break;
            case kScaleValue:
                put(scales, key.index, at);
                break;
            default:
                break;
        }
        position += CurveCountOf(binding);
        // The state belongs to the set, not to this clip: a curve that is constant here but
        // animated in another clip still counts. With an animated position at curves 0 to 2 and a
        // set-wide constant scale at 3 to 5, the end is 3.
        if (key.state == kAnimated)
            animatedEnd = position;
    }
    int32_t largestHumanCurve = -1;
    for (int32_t index : constant.m_IndexArray)
        largestHumanCurve = std::max(largestHumanCurve, index);
    // The count must also cover the largest curve named in m_IndexArray: an animated end of 3 and
    // a largest index of 9 give 10. When no index is above -1, the second term is 0 and changes
    // nothing.
    entry.m_CurveCount = uint32_t(std::max(int32_t(animatedEnd), largestHumanCurve + 1));
    entry.m_HasTables = true;

    entry.m_Bindings.positionIndex = positions;
    entry.m_Bindings.quaternionIndex = quaternions;
    entry.m_Bindings.eulerIndex = eulers;
    entry.m_Bindings.rotationOrder = orders;
    entry.m_Bindings.scaleIndex = scales;
    entry.m_Bindings.floatIndex = floats;
    entry.m_Bindings.intIndex = ints;
    // The flags are only 0 or 1, so the unsigned view of the same width reads the same numbers.
    entry.m_Bindings.intLookupFlag = reinterpret_cast<const uint16_t*>(flags);
    entry.m_Bindings.positionSummary = SummarizeClipVectorTable(positions, counts.positions);
    entry.m_Bindings.scaleSummary = SummarizeClipVectorTable(scales, counts.scales);
}

// Each summary's first table becomes the first of the entries' tables with
// the same entries, so that the sums see equal tables of the set without
// reading them.
void LinkEqualTables(ClipSetEntry* const* entries, uint32_t entryCount, ClipVectorTableSummary ClipValueBindings::*summaryOf)
{
    // Holds one summary per different table. The field comparisons are cheap and also ensure that
    // memcmp reads equal lengths. For tables X, Y, X the third is linked to the first and not
    // added, so a link leads to a first occurrence and links never form chains.
    std::vector<const ClipVectorTableSummary*> distinct;
    for (uint32_t c = 0; c < entryCount; ++c)
    {
        ClipVectorTableSummary& summary = entries[c]->m_Bindings.*summaryOf;
        if (summary.table == nullptr)
            continue;
        const ClipVectorTableSummary* equal = nullptr;
        for (const ClipVectorTableSummary* other : distinct)
            if (other->count == summary.count && other->high == summary.high && other->everySlot == summary.everySlot &&
                std::memcmp(other->table, summary.table, sizeof(int16_t) * summary.count) == 0)
            {
                equal = other;
                break;
            }
        if (equal != nullptr)
            summary.sameAs = equal->table;
        else
            distinct.push_back(&summary);
    }
}

// An empty mapping leaves the entry's count and table as they were. Otherwise the ids sit behind a
// byte pointer, so readers have to step by kClipSetLookupStride.
void CopyObjectReferenceMapping(ClipSetEntry& entry, AnimationClip& clip, memory::RuntimeBaseAllocator& allocator)
{
    const dynamic_array<PPtr<Object>>& mapping = clip.GetBindingConstant().pptrCurveMapping;
    int32_t* ids = AllocateArray<int32_t>(allocator, mapping.size());
    if (ids == nullptr)
        return;
    for (size_t i = 0; i < mapping.size(); ++i)
        ids[i] = mapping[i].GetInstanceID();
    entry.m_ObjectReferenceCount = static_cast<uint32_t>(mapping.size());
    entry.m_Bindings.lookupTable = reinterpret_cast<const uint8_t*>(ids);
}

uint32_t GravityWeightID()
{
    static const char kName[] = "GravityWeight";
    // Subtracting one leaves out the terminating zero, so 13 characters are hashed.
    return ComputeCrc32(kName, sizeof(kName) - 1);
}
} // namespace

ClipSet* CreateClipSet(uint32_t clipCount, memory::RuntimeBaseAllocator& allocator)
{
    return AllocateControllerClipBindings(clipCount, allocator);
}

void DestroyClipSet(ClipSet* set, memory::RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    // The lookup tables are the builder's copies; the record frees the rest.
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        if (const uint8_t* lookup = set->m_Entries[i].m_Bindings.lookupTable; lookup != nullptr)
        {
            allocator.Deallocate(const_cast<uint8_t*>(lookup));
            set->m_Entries[i].m_Bindings.lookupTable = nullptr;
        }
    // Comes last because the entries walked above belong to this record.
    DestroyControllerClipBindings(set, allocator);
}

ClipSetBindings* CreateClipSetBindings(const dynamic_array<int32_t>& clipIDs, memory::RuntimeBaseAllocator& allocator)
{
    dynamic_array<Object*> clips(kMemDynamicArray);
    clips.reserve(clipIDs.size());
    // Ids that resolve to nothing stay in the list as null, so clip i of the ids remains entry i
    // of the set.
    for (int32_t id : clipIDs)
        clips.push_back(PPtr<Object>::FromInstanceID(id).Get());
    return CreateClipSetBindingsForClips(clips, allocator);
}

ClipSetBindings* CreateClipSetBindingsForClips(const dynamic_array<Object*>& clips, memory::RuntimeBaseAllocator& allocator)
{
    const uint32_t clipCount = static_cast<uint32_t>(clips.size());
    // Per clip: its entry and where its curves lie (null for a clip that
    // takes no part).
    ClipSetEntry* stackEntries[kStackClipCount];
    ClipCurves stackCurves[kStackClipCount];
    dynamic_array<ClipSetEntry*> heapEntries(kMemTempAlloc);
    dynamic_array<ClipCurves> heapCurves(kMemTempAlloc);
    ClipSetEntry** rememberedEntries = stackEntries;
    ClipCurves* rememberedCurves = stackCurves;
    if (clipCount > kStackClipCount)
    {
        // Both lists get their full size before their data pointers are taken; growing them later
        // would leave those pointers dangling.
        heapEntries.resize_initialized(clipCount, nullptr);
        heapCurves.resize_initialized(clipCount, ClipCurves());
        rememberedEntries = heapEntries.data();
        rememberedCurves = heapCurves.data();
    }

    ClipSet* set = CreateClipSet(clipCount, allocator);
    if (set == nullptr)
        return nullptr;
    set->m_ClipSetMode = 4;
    uint32_t remembered = 0;
    // Entries keep the clip's place in the list, while the remembered arrays are packed: for a
    // clip, a null and a clip, remembered item 1 refers to entry 2.
    for (uint32_t i = 0; i < clipCount && set->m_Entries != nullptr; ++i)
    {
        AnimationClip* clip = dynamic_cast<AnimationClip*>(clips[i]);
        ClipSetEntry& entry = set->m_Entries[i];
        entry.m_Clip = clip;
        const ClipMuscleConstant* constant = clip != nullptr ? clip->GetRuntimeMuscleClip() : nullptr;
        if (constant == nullptr)
            continue;
        if (HasMotionCurves(*constant) || HasRootCurves(*constant))
            set->m_HasRootMotion = 1;
        rememberedEntries[remembered] = &entry;
        rememberedCurves[remembered] = CurvesOf(*clip, *constant);
        CopyObjectReferenceMapping(entry, *clip, allocator);
        ++remembered;
    }

    // The union, with constant detection.
    KeyTable keys;
    std::vector<std::vector<uint32_t>> keyOfBinding(remembered);
    for (uint32_t c = 0; c < remembered; ++c)
    {
        const ClipCurves& curves = rememberedCurves[c];
        uint32_t position = 0;
        for (const GenericBinding& binding : *curves.bindings)
        {
            const uint32_t k = keys.FindOrInsert(binding);
            keyOfBinding[c].push_back(k);
            NoteBinding(keys.Keys()[k], binding, position, curves);
            position += CurveCountOf(binding);
        }
    }

    // Sorting indices instead of the keys themselves keeps the numbers stored in keyOfBinding
    // valid.
    std::vector<uint32_t> order(keys.Keys().size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return SortsBefore(keys.Keys()[a], keys.Keys()[b]); });

    SlotCounts counts;
    // Each kind counts its own slots in sorted order. An animated position, an animated scale and
    // a constant position get position 0, scale 0 and position 1, so animated slots come before
    // constant ones within a transform kind.
    for (uint32_t k : order)
    {
        BindingKey& key = keys.Keys()[k];
        const GenericBinding& binding = key.binding;
        if (IsTransformBinding(binding))
        {
            switch (binding.attribute)
            {
                case kBindTransformPosition:
                    key.kind = kPositionValue, key.index = int32_t(counts.positions++);
                    break;
                case kBindTransformScale:
                    key.kind = kScaleValue, key.index = int32_t(counts.scales++);
                    break;
                case kBindTransformRotation:
                case kBindTransformEuler:
                    key.kind = kRotationValue, key.index = int32_t(counts.rotations++);
                    break;
                default:
                    break;
            }
        }
        else if (binding.isPPtrCurve != 0)
            continue;
        else if (binding.isIntCurve != 0)
            key.kind = kIntValue, key.index = int32_t(counts.ints++);
        else if (!IsMuscleBinding(binding))
            key.kind = kFloatValue, key.index = int32_t(counts.floats++);
    }
    // A separate pass, because references are numbered after the last plain integer and the
    // integer count must be final first: with 3 integers, the first two references get 3 and 4.
    for (uint32_t k : order)
    {
        BindingKey& key = keys.Keys()[k];
        if (!IsTransformBinding(key.binding) && key.binding.isPPtrCurve != 0)
            key.kind = kIntValue, key.index = int32_t(counts.ints + counts.references++);
    }

    std::vector<GenericBinding> floatList, intList, referenceList;
    std::vector<ClipSetTransformBinding> transformList;
    std::vector<uint32_t> defaults;
    uint64_t animatedTransforms = 0;
    for (uint32_t k : order)
    {
        const BindingKey& key = keys.Keys()[k];
        if (IsTransformBinding(key.binding))
        {
            transformList.push_back({key.binding.path, key.binding.attribute});
            // As animated transforms come first, the list size at the last of them is the length
            // of the animated prefix. Two animated positions followed by a constant scale give 2,
            // and the scale adds three default words.
            if (key.state == kAnimated)
                animatedTransforms = transformList.size();
            else if (key.state == kConstant)
                for (uint32_t v = 0; v < key.valueCount; ++v)
                {
                    uint32_t word;
                    // Copies the bits of the float instead of converting its value, so 1.0f is
                    // stored as 0x3F800000.
                    std::memcpy(&word, &key.values[v], sizeof(word));
                    defaults.push_back(word);
                }
        }
        else if (key.kind == kFloatValue)
            floatList.push_back(key.binding);
        else if (key.kind == kIntValue)
            (key.binding.isPPtrCurve != 0 ? referenceList : intList).push_back(key.binding);
    }

    // The layout: floats, integers, object references, then transforms.
    const uint32_t slotCount = uint32_t(floatList.size() + intList.size() + referenceList.size() + transformList.size());
    ValueArrayConstant* layout = NewBlobRecord<ValueArrayConstant>(allocator);
    if (layout != nullptr)
    {
        BlobArrayResize(layout->m_ValueArray, layout->m_Count, allocator, slotCount);
        ValueConstant* slots = layout->m_ValueArray.Get();
        uint32_t n = 0;
        // The index given to a slot must equal the key index used in the clip tables. It does,
        // because the lists and the key numbers were both made by walking the same sorted order.
        for (uint32_t i = 0; slots != nullptr && i < floatList.size(); ++i)
            slots[n++] = ValueConstant{floatList[i].attribute, kFloatValue, i};
        for (uint32_t i = 0; slots != nullptr && i < intList.size(); ++i)
            slots[n++] = ValueConstant{intList[i].attribute, kIntValue, i};
        for (uint32_t i = 0; slots != nullptr && i < referenceList.size(); ++i)
            slots[n++] = ValueConstant{referenceList[i].attribute, kIntValue, uint32_t(intList.size()) + i};
        for (uint32_t k : order)
        {
            const BindingKey& key = keys.Keys()[k];
            if (slots == nullptr || !IsTransformBinding(key.binding))
                continue;
            ValueConstant slot;
            slot.m_ID = key.binding.path;
            // A transform attribute without a value kind has no index but still takes a slot with
            // its initial type, which keeps the transform slots in step with transformList.
            if (key.index >= 0)
            {
                slot.m_Type = key.kind;
                slot.m_Index = uint32_t(key.index);
            }
            slots[n++] = slot;
        }
    }
    set->m_Values = layout;
    set->m_GravityWeightIndex = -1;
    // Stores the value's index within its kind, not its place in the layout: a match in slot 5
    // whose m_Index is 2 stores 2.
    if (const int32_t slot = FindValueIndex(layout, GravityWeightID()); slot >= 0)
        set->m_GravityWeightIndex = int32_t(layout->m_ValueArray.Get()[slot].m_Index);

    for (uint32_t c = 0; c < remembered; ++c)
        FillEntryTables(*rememberedEntries[c], rememberedCurves[c], *rememberedEntries[c]->m_Clip->GetRuntimeMuscleClip(), keys,
                        keyOfBinding[c], counts, allocator);
    // Linking compares table contents, so it has to wait until the tables of all remembered clips
    // are filled.
    LinkEqualTables(rememberedEntries, remembered, &ClipValueBindings::positionSummary);
    LinkEqualTables(rememberedEntries, remembered, &ClipValueBindings::scaleSummary);

    ClipSetBindings* bindings = NewBlobRecord<ClipSetBindings>(allocator);
    if (bindings == nullptr)
    {
        // The set already holds the layout and the clips' tables, so destroying it releases what
        // was built so far.
        DestroyClipSet(set, allocator);
        return nullptr;
    }
    bindings->floatBindings = CopyList(floatList, allocator);
    bindings->intBindings = CopyList(intList, allocator);
    bindings->objectReferenceBindings = CopyList(referenceList, allocator);
    bindings->animatedTransformCount = animatedTransforms;
    bindings->transformBindings = CopyList(transformList, allocator);
    bindings->defaultValues = CopyList(defaults, allocator);
    bindings->clipSet = set;
    return bindings;
}

namespace
{
const ValueArrayConstant* ValueLayoutOf(const ClipSetBindings& bindings)
{
    return bindings.clipSet != nullptr ? bindings.clipSet->m_Values : nullptr;
}

// Only FillEntryTables sets m_HasTables, so a null clip, or one without a runtime muscle clip,
// answers null rather than a record of empty tables.
const ClipValueBindings* ClipValueBindingsOf(const ClipSetBindings& bindings, uint32_t clipIndex)
{
    const ClipSet* set = bindings.clipSet;
    if (set == nullptr || clipIndex >= set->m_ClipCount || !set->m_Entries[clipIndex].m_HasTables)
        return nullptr;
    return &set->m_Entries[clipIndex].m_Bindings;
}
} // namespace

// The unnamed pointer only selects this overload by its type. The functions are listed in the
// member order of ClipSetBindingServices.
ClipSetBindingServices SeamDefault(const ClipSetBindingServices*)
{
    return ClipSetBindingServices{&CreateClipSetBindingsForClips, &DestroyClipSetBindings, &ValueLayoutOf, &ClipValueBindingsOf};
}

void DestroyClipSetBindings(ClipSetBindings* bindings, memory::RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    const void* lists[] = {bindings->floatBindings.data, bindings->objectReferenceBindings.data, bindings->intBindings.data,
                           bindings->transformBindings.data, bindings->defaultValues.data};
    for (const void* list : lists)
        if (list != nullptr)
            allocator.Deallocate(const_cast<void*>(list));
    // The set is reached through the bindings record, so that record is freed last.
    DestroyClipSet(bindings->clipSet, allocator);
    allocator.Deallocate(bindings);
}
