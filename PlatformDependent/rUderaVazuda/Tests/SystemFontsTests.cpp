/*
 * Checks how fontconfig faces are found by family and style, listed in order and turned into
 * SystemFontInfo values. The fixture's tests share one configuration of six DejaVu faces, set up
 * once for the suite, and only read from it. The last test stands outside the fixture because it
 * builds its own patterns and needs no installed font.
 */
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "PlatformDependent/rUderaVazuda/SystemFonts.h"
#include "PlatformDependent/rUderaVazuda/Tests/FontconfigTestSupport.h"

namespace
{
const char* const kSystemFontsTestFolder = "/usr/share/fonts/truetype/dejavu/";

// Six faces, no rules: the answers depend on these files only, never on what
// else the machine has installed or how it is configured.
class SystemFontsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseOnlySixDejaVuFacesForTests(kSystemFontsTestFolder); }
    // Fontconfig keeps the configuration's faces in offset-encoded lists the
    // leak checker cannot follow; releasing them all keeps the run clean.
    static void TearDownTestSuite() { FcFini(); }
};

TEST_F(SystemFontsTest, FindsTheRequestedFace)
{
    const SystemFontInfo info = FindSystemFont("DejaVu Sans", true, false);
    EXPECT_STREQ(info.fontName.c_str(), "DejaVuSans-Bold");
    EXPECT_STREQ(info.familyName.c_str(), "DejaVu Sans");
    EXPECT_STREQ(info.styleName.c_str(), "Bold");
    EXPECT_STREQ(info.path.c_str(), "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    EXPECT_TRUE(info.bold);
    EXPECT_FALSE(info.italic);

    // The family is given in lower case and still matches, so the comparison ignores case.
    const SystemFontInfo regular = FindSystemFont("dejavu sans mono", false, false);
    EXPECT_STREQ(regular.fontName.c_str(), "DejaVuSansMono");
    EXPECT_FALSE(regular.bold);
}

TEST_F(SystemFontsTest, AMissingStyleAnswersTheFamilysChoiceWithItsOwnFlags)
{
    // None of the six faces is italic, so bold italic cannot be met. Either Serif face may be the
    // answer, but its flags must describe the face returned and not the style asked for.
    const SystemFontInfo info = FindSystemFont("DejaVu Serif", true, true);
    EXPECT_STREQ(info.familyName.c_str(), "DejaVu Serif");
    ASSERT_FALSE(info.fontName.empty());
    EXPECT_FALSE(info.italic);
    EXPECT_EQ(info.bold, info.fontName == core::string("DejaVuSerif-Bold"));
    EXPECT_EQ(info.bold, info.styleName == core::string("Bold"));
}

TEST_F(SystemFontsTest, AnotherFamilyIsNoMatch)
{
    // Fontconfig's own matching offers a substitute for an unknown family, so the result has to be
    // checked against the requested name. On a mismatch every field stays empty or false.
    for (const char* family : {"No Such Family", ""})
    {
        const SystemFontInfo info = FindSystemFont(family, true, true);
        EXPECT_TRUE(info.fontName.empty()) << family;
        EXPECT_TRUE(info.familyName.empty());
        EXPECT_TRUE(info.styleName.empty());
        EXPECT_TRUE(info.path.empty());
        EXPECT_FALSE(info.bold);
        EXPECT_FALSE(info.italic);
    }
}

TEST_F(SystemFontsTest, ListsEveryFaceInFamilyThenNameOrder)
{
    const std::vector<SystemFontInfo> fonts = GetAllSystemFonts();
    // The columns are family, font name and file. A name that is the start of another sorts first,
    // so DejaVu Sans comes before DejaVu Sans Mono, and each regular face before its bold one.
    const char* const expected[][3] = {
        {"DejaVu Sans", "DejaVuSans", "DejaVuSans.ttf"},
        {"DejaVu Sans", "DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans Mono", "DejaVuSansMono", "DejaVuSansMono.ttf"},
        {"DejaVu Sans Mono", "DejaVuSansMono-Bold", "DejaVuSansMono-Bold.ttf"},
        {"DejaVu Serif", "DejaVuSerif", "DejaVuSerif.ttf"},
        {"DejaVu Serif", "DejaVuSerif-Bold", "DejaVuSerif-Bold.ttf"},
    };
    // Must stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(fonts.size(), std::size(expected));
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        EXPECT_STREQ(fonts[i].familyName.c_str(), expected[i][0]) << i;
        EXPECT_STREQ(fonts[i].fontName.c_str(), expected[i][1]) << i;
        EXPECT_EQ(std::string(fonts[i].path.c_str()), std::string(kSystemFontsTestFolder) + expected[i][2]);
        EXPECT_EQ(fonts[i].bold, std::string(expected[i][1]).find("-Bold") != std::string::npos) << i;
        EXPECT_FALSE(fonts[i].italic);
    }
}

TEST(SystemFontInfoTest, PathsOfUpTo255BytesAreKept)
{
    for (const size_t length : {size_t(255), size_t(256), size_t(1000)})
    {
        FcPattern* face = FcPatternCreate();
        // The slash counts towards the length, so the path has exactly the number of bytes under
        // test.
        const std::string path = "/" + std::string(length - 1, 'p');
        FcPatternAddString(face, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
        FcPatternAddInteger(face, FC_SLANT, FC_SLANT_OBLIQUE);
        const SystemFontInfo info = GetSystemFontInfo(face);
        // A path of 256 bytes or more is dropped whole, not cut short, as a shortened path would
        // name another file. The italic flag below is still filled in.
        EXPECT_EQ(info.path.size(), length == 255 ? size_t(255) : size_t(0)) << length;
        EXPECT_TRUE(info.fontName.empty());
        // An oblique slant counts as italic.
        EXPECT_TRUE(info.italic);
        EXPECT_FALSE(info.bold);
        FcPatternDestroy(face);
    }
}
} // namespace
