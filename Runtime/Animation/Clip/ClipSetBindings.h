#pragma once

#include <cstdint>

#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class Object;
namespace gestalo
{
struct ValueArrayConstant;
}

// The union of the curve bindings of a list of clips: every distinct binding
// gets one slot of one value layout, every clip gets tables that send each of
// its curves to its slot, and transform values that are constant (and equal
// within 1e-6) in every clip that has them are kept once as defaults. All of
// it lives in the builder's allocator and goes back through it in one pass.

// One clip of the set and the set's clip table: the controller's clip
// bindings record (gestalo::ControllerClipBindings, its last member). The
// tables (int16 curve positions, -1 for a slot the clip does not animate;
// the order and flag tables start at 0) are the clip-value readers' view;
// the lookup table holds the instance ids of the clip's object-reference
// curve mapping, made and freed here.
using ClipSetEntry = gestalo::ControllerClipBindingEntry;
using ClipSet = gestalo::ControllerClipBindings;

template <class T> struct ClipSetList
{
    uint64_t count = 0;
    T* data = nullptr;
};

struct ClipSetTransformBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

struct ClipSetBindings
{
    ClipSetList<GenericBinding> floatBindings;
    ClipSetList<GenericBinding> intBindings;
    ClipSetList<GenericBinding> objectReferenceBindings;
    // How many transform bindings precede the first constant one.
    uint64_t animatedTransformCount = 0;
    ClipSetList<ClipSetTransformBinding> transformBindings;
    // 3 or 4 values of every constant transform binding, in transform order.
    ClipSetList<uint32_t> defaultValues;
    ClipSet* clipSet = nullptr;
};

// Entries zeroed, gravity index -1, mode -1 (AllocateControllerClipBindings).
ClipSet* CreateClipSet(uint32_t clipCount, gestalo::memory::RuntimeBaseAllocator& allocator);
void DestroyClipSet(ClipSet* set, gestalo::memory::RuntimeBaseAllocator& allocator);

// Clip ids that do not resolve are missing clips. Never null with an
// allocator that never answers null (the heap and chained allocators).
ClipSetBindings* CreateClipSetBindings(const dynamic_array<int32_t>& clipIDs, gestalo::memory::RuntimeBaseAllocator& allocator);
// Objects that are not clips are missing clips.
ClipSetBindings* CreateClipSetBindingsForClips(const dynamic_array<Object*>& clips, gestalo::memory::RuntimeBaseAllocator& allocator);
// Null does nothing.
void DestroyClipSetBindings(ClipSetBindings* bindings, gestalo::memory::RuntimeBaseAllocator& allocator);

// Byte stride of the lookup table of ClipSetEntry::bindings.
constexpr uint32_t kClipSetLookupStride = sizeof(int32_t);
