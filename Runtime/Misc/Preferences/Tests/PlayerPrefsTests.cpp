/*
 * Exercises the preference store through its own functions and, beside them, through the
 * platform's user defaults, which lets the tests see the converted keys and plant values that the
 * setters cannot produce. The tests cover key conversion, filtering by value kind, limits with
 * null arguments, and the string conversions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/Value.h"
#include "Runtime/Misc/Preferences/PlayerPrefs.h"

namespace
{
using PreferenceStoreTest = ios::test::PlatformTest;

TEST_F(PreferenceStoreTest, KeysWithAtSignsAreTheSameEntryAsWithUnderscores)
{
    EXPECT_TRUE(PlayerPrefs::SetString("pose@12", "QUJD"));
    EXPECT_EQ(PlayerPrefs::GetString("pose_12", ""), "QUJD");
    EXPECT_TRUE(PlayerPrefs::HasKey("pose@12"));
    EXPECT_TRUE(ios::UserDefaults::Standard().ObjectForKey("pose_12").IsString()) << "the platform holds the converted key";
    PlayerPrefs::DeleteKey("pose_12");
    EXPECT_FALSE(PlayerPrefs::HasKey("pose@12"));
    EXPECT_FALSE(PlayerPrefs::HasKey("pose_12"));

    // Each "@" is replaced, not just the first, so the value 7 is found under "a_b_c".
    EXPECT_TRUE(PlayerPrefs::SetInt("a@b@c", 7));
    EXPECT_EQ(PlayerPrefs::GetInt("a_b_c", 0), 7);
    EXPECT_EQ(UserDefaultsKeyFromString("x@@y"), "x__y");
}

TEST_F(PreferenceStoreTest, OnlyIntegersPassGetIntAndOnlyTextsPassGetString)
{
    struct Placed
    {
        const char* key;
        ios::Value value;
        int32_t asInt;
        const char* asString;
    };
    // One row per kind of value, with the answers expected when the defaults are -1 and "default".
    // The wide integer 0x100000005 is 2^32 + 5, so its low 32 bits give 5. The whole real 3.0
    // still answers -1, because the kind decides and not the value.
    const Placed kPlaced[] = {
        {"integer", ios::Value(int64_t(42)), 42, "default"},
        {"wide integer", ios::Value(int64_t(0x100000005)), 5, "default"},
        {"string", ios::Value("text"), -1, "text"},
        {"whole real", ios::Value(3.0), -1, "default"},
        {"boolean", ios::Value(true), -1, "default"},
        {"array", ios::Value(ios::MakeRef<ios::Array>(std::vector<ios::Value>{ios::Value(int64_t(1))})), -1, "default"},
        {"dictionary", ios::Value(ios::MakeRef<ios::Dictionary>()), -1, "default"},
    };
    for (const Placed& placed : kPlaced)
    {
        // Placed directly, since SetInt and SetString can store only integers and texts. The keys
        // hold no "@", so the raw key and the converted one are equal.
        ios::UserDefaults::Standard().SetObject(placed.key, placed.value);
        EXPECT_EQ(PlayerPrefs::GetInt(placed.key, -1), placed.asInt) << placed.key;
        EXPECT_EQ(PlayerPrefs::GetString(placed.key, "default"), placed.asString) << placed.key;
        EXPECT_TRUE(PlayerPrefs::HasKey(placed.key)) << placed.key;
    }
    EXPECT_EQ(PlayerPrefs::GetInt("absent", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetString("absent", nullptr), "");
    EXPECT_FALSE(PlayerPrefs::HasKey("absent"));
}

TEST_F(PreferenceStoreTest, ExtremesRoundTripAndMissingKeysAreHarmless)
{
    PlayerPrefs::DeleteKey("never set");
    EXPECT_FALSE(PlayerPrefs::HasKey("never set"));
    PlayerPrefs::SetInt("min", INT32_MIN);
    PlayerPrefs::SetInt("max", INT32_MAX);
    // Both nulls become empty texts, which makes an entry under the key "" that the last two
    // checks look for.
    PlayerPrefs::SetString(nullptr, nullptr);
    SynchronizeUserDefaults();
    // The reads below expect the values that were synchronized just before this Reset.
    ios::UserDefaults::Standard().Reset();
    EXPECT_EQ(PlayerPrefs::GetInt("min", 0), INT32_MIN);
    EXPECT_EQ(PlayerPrefs::GetInt("max", 0), INT32_MAX);
    EXPECT_TRUE(PlayerPrefs::HasKey(""));
    // A stored empty text is returned as it is; the default "x" is for a missing entry or another
    // kind.
    EXPECT_EQ(PlayerPrefs::GetString("", "x"), "");
}

TEST_F(PreferenceStoreTest, PlatformStringConversions)
{
    EXPECT_EQ(NSStringFromUTF8(nullptr), "");
    EXPECT_EQ(NSStringFromUTF8("pose"), "pose");
    EXPECT_EQ(StringFromNSString(nullptr), "");
    // The length 3 is given because construction from the literal alone would stop at the NUL and
    // hold only "a".
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(StringFromNSString(&withNul).size(), 3u);
    EXPECT_EQ(NSStringFromString(core::string("\xC3\xA9")), "\xC3\xA9");
}
} // namespace
