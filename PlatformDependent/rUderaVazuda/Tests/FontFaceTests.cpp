/*
 * Tests how a dynamic font finds its faces and how RenderGlyph turns them into pixels and metrics.
 * The fixture limits fontconfig to six known faces, restarts FreeType so that no earlier lookup is
 * remembered, and puts a logging wrapper around the platform's font lookup. Tests then compare the
 * chosen face, the log of platform requests and the captured messages. A font's own bytes, faces
 * already open in fallback fonts and installed fonts are each tried as sources.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "PlatformDependent/rUderaVazuda/SystemFonts.h"
#include "PlatformDependent/rUderaVazuda/Tests/FontMesaTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/FontconfigTestSupport.h"

using namespace TextRendering;

namespace
{
// The platform's answers, counted.
struct PlatformRequests
{
    static std::vector<std::tuple<std::string, bool, bool>>& Log()
    {
        static std::vector<std::tuple<std::string, bool, bool>> s_Log;
        return s_Log;
    }
    // Records the request and then passes on the platform's real answer, so the logging changes no
    // result. It is installed as a plain function pointer, which is why the log and s_Real are
    // static.
    static InstalledFontInfo Find(const core::string& family, bool bold, bool italic)
    {
        Log().emplace_back(family.c_str(), bold, italic);
        return s_Real(family, bold, italic);
    }
    static size_t CountFor(const char* family)
    {
        size_t count = 0;
        // The comparison adds 1 for each request with this family name, whatever its style bits.
        for (const auto& request : Log())
            count += std::get<0>(request) == family;
        return count;
    }
    static inline InstalledFontInfo (*s_Real)(const core::string&, bool, bool) = nullptr;
};

// The six faces of the DejaVu core package, no rules: answers depend on these
// files only. The process's installed-font index starts empty for each test.
class FontFaceTest : public FontTest
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    // The fontconfig setup belongs to the process, so it is made once for the suite and released
    // by FcFini after the last test.
    static void SetUpTestSuite() { UseOnlySixDejaVuFacesForTests(kDejaVuFolder); }
    static void TearDownTestSuite() { FcFini(); }

    void SetUp() override
    {
        EnsureFontClassesForMesaTests();
        FontTest::SetUp();
        // A fresh library drops the process's installed-font index.
        CleanupFreeType();
        InitializeFreeType();
        InstallSystemFontServices();
        TextRenderingServices services = GetTextRenderingServices();
        // This is read right after the system services are installed, so it holds the platform's
        // own lookup. If it held Find, Find would call itself without end.
        PlatformRequests::s_Real = services.findInstalledFont;
        services.findInstalledFont = &PlatformRequests::Find;
        m_TextRenderingServicesSeam.Install(&services);
        // Cleared last, so requests made while setting up do not enter a test's counts.
        PlatformRequests::Log().clear();
    }

    // A dynamic font without bytes of its own: faces come from installed fonts.
    Font& MakeNamedFont(std::vector<core::string> names)
    {
        Font& font = MakeDynamicFont("Named", 16, false);
        // The font is not awakened after this, so its faces are looked up only when a test calls
        // FindFace or GetFace.
        font.GetImpl().m_FontData.clear();
        font.GetImpl().m_FontNames = std::move(names);
        return font;
    }

    struct Glyph
    {
        int32_t width = 0, rows = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        std::vector<uint8_t> pixels;
    };
    static Glyph Render(FontImpl& impl, uint32_t code, int32_t size, uint32_t style)
    {
        Glyph glyph;
        const uint8_t* pixels = impl.RenderGlyph(glyph.width, glyph.rows, glyph.pitch, glyph.vert, glyph.advance, code, size, 1.0f, style);
        // The pixels are copied so that glyphs from several calls can be compared whatever later
        // renders do with the returned buffer. The size uses the pitch, which can be larger than
        // the width. A null result leaves the vector empty.
        if (pixels != nullptr)
            glyph.pixels.assign(pixels, pixels + size_t(glyph.rows) * glyph.pitch);
        return glyph;
    }
};

TEST_F(FontFaceTest, TheFacesFamilyGoesFirstInTheNames)
{
    Font& font = MakeDynamicFont("Named", 16, false);
    font.GetImpl().m_FontNames = {"B"};
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(font.GetImpl().m_FontNames, (std::vector<core::string>{"DejaVu Sans", "B"}));
    // Metrics from the face at the font size.
    EXPECT_FLOAT_EQ(font.GetImpl().m_Ascent, 1901.0f * 16 / 2048);
    // Font units scale by size over 2048: the ascent is 1901 * 16 / 2048, about 14.85, and the
    // line spacing 2384 * 16 / 2048 = 18.625.
    EXPECT_FLOAT_EQ(font.m_LineSpacing, 2384.0f * 16 / 2048);

    // The family is already among this font's names, so it is not added a second time.
    Font& same = MakeDynamicFont("Same", 16, true);
    EXPECT_EQ(same.GetImpl().m_FontNames, (std::vector<core::string>{"DejaVu Sans"}));
}

TEST_F(FontFaceTest, BytesThatAreNoFontLeaveTheFacesToInstalledFonts)
{
    Font& font = MakeDynamicFont("Broken", 16, false);
    font.GetImpl().m_FontData = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    LogCapture log;
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // Unreadable bytes cost one message and nothing else. The name DejaVu Sans then finds the
    // installed face, which supplies the same ascent as the font's own bytes would.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to load font from memory"});
    EXPECT_EQ(font.GetImpl().m_FontNames, (std::vector<core::string>{"DejaVu Sans"}));
    FT_Face face = font.GetImpl().FindFace(0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_FLOAT_EQ(font.GetImpl().m_Ascent, 1901.0f * 16 / 2048);
}

TEST_F(FontFaceTest, AFontWithoutNamesIsNamedArial)
{
    Font& font = MakeDynamicFont("Nameless", 16, false);
    font.GetImpl().m_FontNames.clear();
    LogCapture log;
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Font does not contain font names!"});
    // The missing name is filled with Arial, and the family of the face in the font's bytes still
    // goes in front of it.
    EXPECT_EQ(font.GetImpl().m_FontNames, (std::vector<core::string>{"DejaVu Sans", "Arial"}));
}

TEST_F(FontFaceTest, StyleWordsAreStrippedIntoStyleBits)
{
    Font& font = MakeNamedFont({"DejaVu Sans Bold Italic"});
    FT_Face face = font.GetImpl().FindFace(0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    const std::vector<std::tuple<std::string, bool, bool>> expected = {
        {"DejaVu Sans Bold Italic", false, false}, // the full name: no such family
        {"DejaVu Sans", true, true},               // stripped, with both bits: no such face
        {"DejaVu Sans", false, false},             // then the plain style
    };
    EXPECT_EQ(PlatformRequests::Log(), expected);
    core::string path;
    int32_t faceIndex = 0;
    // The lookup returns true with an empty path when the index remembers that the platform has no
    // such face. Style 3 is bold and italic together, which the six faces lack, while style 1
    // names the bold file.
    ASSERT_TRUE(LookUpOSFontIndex("DejaVu Sans", 3, path, faceIndex));
    EXPECT_EQ(path, "");
    EXPECT_EQ(faceIndex, 0);
    ASSERT_TRUE(LookUpOSFontIndex("DejaVu Sans", 1, path, faceIndex));
    EXPECT_EQ(path, std::string(kDejaVuFolder) + "DejaVuSans-Bold.ttf");
    EXPECT_EQ(faceIndex, 0);
}

TEST_F(FontFaceTest, AnUnknownFamilyIsAskedForOnce)
{
    Font& font = MakeNamedFont({"Nope Sans"});
    EXPECT_EQ(font.GetImpl().FindFace(0, 'A'), nullptr);
    // The failed lookup is remembered for the whole process, so a second font asking for another
    // character causes no new request. The last-resort family is also asked for only once.
    Font& other = MakeNamedFont({"Nope Sans"});
    EXPECT_EQ(other.GetImpl().FindFace(0, 'B'), nullptr);
    EXPECT_EQ(PlatformRequests::CountFor("Nope Sans"), 1u);
    EXPECT_EQ(PlatformRequests::CountFor("LastResort"), 1u);
    core::string path;
    // Starting from -1 shows that the lookup writes the index even when the remembered path is
    // empty.
    int32_t faceIndex = -1;
    ASSERT_TRUE(LookUpOSFontIndex("Nope Sans", 0, path, faceIndex));
    EXPECT_EQ(path, "");
    EXPECT_EQ(faceIndex, 0);
}

TEST_F(FontFaceTest, FallbackFontsLendOnlyFacesTheyHaveOpen)
{
    Font& lender = MakeDynamicFont("Lender", 16, true);
    Font& font = MakeNamedFont({"DejaVu Sans"});
    font.GetImpl().m_FallbackFonts.push_back(PPtr<Font>(&lender));
    // The lender already has this face open, so the same face pointer comes back and the platform
    // is not asked.
    EXPECT_EQ(font.GetImpl().GetFace("DejaVu Sans", 0), lender.GetImpl().FindCachedFace("DejaVu Sans", 0));
    EXPECT_EQ(PlatformRequests::CountFor("DejaVu Sans"), 0u);
    FT_Face mono = font.GetImpl().GetFace("DejaVu Sans Mono", 0);
    ASSERT_NE(mono, nullptr);
    EXPECT_STREQ(mono->family_name, "DejaVu Sans Mono");
    EXPECT_EQ(PlatformRequests::CountFor("DejaVu Sans Mono"), 1u);
    // The borrowing font opened the Mono face for itself; the request did not make the lender open
    // it as well.
    EXPECT_EQ(lender.GetImpl().FindCachedFace("DejaVu Sans Mono", 0), nullptr);
}

TEST_F(FontFaceTest, FallbackNamesEndWithThePlatformsAndLastResort)
{
    const std::vector<core::string>& names = GetOSFallbackFontNames();
    // Positions 0 to 8 are the first 9 names, 9 to 26 the next 18, and 27 the final LastResort.
    // The leading dot tells the name at 26 from the one at 27.
    ASSERT_EQ(names.size(), 9u + 18u + 1u);
    EXPECT_EQ(names[0], "Arial");
    EXPECT_EQ(names[8], "Nirmala UI");
    EXPECT_EQ(names[9], "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(names[26], ".LastResort");
    EXPECT_EQ(names[27], "LastResort");
}

TEST_F(FontFaceTest, RenderingModesPickTheLoadFlags)
{
    // Modes 0 and 3 share the unhinted flag, and so does any value outside 0 to 3, which also logs
    // a message.
    const std::pair<int32_t, int32_t> modes[] = {{0, FT_LOAD_NO_HINTING}, {1, FT_LOAD_DEFAULT},    {2, FT_LOAD_TARGET_MONO},
                                                 {3, FT_LOAD_NO_HINTING}, {7, FT_LOAD_NO_HINTING}, {-1, FT_LOAD_NO_HINTING}};
    for (const auto& [mode, flags] : modes)
    {
        LogCapture log;
        EXPECT_EQ(GetFreeTypeLoadFlags(mode), flags) << mode;
        EXPECT_EQ(log.Messages().size(), (mode < 0 || mode > 3) ? 1u : 0u) << mode;
    }

    Font& font = MakeDynamicFont();
    const Glyph unhinted = Render(font.GetImpl(), 'g', 20, 0);
    font.GetImpl().m_FontRenderingMode = 7;
    LogCapture log;
    const Glyph unknown = Render(font.GetImpl(), 'g', 20, 0);
    Render(font.GetImpl(), 'h', 20, 0);
    // The message comes with every render and not once per font, so two glyphs give two messages.
    // The glyph itself matches the one drawn before the mode was changed.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unknown font rendering mode.", "Unknown font rendering mode."}));
    EXPECT_EQ(unknown.pixels, unhinted.pixels);
    EXPECT_EQ(unknown.vert, unhinted.vert);
}

TEST_F(FontFaceTest, SyntheticBoldAndItalic)
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride textRenderingServicesSeam;
    // Without installed fonts the regular face is the only one.
    textRenderingServicesSeam.Install(nullptr);
    Font& font = MakeDynamicFont();
    FontImpl& impl = font.GetImpl();
    const Glyph plain = Render(impl, 'l', 20, 0);
    ASSERT_GT(plain.width, 0);
    const Glyph bold = Render(impl, 'l', 20, kFontStyleBold);
    // Synthetic bold widens the bitmap by one pixel and moves its vertical position by one, but
    // the advance stays, so text keeps its length when it turns bold.
    EXPECT_EQ(bold.width, plain.width + 1);
    EXPECT_EQ(bold.vert.y, plain.vert.y + 1);
    EXPECT_EQ(bold.advance, plain.advance);
    const Glyph italic = Render(impl, 'l', 20, kFontStyleItalic);
    EXPECT_GT(italic.width, plain.width);
    // The slant spreads the glyph sideways only, so it gains width but no rows.
    EXPECT_EQ(italic.rows, plain.rows);
    // A face that is bold already gets no synthetic bold.
    Font& boldFace = MakeDynamicFont("Bold", 16, false);
    boldFace.GetImpl().m_FontData = ReadFontFile("DejaVuSans-Bold.ttf");
    boldFace.GetImpl().m_FontNames = {"DejaVu Sans"};
    boldFace.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // Bold is requested from a face that is already bold, so both renders must have the same size
    // and placement; thickening it again would add a column.
    const Glyph realBold = Render(boldFace.GetImpl(), 'l', 20, kFontStyleBold);
    const Glyph realPlain = Render(boldFace.GetImpl(), 'l', 20, 0);
    EXPECT_EQ(realBold.width, realPlain.width);
    EXPECT_EQ(realBold.vert, realPlain.vert);
}

TEST_F(FontFaceTest, AnInstalledBoldFaceAnswersBeforeSyntheticBold)
{
    Font& font = MakeDynamicFont();
    FT_Face face = font.GetImpl().FindFace(kFontStyleBold, 'l');
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->style_name, "Bold");
    // The plain style still uses the face cached under the font's own family; only the bold
    // request goes to an installed face.
    EXPECT_EQ(font.GetImpl().FindFace(0, 'l'), font.GetImpl().FindCachedFace("DejaVu Sans", 0));
}

TEST_F(FontFaceTest, MonoBitmapsBecomeFullCoverage)
{
    Font& font = MakeDynamicFont();
    font.GetImpl().m_FontRenderingMode = 2;
    const Glyph glyph = Render(font.GetImpl(), 'W', 20, 0);
    ASSERT_FALSE(glyph.pixels.empty());
    size_t full = 0;
    for (int32_t row = 0; row < glyph.rows; ++row)
        for (int32_t column = 0; column < glyph.width; ++column)
        {
            // Rows are stepped by the pitch and not the width, since each row may end in padding.
            const uint8_t value = glyph.pixels[size_t(row) * glyph.pitch + column];
            EXPECT_TRUE(value == 0 || value == 255) << int(value);
            full += value == 255;
        }
    EXPECT_GT(full, 0u);
    // Rows are padded to a multiple of four bytes.
    EXPECT_EQ(glyph.pitch % 4, 0);
}

TEST_F(FontFaceTest, GlyphsOutsideEveryFaceAreMissing)
{
    Font& font = MakeDynamicFont();
    // No face here has this code point, so there are no pixels and the advance is 0. A space has
    // no pixels either but does advance, so the advance tells a blank glyph from a missing one.
    const Glyph glyph = Render(font.GetImpl(), 0xE000, 16, 0);
    EXPECT_TRUE(glyph.pixels.empty());
    EXPECT_EQ(glyph.advance, 0);
    const Glyph space = Render(font.GetImpl(), ' ', 16, 0);
    EXPECT_TRUE(space.pixels.empty());
    EXPECT_GT(space.advance, 0);
    // Zero, negative, NaN and infinite scales all have to give null instead of reaching the glyph
    // size.
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        Glyph none;
        EXPECT_EQ(font.GetImpl().RenderGlyph(none.width, none.rows, none.pitch, none.vert, none.advance, 'A', 16, scale, 0), nullptr);
    }
}

TEST_F(FontFaceTest, WithoutFreeTypeNothingIsFound)
{
    Font& font = MakeDynamicFont();
    Seam<FreeTypeRecordServices>::ScopedOverride freeTypeRecordServicesSeam;
    // An allocator that returns null makes FreeType's start fail, which is how the test gets an
    // engine without the library.
    freeTypeRecordServicesSeam->allocate = [](size_t) -> void* { return nullptr; };
    // Faces of the old library go with their font.
    Object::DeleteInstance(&font);
    // The font is already deleted, so its pointer must leave the list or it would be deleted
    // again.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
    {
        LogCapture log;
        CleanupFreeType();
        InitializeFreeType();
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"FT_Init_FreeType: cannot allocate memory manager", "Could not initialize FreeType"}));
    }
    EXPECT_EQ(GetFreeTypeLibrary(), nullptr);
    {
        LogCapture log;
        Font& later = MakeDynamicFont("Later");
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to load font from memory"});
        Glyph none;
        EXPECT_EQ(later.GetImpl().RenderGlyph(none.width, none.rows, none.pitch, none.vert, none.advance, 'A', 16, 1, 0), nullptr);
        const std::u16string text = U16("Hello");
        // Missing glyphs do not count as failure: the call returns true even though no face can
        // draw the text.
        EXPECT_TRUE(later.GetImpl().EnsureGlyphsForText(Units(text), 5, 0, 0, nullptr, 1));
    }
    // Clearing the override brings back normal allocation. The library is then started again so
    // that it exists when the test ends.
    freeTypeRecordServicesSeam->allocate = nullptr;
    CleanupFreeType();
    InitializeFreeType();
    EXPECT_NE(GetFreeTypeLibrary(), nullptr);
}
} // namespace
