#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Object.h"

// The font asset's shell: every value lives in the engine font behind it,
// reached through its internal calls (System.NullReferenceException for a
// shell whose font is gone). The engine tells managed code of every rebuild
// of a dynamic font's texture through InvokeTextureRebuilt_Internal.
namespace VeltoEngine
{
class Font;
namespace delegate_tags
{
struct FontTextureRebuildCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class Font final : public Object
{
    MANAGED_CLASS(Font, Object)

public:
    using FontTextureRebuildCallback = managed::DelegateOf<delegate_tags::FontTextureRebuildCallbackTag, void()>;
    using TextureRebuiltHandler = managed::Action<Font*>;

    // `new Font()`: managed::New<Font>() then Construct(), which makes an
    // unnamed engine font (not dynamic) and binds it.
    static managed::Ref<Font> Create();
    void Construct();
    static void Internal_CreateFont(Font* self, managed::String* name);

    // Null when the default material does not resolve.
    managed::Ref<Material> get_material();
    bool get_dynamic();
    int32_t get_fontSize();
    bool HasCharacter(char16_t c) { return HasCharacterCode(static_cast<int32_t>(c)); }
    bool HasCharacterCode(int32_t c);

    // Compare-and-swap on the class static; main thread, like the rest of
    // the API.
    static void add_textureRebuilt(TextureRebuiltHandler* value);
    static void remove_textureRebuilt(TextureRebuiltHandler* value);
    // The engine's call after the font's texture was rebuilt: the event with
    // the font, then the font's own callback.
    static void InvokeTextureRebuilt_Internal(Font* font);

    managed::Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;
};

class FontStatics final : public managed::Object
{
    MANAGED_CLASS(FontStatics, managed::Object)

public:
    managed::Ref<Font::TextureRebuiltHandler> textureRebuilt;
};

template <class R, class... A, class Builder> void delegate_tags::FontTextureRebuildCallbackTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "FontTextureRebuildCallback", "VeltoEngine.TextRenderingModule.dll").template NestedIn<Font>();
}
} // namespace VeltoEngine
