/*
 * Pins down the keyword registry and the text form of keyword sets on one thread. Find and Create
 * both register unknown names, so many checks depend on what earlier lines have added. FromString
 * registers names through the same registry, and ToString turns the set's bits back into names.
 * The fixture gives each of its tests a registry with just the built-ins, while the last test runs
 * with none.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The registry outlives a single test, so it is rebuilt before each one and removed after it;
// otherwise names left over would shift the expected indices.
class ShaderKeywords : public testing::Test
{
protected:
    void SetUp() override
    {
        CleanupKeywords();
        InitBuiltinKeywords();
    }
    void TearDown() override { CleanupKeywords(); }
};

TEST_F(ShaderKeywords, BuiltinsHoldTheirRowsAndRegisteringOneAgainAddsNothing)
{
    ASSERT_EQ(ShaderKeyword::GetCount(), kBuiltinShaderKeywordCount);
    const struct
    {
        int32_t index;
        const char* name;
        int32_t type;
    } rows[] = {{0, "SPOT", 2},          {1, "DIRECTIONAL", 2},    {11, "LIGHTMAP_ON", 10},
                {16, "LIGHTPROBE_SH", 2}, {19, "FOG_EXP2", 10},     {23, "VELTO_HDR_ON", 2},
                {27, "VELTO_SINGLE_PASS_STEREO", 10}, {31, "STEREO_CUBEMAP_RENDER_ON", 10}, {32, "EDITOR_VISUALIZATION", 2}};
    for (const auto& row : rows)
    {
        EXPECT_STREQ(ShaderKeyword::GetName(row.index), row.name);
        EXPECT_EQ(ShaderKeyword::GetType(row.index), row.type) << row.name;
        EXPECT_EQ(ShaderKeyword::Find(row.name), row.index);
        // Asks for the module type on rows whose own type is 2 or 10, to show that the request
        // returns the existing index and leaves the type alone.
        EXPECT_EQ(ShaderKeyword::Create(row.name, kShaderKeywordTypeModule), row.index);
        EXPECT_EQ(ShaderKeyword::GetType(row.index), row.type) << "a built-in type is never changed";
    }
    EXPECT_EQ(ShaderKeyword::GetCount(), kBuiltinShaderKeywordCount);
    EXPECT_STREQ(ShaderKeyword::GetName(200), "");
    // This Find registers a new name at the first free index, so it has to come after the count
    // check above.
    EXPECT_EQ(ShaderKeyword::Find("directional"), kBuiltinShaderKeywordCount) << "names are case-sensitive";
}

TEST_F(ShaderKeywords, ModuleRequestUpgradesAUserKeywordButNeverTheOtherWay)
{
    // Find registers an unknown name with the user type; the later Create keeps the index and
    // raises the type.
    const int32_t found = ShaderKeyword::Find("_NORMALMAP");
    EXPECT_EQ(found, kBuiltinShaderKeywordCount);
    EXPECT_EQ(ShaderKeyword::GetType(found), kShaderKeywordTypeUser);
    EXPECT_EQ(ShaderKeyword::Create("_NORMALMAP", kShaderKeywordTypeModule), found);
    EXPECT_EQ(ShaderKeyword::GetType(found), kShaderKeywordTypeModule);

    // The opposite order: a Find after Create must not lower the type back to user.
    const int32_t module = ShaderKeyword::Create("_MASKMAP", kShaderKeywordTypeModule);
    EXPECT_EQ(ShaderKeyword::GetType(module), kShaderKeywordTypeModule);
    EXPECT_EQ(ShaderKeyword::Find("_MASKMAP"), module);
    EXPECT_EQ(ShaderKeyword::GetType(module), kShaderKeywordTypeModule);
}

TEST_F(ShaderKeywords, TheNameAfterTheLastIndexMapsTo255AndIsLoggedOnceWithEveryName)
{
    std::vector<std::string> added;
    for (int32_t i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
    {
        added.push_back("KW_" + std::to_string(i));
        // Each name carries its own index, which lets the check below expect "KW_255" in the last
        // place. The assertion stops the test early, since the rest needs a full table.
        ASSERT_EQ(ShaderKeyword::Find(added.back().c_str()), i);
    }
    LogCapture capture;
    EXPECT_EQ(ShaderKeyword::Find("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeyword::Find("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeyword::GetCount(), kMaxShaderKeywords);
    // 255 is both the last real index and the answer for refused names, so the entry there must
    // still be the one registered first.
    EXPECT_STREQ(ShaderKeyword::GetName(255), "KW_255");

    const std::vector<LogCapture::Entry> records = capture.Records();
    ASSERT_EQ(records.size(), 1u) << "a later use of the same name logs nothing new";
    EXPECT_EQ(records[0].type, kLogTypeError);
    const std::string header = "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\nYou will have to "
                               "delete some shaders or make them use less keywords.\nKeywords used in project now:";
    const std::string& message = records[0].message;
    ASSERT_EQ(message.compare(0, header.size(), header), 0) << message;
    // Every registered name once, each after one blank, in byte order.
    std::vector<std::string> listed;
    // At the top of the loop, at stands on the blank before a name. For the rest " A BC", at 0
    // finds the next blank at 2 and takes one character, "A"; at 2 finds none and takes 5 - 2 - 1
    // = 2 characters, "BC".
    for (size_t at = header.size(); at < message.size();)
    {
        ASSERT_EQ(message[at], ' ');
        const size_t next = message.find(' ', at + 1);
        listed.push_back(message.substr(at + 1, (next == std::string::npos ? message.size() : next) - at - 1));
        at = next == std::string::npos ? message.size() : next;
    }
    ASSERT_EQ(listed.size(), 256u);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    // With exactly 256 pieces listed, finding all 256 distinct names also proves that none is
    // listed twice.
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
        EXPECT_NE(std::find(listed.begin(), listed.end(), ShaderKeyword::GetName(i)), listed.end()) << i;
}

TEST_F(ShaderKeywords, FromStringSkipsEmptyPiecesAndToStringSortsByBytes)
{
    const ShaderKeywordSet tidy = ShaderKeywordSet::FromString("FOG_LINEAR _DETAIL");
    EXPECT_EQ(ShaderKeywordSet::FromString("  FOG_LINEAR  _DETAIL  "), tidy);
    EXPECT_EQ(tidy.Count(), 2);
    EXPECT_TRUE(tidy.IsEnabled(17));
    EXPECT_TRUE(ShaderKeywordSet::FromString("").IsEmpty());
    EXPECT_TRUE(ShaderKeywordSet::FromString("   ").IsEmpty());
    EXPECT_TRUE(ShaderKeywordSet::FromString(nullptr).IsEmpty());
    // Only character 32 separates.
    EXPECT_EQ(ShaderKeywordSet::FromString("A\tB").Count(), 1);

    ShaderKeywordSet set;
    set.Enable(0);
    set.Enable(1);
    // SPOT has the lower index but comes second: the order is by name, not by bit.
    EXPECT_EQ(ShaderKeywordSet::ToString(set), core::string("DIRECTIONAL SPOT"));
    EXPECT_EQ(ShaderKeywordSet::ToString(ShaderKeywordSet()), core::string(""));
    // These names test the byte order: "SPOT" comes before its extension "SPOT_", the underscore
    // sorts after capital letters, and the byte C3 comes last only if bytes are compared as
    // unsigned.
    set.Enable(ShaderKeyword::Find("SPOT_"));
    set.Enable(ShaderKeyword::Find("_A"));
    set.Enable(ShaderKeyword::Find("\xC3\xA9"));
    EXPECT_EQ(ShaderKeywordSet::ToString(set), core::string("DIRECTIONAL SPOT SPOT_ _A \xC3\xA9"));
    EXPECT_EQ(ShaderKeywordSet::FromString(ShaderKeywordSet::ToString(set).c_str()), set);
}

TEST_F(ShaderKeywords, ABitWithoutEntryGivesAnEmptyNameAndALongTextParses)
{
    ShaderKeywordSet set;
    // No keyword is registered at 250, so this bit has no name to give. Its empty name still sorts
    // ahead of "POINT" from bit 3.
    set.Enable(250);
    set.Enable(3);
    dynamic_array<core::string> names;
    ShaderKeywordSet::GetNames(set, names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], core::string(""));
    EXPECT_EQ(names[1], core::string("POINT"));
    EXPECT_EQ(ShaderKeywordSet::ToString(set), core::string("POINT")) << "no blank before a leading empty name";

    // Past the stack scratch: the text is parsed from a heap copy.
    std::string longText(3000, ' ');
    // The name replaces 2500 of the 3000 blanks, so the length stays 3000 until " SPOT" makes it
    // 3005. Finding SPOT shows that parsing goes on past the long name.
    const std::string longName(2500, 'K');
    longText.replace(100, longName.size(), longName);
    longText += " SPOT";
    const ShaderKeywordSet parsed = ShaderKeywordSet::FromString(longText.c_str());
    EXPECT_EQ(parsed.Count(), 2);
    EXPECT_TRUE(parsed.IsEnabled(0));
    EXPECT_TRUE(parsed.IsEnabled(ShaderKeyword::Find(longName.c_str())));
}

// Uses no fixture, because SetUp would create the registry. Even a built-in name then gets 255,
// and the two calls together log one record.
TEST(ShaderKeywordsWithoutRegistry, LookupsLogAndAnswerTheIgnoredIndex)
{
    CleanupKeywords();
    LogCapture capture;
    EXPECT_EQ(ShaderKeyword::Find("SPOT"), 255);
    EXPECT_STREQ(ShaderKeyword::GetName(0), "");
    EXPECT_EQ(capture.Records().size(), 1u);
}
} // namespace
