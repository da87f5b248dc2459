/*
 * Bridges script calls to native sprites and atlases. Each call resolves its receiver through a
 * lookup that throws, reads the sprite or its render data, and hands the result back through an
 * out pointer, as a plain value, as a wrapper or as a new managed array. Object arguments other
 * than the receiver go through a lenient lookup that turns anything unusable into null.
 */
#include "Runtime/2D/Common/Sprite.bindings.h"

#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
Sprite& SpriteOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<Sprite>(&self);
}

// The type is checked before the cast, so a null wrapper, one without a native object and one of
// another type all come out as null instead of raising an exception.
template <class T> T* NativeOfTypeOrNull(ScriptingObjectPtr wrapper)
{
    Object* native = wrapper != nullptr ? GetCachedNativePointer(wrapper) : nullptr;
    return native != nullptr && native->IsDerivedFrom<T>() ? static_cast<T*>(native) : nullptr;
}

ScriptingObjectRef WrapperOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// Copies raw bytes, so elementClass must have the same layout and size as T: six uint16_t indices
// are copied as 12 bytes. The script gets its own copy, and changing it does not touch the sprite.
template <class T> ScriptingArrayRef NewArrayOf(ScriptingClass elementClass, const dynamic_array<T>& values)
{
    ScriptingArrayRef array = NewScriptingArray(elementClass, sizeof(T), static_cast<int32_t>(values.size()));
    // An empty list still returns an array, of length zero; an array that could not be made is
    // returned as it is.
    if (array && !values.empty())
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, sizeof(T)), values.data(), values.size() * sizeof(T));
    return array;
}
} // namespace

int32_t Sprite_GetPackingMode(ScriptingObjectPtr self)
{
    // The masked bit is turned into exactly 0 or 1, whatever its position in the settings.
    return (SpriteOrThrow(self).GetRenderData().settingsRaw & kSpriteSettingPackingMode) != 0 ? 1 : 0;
}

int32_t Sprite_GetPacked(ScriptingObjectPtr self)
{
    return (SpriteOrThrow(self).GetRenderData().settingsRaw & kSpriteSettingPacked) != 0 ? 1 : 0;
}

void Sprite_GetTextureRect_Injected(ScriptingObjectPtr self, Rectf* result)
{
    *result = SpriteOrThrow(self).GetRenderData().textureRect;
}

void Sprite_GetInnerUVs_Injected(ScriptingObjectPtr self, Vector4f* result)
{
    *result = SpriteOrThrow(self).GetInnerUVs();
}

void Sprite_GetOuterUVs_Injected(ScriptingObjectPtr self, Vector4f* result)
{
    *result = SpriteOrThrow(self).GetOuterUVs();
}

void Sprite_GetPadding_Injected(ScriptingObjectPtr self, Vector4f* result)
{
    *result = SpriteOrThrow(self).GetPadding();
}

ScriptingObjectRef Sprite_CreateSprite_Injected(ScriptingObjectPtr textureWrapper, const Rectf* rect, const Vector2f* pivot, float pixelsPerUnit,
                                                uint32_t extrude, int32_t meshType, const Vector4f* border, bool generateFallbackPhysicsShape)
{
    // Initialisation reads the texture's pixels: no texture, no sprite.
    Texture2D* texture = NativeOfTypeOrNull<Texture2D>(textureWrapper);
    if (texture == nullptr)
        return nullptr;
    Sprite* sprite = CreateObjectFromCode<Sprite>(kMemBaseObject);
    sprite->Reset();
    // The first awake gives the new sprite its ID before it is initialised. The one after
    // Initialize runs on the finished render data and keeps that ID, because an ID is acquired
    // only while it is zero. Both pass the created-from-code mode, so no atlas is looked up by
    // tag.
    sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    // Not a polygon and without custom outlines, so a physics shape can come only from the
    // fallback flag.
    sprite->Initialize(*texture, *rect, *pivot, extrude, meshType, *border, false, pixelsPerUnit, -1.0f, nullptr, nullptr,
                       generateFallbackPhysicsShape);
    sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    return GetOrCreateScriptingWrapper(sprite);
}

void Sprite_get_bounds_Injected(ScriptingObjectPtr self, AABB* result)
{
    *result = SpriteOrThrow(self).GetBounds();
}

void Sprite_get_rect_Injected(ScriptingObjectPtr self, Rectf* result)
{
    *result = SpriteOrThrow(self).GetRect();
}

void Sprite_get_border_Injected(ScriptingObjectPtr self, Vector4f* result)
{
    *result = SpriteOrThrow(self).GetBorder();
}

ScriptingObjectRef Sprite_get_texture(ScriptingObjectPtr self)
{
    // A sprite without a texture gives null, not an exception.
    return WrapperOrNull(SpriteOrThrow(self).GetRenderData().texture.Get());
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return SpriteOrThrow(self).GetPixelsToUnits();
}

ScriptingObjectRef Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return WrapperOrNull(SpriteOrThrow(self).GetRenderData().alphaTexture.Get());
}

void Sprite_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    // A 64 x 32 rect with the normalized pivot (0.5, 0) gives (32, 0).
    const Sprite& sprite = SpriteOrThrow(self);
    *result = Vector2f(sprite.GetRect().width * sprite.GetPivot().x, sprite.GetRect().height * sprite.GetPivot().y);
}

ScriptingArrayRef Sprite_get_vertices(ScriptingObjectPtr self)
{
    // Temporary storage, needed only until the values have been copied into the managed array.
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    SpriteOrThrow(self).GetRenderData().GetVertexPositions(positions);
    return NewArrayOf(GetCoreScriptingClasses().vector2, positions);
}

ScriptingArrayRef Sprite_get_triangles(ScriptingObjectPtr self)
{
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    SpriteOrThrow(self).GetRenderData().GetIndices(indices);
    return NewArrayOf(GetCommonScriptingClasses().uInt16, indices);
}

ScriptingArrayRef Sprite_get_uv(ScriptingObjectPtr self)
{
    Sprite& sprite = SpriteOrThrow(self);
    // Texture coordinates are brought up to date here, so they must be prepared before they are
    // read. The result is ignored: if preparation is refused for lack of a texture, the
    // coordinates are returned as they stand.
    sprite.PrepareRenderData(true);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    sprite.GetRenderData().GetTexCoords(uvs);
    return NewArrayOf(GetCoreScriptingClasses().vector2, uvs);
}

bool SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // Only the atlas is strict; the sprite argument may be null and is passed on that way.
    const SpriteAtlas& atlas = *ScriptingObjectToNativeOrThrow<SpriteAtlas>(&self);
    return atlas.CanBindTo(NativeOfTypeOrNull<Sprite>(sprite));
}

void SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    SpriteAtlas* native = NativeOfTypeOrNull<SpriteAtlas>(atlas);
    // An unusable argument still reaches the manager, as the ID that stands for no object.
    GetSpriteAtlasManager().Register(native != nullptr ? native->GetInstanceID() : kInstanceIDNone);
}
