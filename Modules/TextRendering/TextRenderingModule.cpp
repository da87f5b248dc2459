#include "Modules/TextRendering/TextRenderingModule.h"

#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"

namespace TextRendering
{
namespace
{
ITextRendering* s_Module = nullptr;

void ClearCachedTextGeneratorsOnRelease()
{
    if (s_Module != nullptr)
        s_Module->ClearCachedTextGenerators();
}
} // namespace

void* ITextRendering::GetOrCreateCachedTextLayout(const void*)
{
    return nullptr;
}

void ITextRendering::GetCursorPosition(void*, int32_t, float& x, float& y)
{
    x = 0;
    y = 0;
}

int32_t ITextRendering::GetCharacterIndexAtPosition(void*, float, float)
{
    return -1;
}

void ITextRendering::ClearCachedTextGenerators()
{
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
}

void DestroyTextRenderingModule()
{
    if (s_Module == nullptr)
        return;
    DeviceResourceCallbackLists& lists = GetDeviceResourceCallbackLists();
    lists.recreate.Unregister(&RebuildAllDynamicFontTextures);
    lists.release.Unregister(&ClearCachedTextGeneratorsOnRelease);
    ITextRendering* module = s_Module;
    s_Module = nullptr;
    module->ClearCachedTextGenerators();
    delete module;
}
} // namespace TextRendering
