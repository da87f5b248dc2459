// Fuzz target of the glyph requests of a dynamic font: arbitrary text, size,
// style and scale on DejaVu Sans, on a device whose largest texture is 256
// texels, with rich-text tags parsed from the same text. Every sub-rectangle
// upload is checked against the texture it writes to.
//
// Input: size (16-bit little-endian, signed), style (one byte), scale (one
// byte: 0-255 over 32, so 0 to 7.97), then the text's UTF-16 code units.

#include <cstdint>
#include <cstring>
#include <string>

#include "Modules/TextRendering/Fuzz/FontFuzzSupport.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/RichText.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using TextRendering::Font;

RecordingGfxDevice* s_Device = nullptr;
Font* s_Font = nullptr;
Texture2D* s_Texture = nullptr;

void CheckUpload(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const int x = call.Get<int>(4);
    const int y = call.Get<int>(5);
    const int w = call.Get<int>(6);
    const int h = call.Get<int>(7);
    const uint32_t bytes = call.Get<uint32_t>(2);
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > s_Texture->GetDataWidth() || int64_t(y) + h > s_Texture->GetDataHeight() ||
        uint64_t(w) * uint64_t(h) != bytes)
        __builtin_trap();
}

void WriteDynamicFontSeeds(const char* folder)
{
    int seed = 0;
    for (const char* text : {"Hello, world", "<b>bold</b> <i>italic</i> <size=40>big</size>", "WWWWWWWWWWWWWWWWWWWW"})
    {
        std::string bytes = {16, 0, 0, 32};
        for (const char* c = text; *c != '\0'; ++c)
        {
            bytes.push_back(*c);
            bytes.push_back('\0');
        }
        WriteFuzzSeed(folder, "text-" + std::to_string(seed++), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteDynamicFontSeeds);
    InitializeFontClassesForFuzzing();
    s_Device = new RecordingGfxDevice();
    s_Device->SetRenderer(kGfxRendererNull);
    s_Device->SetHook(kGfxOpUploadTextureSubData2D, &CheckUpload, nullptr);
    SetGfxDevice(s_Device);
    GetGraphicsCaps().maxTextureSize = 256;
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    s_Texture = CreateObjectFromCode<Texture2D>();
    s_Texture->Reset();
    s_Font = CreateObjectFromCode<Font>();
    s_Font->Reset();
    s_Font->SetName("Fuzzed");
    s_Font->m_FontSize = 16;
    s_Font->m_Texture = s_Texture;
    TextRendering::FontImpl& impl = s_Font->GetImpl();
    impl.m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    impl.m_FontNames = {"DejaVu Sans"};
    impl.m_FontData = ReadDejaVuSans();
    s_Font->AwakeAfterLoad(kAwakeLoadedFromDisk);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int16_t glyphSize;
    std::memcpy(&glyphSize, data, 2);
    const uint32_t style = data[2] & 3;
    const float scale = static_cast<float>(data[3]) / 32.0f;
    std::u16string text((size - 4) / 2, u'\0');
    std::memcpy(text.data(), data + 4, text.size() * 2);
    dynamic_array<TextRendering::TextFormatChange> changes;
    TextRendering::ParseRichTextTags(text, changes);
    s_Font->GetImpl().EnsureGlyphsForText(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), glyphSize, style,
                                          &changes, scale);
    if (s_Font->GetImpl().m_TexWidth > 256 || s_Font->GetImpl().m_TexHeight > 256)
        __builtin_trap();
    s_Device->ClearLog();
    return 0;
}
