// Fuzz target of the text layout: TextGenerator::Populate with the text and
// every setting taken from the input, on a static font of a few records or
// on DejaVu Sans (a device whose largest texture is 256 texels). Checks that
// every vertex and character belongs to a unit of the text.
//
// Input: a flags byte (bit 0 dynamic font, 1 rich text, 2 best fit, 3 update
// bounds, 4 generate out of bounds, 5 align by geometry), then as raw
// little-endian values: font size, scale factor, line spacing, style, best
// fit minimum and maximum, vertical and horizontal overflow, anchor (int32
// or float, 4 bytes each), extents (2 floats), pivot (2 floats), colour (4
// floats); then at most 512 UTF-16 code units of text.

#include <cstdint>
#include <cstring>
#include <string>

#include "Modules/TextRendering/Fuzz/FontFuzzSupport.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using TextRendering::Font;

// One flags byte, nine 4-byte settings, four floats for extents and pivot, and four for the
// colour: 1 + 36 + 16 + 16 = 69 bytes. It must change together with the reads in
// LLVMFuzzerTestOneInput and the writes in WriteLayoutSeeds.
constexpr size_t kHeaderSize = 1 + 9 * 4 + 4 * 4 + 4 * 4;
constexpr size_t kMaxUnits = 512;

// Made once in LLVMFuzzerInitialize and reused for every input, so the fonts and the generator
// carry their state from one run to the next.
RecordingGfxDevice* s_Device = nullptr;
Font* s_StaticFont = nullptr;
Font* s_DynamicFont = nullptr;
TextRendering::TextGenerator* s_Generator = nullptr;

Font* MakeFont(const char* name)
{
    Font* font = CreateObjectFromCode<Font>();
    font->Reset();
    font->SetName(name);
    font->m_FontSize = 16;
    return font;
}

void MakeStaticFont()
{
    s_StaticFont = MakeFont("Static");
    s_StaticFont->m_LineSpacing = 20;
    TextRendering::FontImpl& impl = s_StaticFont->GetImpl();
    impl.m_Ascent = 12;
    impl.m_Descent = -4;
    const uint32_t codes[] = {' ', 'A', 'B', '<', '>', 'b', '/', 'W'};
    for (uint32_t code : codes)
    {
        TextRendering::CharacterInfo info;
        info.index = code;
        // The records differ on purpose of coverage: the space has an empty rectangle and a
        // narrower advance, and 'B' alone is flipped. Characters outside this small set have no
        // record, so texts can also ask for glyphs the font lacks.
        info.advance = code == ' ' ? 5.0f : 10.0f;
        info.vert = code == ' ' ? Rectf(0, 0, 0, 0) : Rectf(1, 12, 8, -12);
        info.uv = Rectf(0, 0.5f, 0.25f, 0.25f);
        info.flipped = code == 'B';
        impl.m_CharacterRects.push_back(info);
    }
    // The records are complete by now; the lookup has to be rebuilt after they are added.
    impl.RebuildGlyphLookup();
    impl.m_KerningValues.push_back(TextRendering::KerningPair{'A', 'B', -2});
}

void MakeDynamicFont()
{
    s_DynamicFont = MakeFont("Dynamic");
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->Reset();
    s_DynamicFont->m_Texture = texture;
    TextRendering::FontImpl& impl = s_DynamicFont->GetImpl();
    impl.m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    impl.m_FontNames = {"DejaVu Sans"};
    impl.m_FontData = ReadDejaVuSans();
    impl.m_CharacterPadding = 0;
    // Comes last because the load step works from the texture, names and font bytes set above.
    s_DynamicFont->AwakeAfterLoad(kAwakeLoadedFromDisk);
}

// Copies a value out and moves the cursor past it. The copy is needed because the flags byte
// leaves the later values at odd offsets. Nothing is bounds-checked here: the caller must have
// made sure that the whole header is present.
template <class T> T Read(const uint8_t*& data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    data += sizeof(T);
    return value;
}

void WriteLayoutSeeds(const char* folder)
{
    int seed = 0;
    for (const char* text : {"AB AB\tA\nB", "<b>A</b> <size=40>B</size> <quad width=2 height=1> <material=3>A</material>", "AAAAAAAAAAAA WWW"})
    {
        // No options on the static font, all six bits on, then dynamic font with rich text and
        // best fit. Three texts with three flag sets give layout-0 to layout-8.
        for (uint8_t flags : {uint8_t(0), uint8_t(0x3F), uint8_t(0x07)})
        {
            std::string bytes(1, char(flags));
            // Appends exactly four bytes, so it must be given only 4-byte values, in the order in
            // which the header is read back.
            auto put = [&bytes](const void* value) { bytes.append(static_cast<const char*>(value), 4); };
            const int32_t fontSize = 16, style = 0, minSize = 8, maxSize = 40, overflow = 0, anchor = 4;
            const float scale = 1, spacing = 1, extents[2] = {60, 50}, pivot[2] = {0.5f, 0.5f}, color[4] = {1, 1, 1, 1};
            put(&fontSize);
            put(&scale);
            put(&spacing);
            put(&style);
            put(&minSize);
            put(&maxSize);
            // Written twice, for the vertical and then the horizontal overflow.
            put(&overflow);
            put(&overflow);
            put(&anchor);
            for (float v : extents)
                put(&v);
            for (float v : pivot)
                put(&v);
            for (float v : color)
                put(&v);
            for (const char* c = text; *c != '\0'; ++c)
            {
                bytes.push_back(*c);
                bytes.push_back('\0');
            }
            WriteFuzzSeed(folder, "layout-" + std::to_string(seed++), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Seeds are plain bytes and need no engine state, so they are handled before the setup.
    WriteFuzzSeedsAndExitWhenAsked(&WriteLayoutSeeds);
    InitializeFontClassesForFuzzing();
    s_Device = new RecordingGfxDevice();
    s_Device->SetRenderer(kGfxRendererNull);
    SetGfxDevice(s_Device);
    // Lowered before the fonts are made, so the dynamic font already loads under the small limit.
    GetGraphicsCaps().maxTextureSize = 256;
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    MakeStaticFont();
    MakeDynamicFont();
    s_Generator = new TextRendering::TextGenerator();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
        return 0;
    const uint8_t* cursor = data;
    const uint8_t flags = Read<uint8_t>(cursor);
    TextRendering::TextGenerationSettings settings;
    // Bits 6 and 7 of the flags are ignored.
    settings.font = (flags & 1) != 0 ? s_DynamicFont : s_StaticFont;
    settings.richText = (flags & 2) != 0;
    settings.resizeTextForBestFit = (flags & 4) != 0;
    settings.updateBounds = (flags & 8) != 0;
    settings.generateOutOfBounds = (flags & 16) != 0;
    settings.alignByGeometry = (flags & 32) != 0;
    // Each read advances the shared cursor, so these statements must stay in the header's order.
    settings.fontSize = Read<int32_t>(cursor);
    settings.scaleFactor = Read<float>(cursor);
    settings.lineSpacing = Read<float>(cursor);
    settings.fontStyle = Read<int32_t>(cursor);
    settings.resizeTextMinSize = Read<int32_t>(cursor);
    settings.resizeTextMaxSize = Read<int32_t>(cursor);
    settings.verticalOverflow = Read<int32_t>(cursor);
    settings.horizontalOverflow = Read<int32_t>(cursor);
    settings.textAnchor = Read<int32_t>(cursor);
    settings.generationExtents.x = Read<float>(cursor);
    settings.generationExtents.y = Read<float>(cursor);
    settings.pivot.x = Read<float>(cursor);
    settings.pivot.y = Read<float>(cursor);
    settings.color.r = Read<float>(cursor);
    settings.color.g = Read<float>(cursor);
    settings.color.b = Read<float>(cursor);
    settings.color.a = Read<float>(cursor);
    // A 69-byte input gives an empty text, and 72 bytes give one unit with the odd byte dropped.
    // Beyond 512 units the rest of the input is ignored.
    std::u16string text(std::min((size - kHeaderSize) / 2, kMaxUnits), u'\0');
    std::memcpy(text.data(), cursor, text.size() * 2);
    // The settings only point at the local string, which must therefore stay alive and unchanged
    // through Populate and the checks.
    settings.text = reinterpret_cast<const uint16_t*>(text.data());
    settings.textLength = static_cast<int32_t>(text.size());

    uint32_t error = 0;
    // Every combination of settings is expected to lay out, so a refusal counts as a failure just
    // like a broken result.
    if (!s_Generator->Populate(settings, error) || !s_Generator->valid)
        __builtin_trap();
    const size_t characters = s_Generator->characters.size();
    // One character beyond the text's units is allowed, with exactly four vertices for each: a
    // 3-unit text may give up to 4 characters and then 16 vertices.
    if (characters > text.size() + 1 || s_Generator->vertices.size() != characters * 4)
        __builtin_trap();
    // A start equal to the text's length is accepted, which lets a line begin at the very end of
    // the text.
    for (const TextRendering::UILineInfo& line : s_Generator->lines)
        if (line.startCharIdx < 0 || size_t(line.startCharIdx) > text.size())
            __builtin_trap();
    // The device records its calls, so the log is emptied after each run to keep it from growing
    // over the whole session.
    s_Device->ClearLog();
    return 0;
}
