/*
 * Implements the managed font shell by forwarding its instance calls to the engine through
 * internal call slots and by raising the texture-rebuilt notifications. The event is shared by all
 * fonts and lives in FontStatics, while the callback belongs to one font object. Describe
 * publishes the members under their managed names, including the private ones.
 */
#include "ScriptingApi/TextRendering/Font.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// Each slot pairs a managed signature in text with a C++ function type. The compiler cannot
// compare the two, so a change to one needs the same change in the other. Instance methods take
// the shell as an explicit first parameter that the text leaves out.
InternalCallSlot<void(ShellPtr, managed::String*)> s_FontInternalCreateFont(
    "VeltoEngine.Font::Internal_CreateFont(VeltoEngine.Font,System.String)");
InternalCallSlot<Ref<managed::Object>(ShellPtr)> s_FontGetMaterial("VeltoEngine.Font::get_material()");
InternalCallSlot<bool(ShellPtr)> s_FontGetDynamic("VeltoEngine.Font::get_dynamic()");
InternalCallSlot<int32_t(ShellPtr)> s_FontGetFontSize("VeltoEngine.Font::get_fontSize()");
InternalCallSlot<bool(ShellPtr, int32_t)> s_FontHasCharacter("VeltoEngine.Font::HasCharacter(System.Int32)");

FontStatics& FontClassStatics()
{
    return *managed::GetStatics<FontStatics>();
}
} // namespace

void Font::Describe(managed::ClassBuilder<Font>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Font", kTextRenderingModuleAssembly).Flags(kTypeSealed);
    d.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, kFieldPrivate);
    // The same handler field is described twice: here as a static of Font, and in
    // FontStatics::Describe as a field of the object that holds it. Keep name and flags in step.
    d.StaticField("textureRebuilt", &FontStatics::textureRebuilt, kFieldPrivate);
    d.Method<&Font::Construct>(".ctor", kMethodPublic);
    d.Method<&Font::Internal_CreateFont>("Internal_CreateFont", kMethodPrivate | kMethodStatic).Params({"self", "name"});
    d.Property<&Font::get_material>("material");
    d.Property<&Font::get_dynamic>("dynamic");
    d.Property<&Font::get_fontSize>("fontSize");
    d.Method<&Font::HasCharacter>("HasCharacter").Params({"c"});
    // Shares the managed name with the public overload above, so only the parameter type tells
    // them apart: a 16-bit character there, a 32-bit code here. The public one widens its argument
    // and calls this one, so 'A' arrives as 65.
    d.Method<&Font::HasCharacterCode>("HasCharacter", kMethodPrivate).Params({"c"});
    d.Method<&Font::add_textureRebuilt>("add_textureRebuilt", kStatic).Params({"value"});
    d.Method<&Font::remove_textureRebuilt>("remove_textureRebuilt", kStatic).Params({"value"});
    d.Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal", kMethodPrivate | kMethodStatic).Params({"font"});
}
MANAGED_CLASS_DEFINE(Font)

void FontStatics::Describe(managed::ClassBuilder<FontStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Font/Statics", kTextRenderingModuleAssembly);
    d.Field("textureRebuilt", &FontStatics::textureRebuilt, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FontStatics)

Ref<Font> Font::Create()
{
    Ref<Font> font = managed::New<Font>();
    font->Construct();
    return font;
}

void Font::Construct()
{
    Internal_CreateFont(this, nullptr);
}

void Font::Internal_CreateFont(Font* self, managed::String* name)
{
    s_FontInternalCreateFont(self, name);
}

Ref<Material> Font::get_material()
{
    // The slot returns a plain object, and the cast yields null when that object is not a
    // Material.
    return managed::As<Material>(s_FontGetMaterial(this).Get());
}

bool Font::get_dynamic()
{
    return s_FontGetDynamic(this);
}

int32_t Font::get_fontSize()
{
    return s_FontGetFontSize(this);
}

bool Font::HasCharacterCode(int32_t c)
{
    return s_FontHasCharacter(this, c);
}

void Font::add_textureRebuilt(TextureRebuiltHandler* value)
{
    // Takes the field itself, not a copy of its value, because the combined handler must be
    // swapped in against whatever another thread has just stored. A separate read, combine and
    // assign here could drop that thread's handler.
    managed::CombineIntoField(FontClassStatics().textureRebuilt, value);
}

void Font::remove_textureRebuilt(TextureRebuiltHandler* value)
{
    managed::RemoveFromField(FontClassStatics().textureRebuilt, value);
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // The handler is read once into a local, so subscribing or unsubscribing during the call
    // affects the next rebuild, not this one.
    if (Ref<TextureRebuiltHandler> handler = managed::ReadField(FontClassStatics().textureRebuilt))
        handler->Invoke(font);
    // A null font still raises the event and only skips the per-font callback, which has no object
    // to be read from.
    if (font == nullptr)
        return;
    // Read after the event has run, so a handler that sets or clears this font's callback already
    // affects the current call.
    if (Ref<FontTextureRebuildCallback> callback = font->m_FontTextureRebuildCallback)
        callback->Invoke();
}
} // namespace VeltoEngine
