#pragma once

#include <cstdint>

#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
namespace gestalo
{
struct ClipValueBindings;
struct ValueArrayConstant;
} // namespace gestalo
// The binding set through which animators bind the values of a list of
// clips (ClipSetBindings.h).
struct ClipSetBindings;

// What the controllers and the clips need of the clip bindings: the binding
// set of a clip list (entries may be null: unresolved clips), built in the
// given allocator, the value layout it binds to with each clip's value tables
// (null for a clip it holds none for), and its release. By default the clip
// set bindings (ClipSetBindings.h); tests put doubles in.
struct ClipSetBindingServices
{
    ClipSetBindings* (*createClipSetBindings)(const dynamic_array<Object*>& clips,
                                              gestalo::memory::RuntimeBaseAllocator& allocator) = nullptr;
    void (*destroyClipSetBindings)(ClipSetBindings* set, gestalo::memory::RuntimeBaseAllocator& allocator) = nullptr;
    const gestalo::ValueArrayConstant* (*getValueLayout)(const ClipSetBindings& set) = nullptr;
    const gestalo::ClipValueBindings* (*getClipValueBindings)(const ClipSetBindings& set, uint32_t clipIndex) = nullptr;
};
VELTO_SEAM_DEFAULT(ClipSetBindingServices, GetClipSetBindingServices, "(tests)")
