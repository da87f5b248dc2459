/*
 * Checks the platform identity and the mapping from language index to language code, including
 * indices outside the table.
 */
#include <gtest/gtest.h>

#include "Runtime/Misc/SystemInfo.h"

TEST(SystemInfo, PlatformNameAndOperatingSystemFamily)
{
    EXPECT_EQ(GetPlatformName(), "rUderaVazuda");
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
}

TEST(SystemInfo, LanguageCodesTable)
{
    // Position is the language index: 0 is "af", 31 is "hr", 41 is "zh-hant". Reordering entries
    // would change what an index means.
    const char* const expected[] = {
        "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
        "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
        "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant",
    };
    for (int32_t index = 0; index < 42; ++index)
        EXPECT_EQ(SystemLanguageToCode(index), expected[index]) << index;
    // Any index without a code gives empty text, negative numbers and both int32 extremes
    // included, so the lookup needs a check at both ends.
    for (int32_t index : {kSystemLanguageUnknown, 43, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(SystemLanguageToCode(index), "") << index;
}
