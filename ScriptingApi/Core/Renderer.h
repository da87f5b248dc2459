#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Sprite.h"

// The managed faces of the engine's renderers. Two views of the material
// slots: the shared one hands out what a slot stores and changes nothing;
// the instancing one (`material`, `materials`) first makes every slot it
// reads this renderer's own copy, so tinting one renderer never tints
// another that shares its material.
namespace VeltoEngine
{
class Renderer : public Component
{
    MANAGED_CLASS(Renderer, Component)

public:
    using MaterialArray = ArrayOf<Material>;

    // The world-space box.
    Bounds get_bounds();
    // Slot 0 as this renderer's own copy (" (Instance)"; a renderer without
    // slots gets one holding a copy of the default material).
    managed::Ref<Material> get_material();
    // Slot 0; the slot count becomes 1 unless it is 2 or more.
    void set_material(Material* value);
    // Slot 0 as stored; null without slots.
    managed::Ref<Material> get_sharedMaterial();
    // Every slot as this renderer's own copy.
    managed::Ref<MaterialArray> get_materials();
    // One slot per element; null raises System.ArgumentNullException ("m").
    void set_materials(MaterialArray* value);
    // The slots as stored (null for an empty slot).
    managed::Ref<MaterialArray> get_sharedMaterials();
    bool get_enabled();
    void set_enabled(bool value);
    int32_t get_sortingLayerID();
    // Stored in 16 bits: -32768 to 32767.
    int32_t get_sortingOrder();

    // The internal calls behind the members above.
    void get_bounds_Injected(Bounds* ret);
    managed::Ref<Material> GetMaterial();
    managed::Ref<Material> GetSharedMaterial();
    void SetMaterial(Material* m);
    managed::Ref<MaterialArray> GetMaterialArray();
    void SetMaterialArray(MaterialArray* m);
    managed::Ref<MaterialArray> GetSharedMaterialArray();
};

// The renderer of the mesh its game object's mesh filter holds.
class MeshRenderer final : public Renderer
{
    MANAGED_CLASS(MeshRenderer, Renderer)

public:
    // Named by the engine's class record so the class is always kept; does
    // nothing.
    void DontStripMeshRenderer() {}
};

// The renderer that draws a ribbon through its points.
class LineRenderer final : public Renderer
{
    MANAGED_CLASS(LineRenderer, Renderer)

public:
    // The widths at the two ends, relative to the width multiplier.
    void set_startWidth(float value);
    void set_endWidth(float value);
    // An index outside the points logs an error and changes nothing.
    void SetPosition(int32_t index, Vector3 position);

    // The internal call behind SetPosition.
    void SetPosition_Injected(int32_t index, Vector3* position);
};

// The renderer that draws a sprite, tinted by a colour.
class SpriteRenderer final : public Renderer
{
    MANAGED_CLASS(SpriteRenderer, Renderer)

public:
    // Null without a sprite.
    managed::Ref<Sprite> get_sprite();
    // The first sprite a renderer gets also sets its size to the sprite's.
    void set_sprite(Sprite* value);
    void set_color(Color value);

    // The internal call behind set_color.
    void set_color_Injected(Color* value);
};

class SortingLayer final : public managed::Object
{
    MANAGED_CLASS(SortingLayer, managed::Object)

public:
    // The layer's position relative to the default layer; 0 for id 0 and
    // for an id no layer has.
    static int32_t GetLayerValueFromID(int32_t id);
};
} // namespace VeltoEngine
