/*
 * Carries managed calls over to the native Renderer and brings results back as managed values. A
 * call resolves its receiver first, then turns material shells into instance ids on the way in,
 * and materials into wrappers on the way out. The two array getters share one builder and differ
 * only in how a slot's material is picked: as stored, or made this renderer's own copy. No state
 * is kept here; slots, counts and sorting values live in the renderer, and sorting layers in the
 * tag manager.
 */
#include "Runtime/Graphics/Renderer/Renderer.bindings.h"

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BindingSupport/ScriptingObjectLookup.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
Renderer& RendererBindingReceiver(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<Renderer>(&self);
}

// An empty slot reaches managed code as a null reference; no wrapper is asked for without a
// material.
ScriptingObjectRef RendererMaterialWrapper(Material* material)
{
    return material != nullptr ? GetOrCreateScriptingWrapper(material) : ScriptingObjectRef();
}

// The material behind a shell handed in; null for null, destroyed or
// non-material objects.
Material* RendererMaterialArgument(ScriptingObjectPtr shell)
{
    Object* native = shell != nullptr ? GetCachedNativePointer(shell) : nullptr;
    // The type test has to come before the cast, since the shell may wrap some other kind of
    // object.
    return native != nullptr && native->IsDerivedFrom<Material>() ? static_cast<Material*>(native) : nullptr;
}

InstanceID RendererMaterialID(Material* material)
{
    return material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
}

// Calls pick once per slot, in ascending order. The count can be read once up front because an
// instancing pick on an existing slot replaces that slot's material without growing the list.
template <class Pick> ScriptingArrayRef RendererMaterialArray(Renderer& renderer, Pick pick)
{
    const int32_t count = renderer.GetMaterialCount();
    ScriptingArrayRef array = NewScriptingArray(GetClassForNativeType(TypeOf<Material>()), sizeof(void*), count);
    for (int32_t i = 0; i < count; ++i)
        SetScriptingArrayElementPtr(array.Get(), i, RendererMaterialWrapper(pick(i)).Get());
    return array;
}
} // namespace

void Renderer_get_bounds_Injected(ScriptingObjectPtr self, AABB* result)
{
    *result = RendererBindingReceiver(self).GetWorldAABB();
}

ScriptingObjectRef Renderer_GetMaterial(ScriptingObjectPtr self)
{
    // With no slots, GetInstantiatedMaterial grows the list to one when it gets a new instance.
    return RendererMaterialWrapper(RendererBindingReceiver(self).GetInstantiatedMaterial(0, 0));
}

ScriptingObjectRef Renderer_GetSharedMaterial(ScriptingObjectPtr self)
{
    const Renderer& renderer = RendererBindingReceiver(self);
    if (renderer.GetMaterialCount() < 1)
        return ScriptingObjectRef();
    return RendererMaterialWrapper(PPtr<Material>::FromInstanceID(renderer.GetMaterial(0)).Get());
}

void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = RendererBindingReceiver(self);
    // From 0 slots the count goes to 1, and with 1 the call changes nothing. With 3 slots all
    // three stay and only slot 0 is replaced.
    if (renderer.GetMaterialCount() < 2)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(RendererMaterialID(RendererMaterialArgument(material)), 0);
}

ScriptingArrayRef Renderer_GetMaterialArray(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererBindingReceiver(self);
    return RendererMaterialArray(renderer, [&](int32_t i) { return renderer.GetInstantiatedMaterial(i, 0); });
}

void Renderer_SetMaterialArray(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = RendererBindingReceiver(self);
    if (materials == nullptr)
        RaiseManagedException(CreateArgumentNullException("m").Get());
    const int32_t count = GetScriptingArrayLength(materials);
    dynamic_array<Material*> natives(kMemDynamicArray);
    // Every element is resolved before the renderer is touched, so its slots change only once the
    // whole array has been read.
    natives.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        natives.push_back(RendererMaterialArgument(static_cast<ScriptingObjectPtr>(*ScriptingArrayElementPtrAddress(materials, i))));
    // The count goes first because SetMaterial refuses an index outside the list. An empty array
    // leaves the renderer without slots.
    renderer.SetMaterialCount(count);
    for (int32_t i = 0; i < count; ++i)
        renderer.SetMaterial(RendererMaterialID(natives[static_cast<size_t>(i)]), i);
}

ScriptingArrayRef Renderer_GetSharedMaterialArray(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererBindingReceiver(self);
    return RendererMaterialArray(renderer, [&](int32_t i) { return PPtr<Material>::FromInstanceID(renderer.GetMaterial(i)).Get(); });
}

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return RendererBindingReceiver(self).GetEnabled();
}

void Renderer_set_enabled(ScriptingObjectPtr self, bool value)
{
    RendererBindingReceiver(self).SetEnabled(value);
}

int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    // The id is unsigned in native code, so 0xFFFFFFFF arrives as -1; the cast in
    // SortingLayer_GetLayerValueFromID turns it back into the same id.
    return static_cast<int32_t>(RendererBindingReceiver(self).GetSortingLayerID());
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return RendererBindingReceiver(self).GetSortingOrder();
}

int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromID(static_cast<uint32_t>(id)) : 0;
}
