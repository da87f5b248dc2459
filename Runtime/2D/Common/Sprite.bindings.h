#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Sprite, VeltoEngine.U2D.SpriteAtlas and
// VeltoEngine.U2D.SpriteAtlasManager. Every receiver is strict: a null
// reference or a destroyed object raises System.NullReferenceException.

int32_t Sprite_GetPackingMode(ScriptingObjectPtr self);
int32_t Sprite_GetPacked(ScriptingObjectPtr self);
void Sprite_GetTextureRect_Injected(ScriptingObjectPtr self, Rectf* result);
void Sprite_GetInnerUVs_Injected(ScriptingObjectPtr self, Vector4f* result);
void Sprite_GetOuterUVs_Injected(ScriptingObjectPtr self, Vector4f* result);
void Sprite_GetPadding_Injected(ScriptingObjectPtr self, Vector4f* result);
// A new sprite from the texture (null: none is made, null is returned).
ScriptingObjectRef Sprite_CreateSprite_Injected(ScriptingObjectPtr texture, const Rectf* rect, const Vector2f* pivot, float pixelsPerUnit,
                                                uint32_t extrude, int32_t meshType, const Vector4f* border, bool generateFallbackPhysicsShape);
void Sprite_get_bounds_Injected(ScriptingObjectPtr self, AABB* result);
void Sprite_get_rect_Injected(ScriptingObjectPtr self, Rectf* result);
void Sprite_get_border_Injected(ScriptingObjectPtr self, Vector4f* result);
ScriptingObjectRef Sprite_get_texture(ScriptingObjectPtr self);
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self);
ScriptingObjectRef Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self);
// In pixels: the normalized pivot times the rect's size.
void Sprite_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* result);
ScriptingArrayRef Sprite_get_vertices(ScriptingObjectPtr self);
ScriptingArrayRef Sprite_get_triangles(ScriptingObjectPtr self);
// Prepares (and uploads) the render data first.
ScriptingArrayRef Sprite_get_uv(ScriptingObjectPtr self);

// A null or destroyed sprite answers false.
bool SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite);
// Null registers nothing.
void SpriteAtlasManager_Register(ScriptingObjectPtr atlas);
