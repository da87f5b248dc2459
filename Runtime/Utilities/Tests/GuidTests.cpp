/*
 * Checks that GUID text prints each group of four bytes as one little-endian word, and that two
 * random GUIDs differ and carry the version 4 marks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Utilities/Guid.h"
#include "Runtime/Utilities/Tests/CoreStringPrinter.h"

TEST(Guid, HexTextReadsFourLittleEndianWords)
{
    const uint8_t guid[16] = {0x01, 0x02, 0x03, 0x04, 0xAB, 0xCD, 0xEF, 0x10, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    char text[33];
    // Filled with non-zero bytes so that a missing terminator after the 32 digits would fail the
    // comparison.
    memset(text, 'x', sizeof(text));
    GuidToHexString(guid, text);
    EXPECT_STREQ(text, "0403020110efcdab80000000ffffffff");
    EXPECT_EQ(GUIDToString(guid), "0403020110efcdab80000000ffffffff");
}

TEST(Guid, RandomGuidsAreVersion4AndDiffer)
{
    uint8_t a[16];
    uint8_t b[16];
    NewRandomGuid(a);
    CreatePlatformUUIDBytes(b);
    EXPECT_NE(memcmp(a, b, 16), 0);
    for (const uint8_t* g : {a, b})
    {
        EXPECT_EQ(g[6] & 0xF0, 0x40);
        EXPECT_EQ(g[8] & 0xC0, 0x80);
    }
}
