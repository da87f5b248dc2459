#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Renderer and VeltoEngine.SortingLayer.
// Every renderer receiver is strict: a null reference or a destroyed renderer
// raises System.NullReferenceException before any effect. Material arrays
// leave as new arrays of the managed Material class, one element per slot
// (the material's wrapper or null); the instancing reads make every slot this
// renderer's own copy first (Material::GetInstantiatedMaterial).

// The renderer's world box, brought up to date first.
void Renderer_get_bounds_Injected(ScriptingObjectPtr self, AABB* result);
// Slot 0 made the renderer's own (a renderer without slots gets one).
ScriptingObjectRef Renderer_GetMaterial(ScriptingObjectPtr self);
// Slot 0 as stored; null without slots.
ScriptingObjectRef Renderer_GetSharedMaterial(ScriptingObjectPtr self);
// Slot 0; the count becomes 1 unless it is 2 or more.
void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material);
ScriptingArrayRef Renderer_GetMaterialArray(ScriptingObjectPtr self);
// Null raises System.ArgumentNullException for "m"; otherwise one slot per
// element (null and destroyed elements leave their slot empty).
void Renderer_SetMaterialArray(ScriptingObjectPtr self, ScriptingArrayPtr materials);
ScriptingArrayRef Renderer_GetSharedMaterialArray(ScriptingObjectPtr self);
bool Renderer_get_enabled(ScriptingObjectPtr self);
void Renderer_set_enabled(ScriptingObjectPtr self, bool value);
// The unique id of the renderer's sorting layer (0 without the tag manager).
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self);
int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self);

// The layer's value (its position relative to the default layer); 0 for id 0,
// an unknown id or no tag manager.
int32_t SortingLayer_GetLayerValueFromID(int32_t id);
