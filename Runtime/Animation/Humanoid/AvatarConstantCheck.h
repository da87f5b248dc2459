#pragma once

#include "Runtime/Animation/Data/AvatarConstant.h"

// The check a loaded avatar constant passes before anything walks it: the
// walks trust parents to precede their children and index the skeletons and
// poses by the stored maps.
namespace gestalo
{
// Null when the constant is sound, else what is wrong with it: a parent index
// that is neither -1 nor below its node's own, an axes index outside the axes
// array, a bone, hand, map or root-motion index that is neither -1 nor inside
// the skeleton it points into, a map whose length differs from its skeleton's
// node count, or a non-empty pose whose length differs from its skeleton's.
const char* CheckAvatarConstant(const AvatarConstant& constant);

// The avatar's load-time repair: a human whose skeleton has n > 0 nodes and a
// human map of another length gets a new map of n entries from the allocator,
// filled by identifier (the old entries are not freed). True when it
// repaired; nothing changes without a human or with an empty human skeleton.
bool RepairHumanSkeletonIndexArray(AvatarConstant& constant, memory::RuntimeBaseAllocator& allocator);
} // namespace gestalo
