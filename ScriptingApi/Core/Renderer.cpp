/*
 * Connects the managed renderer classes and the sorting layer lookup to engine calls. Bounds,
 * materials, line positions and sprite colours go in two steps: the public member calls a private
 * one named like the engine call, and that one uses the slot. Other values go to their slot
 * directly. Objects and arrays come back from the engine with a general type and are narrowed
 * before they are returned. No values are cached here, so each read asks the engine again.
 */
#include "ScriptingApi/Core/Renderer.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// In the _Injected forms a struct travels by pointer. Here the pointer receives the result; for
// the line position and the sprite colour it carries the input.
InternalCallSlot<void(ShellPtr, Bounds*)> s_RendererGetBounds("VeltoEngine.Renderer::get_bounds_Injected(VeltoEngine.Bounds&)");
// Objects cross the slots as plain managed::Object, so the C++ type says nothing about the class;
// the methods that use the slots narrow the answer.
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_RendererGetMaterial("VeltoEngine.Renderer::GetMaterial()");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_RendererGetSharedMaterial("VeltoEngine.Renderer::GetSharedMaterial()");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_RendererSetMaterial("VeltoEngine.Renderer::SetMaterial(VeltoEngine.Material)");
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr)> s_RendererGetMaterialArray("VeltoEngine.Renderer::GetMaterialArray()");
InternalCallSlot<void(ShellPtr, managed::ArrayBase*)>
    s_RendererSetMaterialArray("VeltoEngine.Renderer::SetMaterialArray(VeltoEngine.Material[])");
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr)> s_RendererGetSharedMaterialArray("VeltoEngine.Renderer::GetSharedMaterialArray()");
InternalCallSlot<bool(ShellPtr)> s_RendererGetEnabled("VeltoEngine.Renderer::get_enabled()");
InternalCallSlot<void(ShellPtr, bool)> s_RendererSetEnabled("VeltoEngine.Renderer::set_enabled(System.Boolean)");
InternalCallSlot<int32_t(ShellPtr)> s_RendererGetSortingLayerID("VeltoEngine.Renderer::get_sortingLayerID()");
InternalCallSlot<int32_t(ShellPtr)> s_RendererGetSortingOrder("VeltoEngine.Renderer::get_sortingOrder()");
InternalCallSlot<void(ShellPtr, float)> s_LineRendererSetStartWidth("VeltoEngine.LineRenderer::set_startWidth(System.Single)");
InternalCallSlot<void(ShellPtr, float)> s_LineRendererSetEndWidth("VeltoEngine.LineRenderer::set_endWidth(System.Single)");
InternalCallSlot<void(ShellPtr, int32_t, Vector3*)>
    s_LineRendererSetPosition("VeltoEngine.LineRenderer::SetPosition_Injected(System.Int32,VeltoEngine.Vector3&)");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_SpriteRendererGetSprite("VeltoEngine.SpriteRenderer::get_sprite()");
InternalCallSlot<void(ShellPtr, ShellPtr)> s_SpriteRendererSetSprite("VeltoEngine.SpriteRenderer::set_sprite(VeltoEngine.Sprite)");
InternalCallSlot<void(ShellPtr, Color*)> s_SpriteRendererSetColor("VeltoEngine.SpriteRenderer::set_color_Injected(VeltoEngine.Color&)");
InternalCallSlot<int32_t(int32_t)> s_SortingLayerGetLayerValueFromID("VeltoEngine.SortingLayer::GetLayerValueFromID(System.Int32)");

// Both array getters narrow their answer here. The reference is taken by value, which keeps the
// array held while the cast works on its raw pointer.
Ref<Renderer::MaterialArray> MaterialArrayOf(Ref<managed::ArrayBase> answer)
{
    return managed::Cast<Renderer::MaterialArray>(answer.GetObject());
}
} // namespace

void Renderer::Describe(managed::ClassBuilder<Renderer>& d)
{
    using namespace managed;
    constexpr uint32_t kPrivate = kMethodPrivate;
    // No sealed flag, unlike the other classes described further down.
    d.Name("VeltoEngine", "Renderer", kCoreModuleAssembly);
    d.Method<&Renderer::get_bounds>("get_bounds");
    d.Method<&Renderer::get_material>("get_material");
    d.Method<&Renderer::set_material>("set_material").Params({"value"});
    d.Method<&Renderer::get_sharedMaterial>("get_sharedMaterial");
    d.Method<&Renderer::get_materials>("get_materials");
    d.Method<&Renderer::set_materials>("set_materials").Params({"value"});
    d.Method<&Renderer::get_sharedMaterials>("get_sharedMaterials");
    d.Method<&Renderer::get_enabled>("get_enabled");
    d.Method<&Renderer::set_enabled>("set_enabled").Params({"value"});
    d.Method<&Renderer::get_sortingLayerID>("get_sortingLayerID");
    d.Method<&Renderer::get_sortingOrder>("get_sortingOrder");
    // From here on the private steps are described, under the same names as in the slot signatures
    // above; a pair has to be renamed together.
    d.Method<&Renderer::get_bounds_Injected>("get_bounds_Injected", kPrivate).Params({"ret"});
    d.Method<&Renderer::GetMaterial>("GetMaterial", kPrivate);
    d.Method<&Renderer::GetSharedMaterial>("GetSharedMaterial", kPrivate);
    d.Method<&Renderer::SetMaterial>("SetMaterial", kPrivate).Params({"m"});
    d.Method<&Renderer::GetMaterialArray>("GetMaterialArray", kPrivate);
    d.Method<&Renderer::SetMaterialArray>("SetMaterialArray", kPrivate).Params({"m"});
    d.Method<&Renderer::GetSharedMaterialArray>("GetSharedMaterialArray", kPrivate);
}
MANAGED_CLASS_DEFINE(Renderer)

Bounds Renderer::get_bounds()
{
    // Zeroed first, so the value is defined before the engine writes to it through the pointer.
    Bounds result{};
    get_bounds_Injected(&result);
    return result;
}

Ref<Material> Renderer::get_material()
{
    // The engine call sits in the private method, which also narrows the type; the same split is
    // used for the other material properties.
    return GetMaterial();
}

void Renderer::set_material(Material* value)
{
    SetMaterial(value);
}

Ref<Material> Renderer::get_sharedMaterial()
{
    return GetSharedMaterial();
}

Ref<Renderer::MaterialArray> Renderer::get_materials()
{
    return GetMaterialArray();
}

void Renderer::set_materials(MaterialArray* value)
{
    // The array goes on unchanged, null included; this side makes no copy and no test.
    SetMaterialArray(value);
}

Ref<Renderer::MaterialArray> Renderer::get_sharedMaterials()
{
    return GetSharedMaterialArray();
}

bool Renderer::get_enabled()
{
    // A bool needs neither a struct pointer nor a narrowing, so there is no private step in
    // between.
    return s_RendererGetEnabled(this);
}

void Renderer::set_enabled(bool value)
{
    s_RendererSetEnabled(this, value);
}

int32_t Renderer::get_sortingLayerID()
{
    return s_RendererGetSortingLayerID(this);
}

int32_t Renderer::get_sortingOrder()
{
    return s_RendererGetSortingOrder(this);
}

// ret must point at a Bounds that can be written; it is passed on without a test.
void Renderer::get_bounds_Injected(Bounds* ret)
{
    s_RendererGetBounds(this, ret);
}

Ref<Material> Renderer::GetMaterial()
{
    // The slot's answer is a temporary reference that lives until the return value has been built,
    // so the raw pointer from Get stays valid during the conversion. Storing that pointer for
    // later use would lose this protection.
    return managed::As<Material>(s_RendererGetMaterial(this).Get());
}

Ref<Material> Renderer::GetSharedMaterial()
{
    // Differs from GetMaterial only in the slot it asks; the two must not be swapped, as the
    // engine treats them as separate calls.
    return managed::As<Material>(s_RendererGetSharedMaterial(this).Get());
}

void Renderer::SetMaterial(Material* m)
{
    s_RendererSetMaterial(this, m);
}

Ref<Renderer::MaterialArray> Renderer::GetMaterialArray()
{
    // The slot answers with the base array type, and the helper turns it into the material array
    // that callers expect.
    return MaterialArrayOf(s_RendererGetMaterialArray(this));
}

void Renderer::SetMaterialArray(MaterialArray* m)
{
    // The typed array goes out as its base class, so nothing has to be converted in this
    // direction.
    s_RendererSetMaterialArray(this, m);
}

Ref<Renderer::MaterialArray> Renderer::GetSharedMaterialArray()
{
    return MaterialArrayOf(s_RendererGetSharedMaterialArray(this));
}

void MeshRenderer::Describe(managed::ClassBuilder<MeshRenderer>& d)
{
    d.Name("VeltoEngine", "MeshRenderer", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    // The one member described for this class itself.
    d.Method<&MeshRenderer::DontStripMeshRenderer>("DontStripMeshRenderer", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MeshRenderer)

void LineRenderer::Describe(managed::ClassBuilder<LineRenderer>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "LineRenderer", kCoreModuleAssembly).Flags(kTypeSealed);
    // Both widths are described with a setter only, so managed code can write them through this
    // class but finds no getter here.
    d.Method<&LineRenderer::set_startWidth>("set_startWidth").Params({"value"});
    d.Method<&LineRenderer::set_endWidth>("set_endWidth").Params({"value"});
    d.Method<&LineRenderer::SetPosition>("SetPosition").Params({"index", "position"});
    d.Method<&LineRenderer::SetPosition_Injected>("SetPosition_Injected", kMethodPrivate).Params({"index", "position"});
}
MANAGED_CLASS_DEFINE(LineRenderer)

void LineRenderer::set_startWidth(float value)
{
    s_LineRendererSetStartWidth(this, value);
}

void LineRenderer::set_endWidth(float value)
{
    s_LineRendererSetEndWidth(this, value);
}

void LineRenderer::SetPosition(int32_t index, Vector3 position)
{
    // position is a by-value parameter, so its address stays good for the whole call and the
    // caller's vector is not touched.
    SetPosition_Injected(index, &position);
}

void LineRenderer::SetPosition_Injected(int32_t index, Vector3* position)
{
    // The index goes on as given; its range is not tested on this side.
    s_LineRendererSetPosition(this, index, position);
}

void SpriteRenderer::Describe(managed::ClassBuilder<SpriteRenderer>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "SpriteRenderer", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&SpriteRenderer::get_sprite>("get_sprite");
    d.Method<&SpriteRenderer::set_sprite>("set_sprite").Params({"value"});
    // The colour has a setter only, while the sprite above can be read and written.
    d.Method<&SpriteRenderer::set_color>("set_color").Params({"value"});
    d.Method<&SpriteRenderer::set_color_Injected>("set_color_Injected", kMethodPrivate).Params({"value"});
}
MANAGED_CLASS_DEFINE(SpriteRenderer)

Ref<Sprite> SpriteRenderer::get_sprite()
{
    // Narrowed in the same way as a material: the temporary reference holds the sprite until the
    // typed one exists.
    return managed::As<Sprite>(s_SpriteRendererGetSprite(this).Get());
}

void SpriteRenderer::set_sprite(Sprite* value)
{
    // A null sprite is passed on like any other value.
    s_SpriteRendererSetSprite(this, value);
}

void SpriteRenderer::set_color(Color value)
{
    // The address of the local copy is enough, because the colour is only an input to this call.
    set_color_Injected(&value);
}

void SpriteRenderer::set_color_Injected(Color* value)
{
    s_SpriteRendererSetColor(this, value);
}

void SortingLayer::Describe(managed::ClassBuilder<SortingLayer>& d)
{
    d.Name("VeltoEngine", "SortingLayer", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    // Static, so its slot is the one in this group that takes no object as first argument.
    d.Method<&SortingLayer::GetLayerValueFromID>("GetLayerValueFromID", managed::kMethodPublic | managed::kMethodStatic).Params({"id"});
}
MANAGED_CLASS_DEFINE(SortingLayer)

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    // Takes a layer's id, such as get_sortingLayerID returns, and gives back the engine's answer
    // unchanged; an unknown id is not caught here.
    return s_SortingLayerGetLayerValueFromID(id);
}
} // namespace VeltoEngine
