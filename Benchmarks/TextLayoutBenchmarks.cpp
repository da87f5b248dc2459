/*
 * Measures how fast a TextGenerator lays out one generated paragraph, beside a bare FreeType loop
 * that walks the same text. One fixture sets up a null graphics device, a font and a generator,
 * and restores the global graphics state when it is destroyed; a second class owns the FreeType
 * library and face. Both take their glyphs from the same cached font bytes. There are two pairs of
 * benchmarks: one with the glyphs prepared beforehand against loading outlines, and one with a new
 * font per iteration against rendering each glyph. MakeFont has to run before Populate, which
 * passes the current font on.
 */
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

// The layout of a 10,000-character paragraph (words of 2 to 9 letters,
// blanks, a line feed every 400 characters) with DejaVu Sans at size 16,
// wrapped at 600 pixels, rich text off, against a plain FreeType loop over
// the same characters on the same face: the glyph index and the unhinted
// glyph of every character, advances summed and lines broken at 600 pixels.
// The goal is at most half the loop's time with the glyphs already in the
// font texture. The same paragraph with a fresh font each time (every glyph
// rasterised and packed) is measured beside the loop rendering each glyph.
namespace
{
constexpr int kTextLayoutCharacters = 10000;
constexpr int kTextLayoutLineFeedEvery = 400;
constexpr int kTextLayoutSize = 16;
constexpr float kTextLayoutWidth = 600;

// Builds the same text on each call, as the generator starts from a fixed state. The fixture and
// the baselines can therefore each make their own copy and still work on equal input.
std::u16string MakeTextLayoutParagraph()
{
    std::u16string text;
    uint32_t state = 12345;
    auto next = [&state](uint32_t range)
    {
        // Unsigned arithmetic wraps modulo 2^32, which this kind of generator relies on.
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits are used because the low bits of such a generator repeat after very
        // short periods. The result lies in 0 to range - 1.
        return (state >> 16) % range;
    };
    while (text.size() < kTextLayoutCharacters)
    {
        const uint32_t length = 2 + next(8);
        // The size check cuts the last word short where needed, so the text ends up with exactly
        // 10,000 units.
        for (uint32_t i = 0; i < length && text.size() < kTextLayoutCharacters; ++i)
            text.push_back(static_cast<char16_t>('a' + next(26)));
        if (text.size() < kTextLayoutCharacters)
            text.push_back(u' ');
    }
    // Line feeds replace characters instead of being inserted, so the length stays the same. They
    // land at 399, 799 and so on up to 9999, which makes 25, the last one being the final
    // character.
    for (size_t i = kTextLayoutLineFeedEvery - 1; i < text.size(); i += kTextLayoutLineFeedEvery)
        text[i] = u'\n';
    return text;
}

// Reads the file once and keeps the bytes for the life of the process. A file that cannot be
// opened gives an empty vector, not an error.
const std::vector<char>& DejaVuSansFile()
{
    static const std::vector<char> bytes = []
    {
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Owns the font, its texture and the generator for one benchmark, and makes its own null device
// the current one while it lives. Two instances should not overlap, since the device and the
// capabilities they change are global.
class TextLayoutBench
{
public:
    TextLayoutBench() : m_Text(MakeTextLayoutParagraph())
    {
        EnsureObjectModelForBenchmarks();
        // A function-local static runs the class initialisation once per process, although several
        // benchmarks construct this fixture.
        static const bool fontClass = []
        {
            TextRendering::Font::InitializeClass();
            return true;
        }();
        (void)fontClass;
        SetGfxDevice(&m_Device);
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().updatesTexturesThroughPixelCopy = false;
    }
    ~TextLayoutBench()
    {
        // The font and texture go first, while the device they were made under is still current.
        DestroyFont();
        GetGraphicsCaps().maxTextureSize = m_PreviousMaxTextureSize;
        GetGraphicsCaps().updatesTexturesThroughPixelCopy = m_PreviousPixelCopy;
        SetGfxDevice(m_PreviousDevice);
    }

    // Replaces the current font and texture with new ones, so that a following Populate starts
    // without glyphs from earlier runs. The fields are filled in before AwakeAfterLoad, which is
    // called as if the font had been loaded from disk.
    void MakeFont()
    {
        DestroyFont();
        m_Texture = CreateObjectFromCode<Texture2D>();
        m_Texture->Reset();
        m_Font = CreateObjectFromCode<TextRendering::Font>();
        m_Font->Reset();
        m_Font->m_FontSize = kTextLayoutSize;
        m_Font->m_Texture = m_Texture;
        TextRendering::FontImpl& impl = m_Font->GetImpl();
        impl.m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
        impl.m_FontNames = {"DejaVu Sans"};
        impl.m_FontData = DejaVuSansFile();
        m_Font->AwakeAfterLoad(kAwakeLoadedFromDisk);
    }
    void DestroyFont()
    {
        if (m_Font != nullptr)
            Object::DeleteInstance(m_Font);
        if (m_Texture != nullptr)
            Object::DeleteInstance(m_Texture);
        m_Font = nullptr;
        m_Texture = nullptr;
    }

    bool Populate()
    {
        TextRendering::TextGenerationSettings settings;
        // The settings point into m_Text instead of holding a copy, so the text must stay
        // unchanged during the call. The cast relies on both types being 16 bits wide.
        settings.text = reinterpret_cast<const uint16_t*>(m_Text.data());
        settings.textLength = static_cast<int32_t>(m_Text.size());
        settings.font = m_Font;
        settings.fontSize = kTextLayoutSize;
        // The height of 1e7 is far more than the paragraph needs, which leaves the 600-pixel width
        // as the limit that matters.
        settings.generationExtents = Vector2f(kTextLayoutWidth, 1e7f);
        settings.verticalOverflow = TextRendering::kVerticalOverflowOverflow;
        settings.pivot = Vector2f(0, 1);
        uint32_t error = 0;
        return m_Generator.Populate(settings, error);
    }

    const std::u16string& Text() const { return m_Text; }
    const TextRendering::TextGenerator& Generator() const { return m_Generator; }

private:
    NullGfxDevice m_Device;
    std::u16string m_Text;
    TextRendering::Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
    TextRendering::TextGenerator m_Generator;
    // What the bench replaces while it lives, put back when it goes.
    GfxDevice* m_PreviousDevice = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    int m_PreviousMaxTextureSize = GetGraphicsCaps().maxTextureSize;
    bool m_PreviousPixelCopy = GetGraphicsCaps().updatesTexturesThroughPixelCopy;
};

// The baseline: FreeType alone over the same characters.
class TextLayoutFreeTypeLoop
{
public:
    TextLayoutFreeTypeLoop()
    {
        FT_Init_FreeType(&m_Library);
        const std::vector<char>& bytes = DejaVuSansFile();
        // FreeType reads from this memory for as long as the face exists and does not copy it. The
        // static vector outlives the face.
        FT_New_Memory_Face(m_Library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0, &m_Face);
        // A width of 0 means the same as the height, 16 pixels.
        FT_Set_Pixel_Sizes(m_Face, 0, kTextLayoutSize);
    }
    ~TextLayoutFreeTypeLoop()
    {
        // The face goes before the library, because closing the library also destroys the faces
        // still open in it.
        FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }

    // The lines the loop broke the text into.
    int Run(const std::u16string& text, FT_Int32 flags)
    {
        int lines = 1;
        FT_Pos pen = 0;
        // FreeType advances are in 1/64 pixel, so 600 pixels become 38400.
        const FT_Pos width = static_cast<FT_Pos>(kTextLayoutWidth * 64);
        for (char16_t unit : text)
        {
            if (unit == u'\n')
            {
                ++lines;
                pen = 0;
                continue;
            }
            const FT_UInt index = FT_Get_Char_Index(m_Face, unit);
            // A glyph that fails to load is skipped and does not move the pen.
            if (FT_Load_Glyph(m_Face, index, flags) != 0)
                continue;
            const FT_Pos advance = m_Face->glyph->advance.x;
            // The character that does not fit starts the next line: with the pen at 38000, an
            // advance of 500 would reach 38500, so the pen restarts and ends at 500. The break can
            // fall inside a word.
            if (pen + advance > width)
            {
                ++lines;
                pen = 0;
            }
            pen += advance;
        }
        return lines;
    }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

void BM_TextLayoutPopulateParagraph(benchmark::State& state)
{
    TextLayoutBench bench;
    bench.MakeFont();
    bench.Populate(); // every glyph in the texture before timing
    for (auto _ : state)
    {
        bench.Populate();
        benchmark::DoNotOptimize(bench.Generator().vertices.data());
    }
    // Reported so the amount of wrapping can be compared with the baseline's counter. The two need
    // not agree, as the baseline breaks between characters.
    state.counters["lines"] = static_cast<double>(bench.Generator().lines.size());
    state.SetItemsProcessed(state.iterations() * kTextLayoutCharacters);
}
BENCHMARK(BM_TextLayoutPopulateParagraph)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutFreeTypeLoopBaseline(benchmark::State& state)
{
    const std::u16string text = MakeTextLayoutParagraph();
    TextLayoutFreeTypeLoop loop;
    int lines = 0;
    for (auto _ : state)
    {
        // Without FT_LOAD_RENDER this loads and scales the outline but produces no bitmap.
        lines = loop.Run(text, FT_LOAD_NO_HINTING);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * kTextLayoutCharacters);
}
BENCHMARK(BM_TextLayoutFreeTypeLoopBaseline)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutPopulateParagraphFreshFont(benchmark::State& state)
{
    TextLayoutBench bench;
    for (auto _ : state)
    {
        // Deleting the old font, creating the new one and copying the file's bytes stay outside
        // the timing; the first layout with that font is what gets measured.
        state.PauseTiming();
        bench.MakeFont();
        state.ResumeTiming();
        bench.Populate();
        benchmark::DoNotOptimize(bench.Generator().vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kTextLayoutCharacters);
}
BENCHMARK(BM_TextLayoutPopulateParagraphFreshFont)->Unit(benchmark::kMicrosecond);

void BM_TextLayoutFreeTypeRenderLoopBaseline(benchmark::State& state)
{
    const std::u16string text = MakeTextLayoutParagraph();
    TextLayoutFreeTypeLoop loop;
    // FreeType renders a bitmap at each character, repeated letters included, as the loop keeps no
    // glyphs between characters.
    for (auto _ : state)
        benchmark::DoNotOptimize(loop.Run(text, FT_LOAD_NO_HINTING | FT_LOAD_RENDER));
    state.SetItemsProcessed(state.iterations() * kTextLayoutCharacters);
}
BENCHMARK(BM_TextLayoutFreeTypeRenderLoopBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
