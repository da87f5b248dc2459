/*
 * Owns the single text rendering module object and ties it to the engine's callbacks. Calls
 * through the interface go straight on to the layout cache, a layout or a font; the object itself
 * holds no state. Creation hooks font texture rebuilding to device recreation, and layout clearing
 * to device release and scene load. Destruction takes the device hooks off before the object goes.
 * Registration hands both functions to the engine, together with the classes and the per-frame
 * collection.
 */
#include "Modules/TextRendering/TextRenderingModule.h"

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"

namespace TextRendering
{
namespace
{
// Owned here: set by CreateTextRenderingModule, deleted by DestroyTextRenderingModule, null
// outside that span.
ITextRendering* s_Module = nullptr;

// A plain function, since the release list is given no object to call on; it finds the module
// through s_Module and does nothing while that is null.
void ClearCachedTextGeneratorsOnRelease()
{
    if (s_Module != nullptr)
        s_Module->ClearCachedTextGenerators();
}

} // namespace

CachedTextMeshGenerator* ITextRendering::GetOrCreateCachedTextLayout(const CachedTextLayoutRequest& request)
{
    return GetCachedTextMeshGenerator(request);
}

Vector2f ITextRendering::GetCursorPosition(CachedTextMeshGenerator& layout, const Rectf& rect, int32_t characterIndex)
{
    return layout.GetCursorPosition(rect, characterIndex);
}

int32_t ITextRendering::GetCharacterIndexAtPosition(CachedTextMeshGenerator& layout, const Rectf& rect, const Vector2f& position)
{
    return layout.GetCursorIndexAtPosition(rect, position);
}

void ITextRendering::ClearCachedTextGenerators()
{
    // The slot is read anew at each call, so a table installed later takes effect at once.
    if (void (*clear)() = GetTextRenderingServices().clearCachedTextGenerators; clear != nullptr)
        clear();
}

int32_t ITextRendering::GetCharacterIndexAtWidth(FontImpl& font, const uint16_t* text, int32_t count, int32_t size, uint32_t style,
                                                 float width)
{
    return font.GetCharacterIndexAtWidth(text, count, size, style, width);
}

ITextRendering* GetTextRenderingModule()
{
    return s_Module;
}

void CreateTextRenderingModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = new TextRenderingModule();
    DeviceResourceCallbackLists& lists = GetDeviceResourceCallbackLists();
    if (!lists.recreate.IsRegistered(&RebuildAllDynamicFontTextures))
        lists.recreate.Register(&RebuildAllDynamicFontTextures);
    if (!lists.release.IsRegistered(&ClearCachedTextGeneratorsOnRelease))
        lists.release.Register(&ClearCachedTextGeneratorsOnRelease);
    CallbackArray<void()>& sceneLoaded = GetGlobalCallbacks().afterSceneLoadCompleted;
    // This is the free function, not the member of the same name, so it needs no module object.
    // Destruction leaves it registered, and the check stops a later creation from adding it twice.
    if (!sceneLoaded.IsRegistered(&ClearCachedTextGenerators))
        sceneLoaded.Register(&ClearCachedTextGenerators);
}

void DestroyTextRenderingModule()
{
    if (s_Module == nullptr)
        return;
    DeviceResourceCallbackLists& lists = GetDeviceResourceCallbackLists();
    lists.recreate.Unregister(&RebuildAllDynamicFontTextures);
    lists.release.Unregister(&ClearCachedTextGeneratorsOnRelease);
    ITextRendering* module = s_Module;
    // Set to null before the layouts are dropped, so GetTextRenderingModule already returns null
    // meanwhile; the local pointer serves the last call and the delete.
    s_Module = nullptr;
    module->ClearCachedTextGenerators();
    delete module;
}
} // namespace TextRendering

void RegisterTextRenderingModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("TextRendering", &TextRendering::CreateTextRenderingModule, &TextRendering::DestroyTextRenderingModule);
    registration.AddClass(VELTO_MODULE_CLASS(GUIText));
    registration.AddClass(VELTO_MODULE_CLASS(TextMesh));
    registration.AddClass(TypeOf<TextRendering::Font>(), &TextRendering::RegisterClass_Font);
    // Each frame, after the player's release of idle render buffers
    // ("EarlyUpdate/PlayerCleanupCachedData"); nothing without a cache.
    registration.AfterIdleRenderBuffersReleased(&TextRendering::CollectUnusedTextMeshGenerators);
}
