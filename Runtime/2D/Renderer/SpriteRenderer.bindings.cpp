/*
 * Turns scripting calls into calls on the native SpriteRenderer: the receiver is resolved first,
 * and sprites cross the boundary as instance IDs, not as native pointers.
 */
#include "Runtime/2D/Renderer/SpriteRenderer.bindings.h"

#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
SpriteRenderer& RendererOrThrow(ScriptingObjectPtr self)
{
    return *ScriptingObjectToNativeOrThrow<SpriteRenderer>(&self);
}
} // namespace

ScriptingObjectRef SpriteRenderer_get_sprite(ScriptingObjectPtr self)
{
    // An ID that resolves to no sprite gives a null pointer here, which the script receives as
    // null.
    Sprite* sprite = PPtr<Sprite>::FromInstanceID(RendererOrThrow(self).GetSpriteID()).Get();
    return sprite != nullptr ? GetOrCreateScriptingWrapper(sprite) : nullptr;
}

void SpriteRenderer_set_sprite(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    SpriteRenderer& renderer = RendererOrThrow(self);
    renderer.SetSpriteByID(sprite != nullptr ? GetInstanceIDFromScriptingObject(sprite) : kInstanceIDNone);
}

void SpriteRenderer_set_color_Injected(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    RendererOrThrow(self).SetColor(*color);
}
