/*
 * Pins the binary layout of PreloadData byte by byte, by writing one object with two dependencies
 * and comparing the result with offsets worked out by hand.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/Tests/LoadingClassesForTests.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Copies the four bytes instead of casting, so the offset need not be aligned. There is no range
// check: at + 4 must lie within the bytes.
int32_t PreloadInt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(PreloadData, BinaryFormAfterTheName)
{
    EnsureObjectModelForTests();
    EnsureLoadingModuleClassesForTests();
    PreloadData* data = CreateObjectFromCode<PreloadData>();
    EXPECT_TRUE(data->BoolClassQuery());
    EXPECT_EQ(data->GetType()->persistentTypeID, 150);
    data->m_Dependencies.resize(2);
    data->m_Dependencies[0].Assign("abc", kMemString);
    data->m_Dependencies[1].Assign("de", kMemString);
    data->m_ExplicitDataLayout = true;
    const std::vector<uint8_t> bytes = WriteBinaryWith([data](StreamBinaryWriter& writer) { data->DispatchTransferWrite(writer); });
    // Name "" (length 0), no assets, two dependencies, then the flag byte
    // without alignment after it.
    const std::vector<int32_t> words = {0, 0, 2, 3};
    // The fourth word, at offset 12, is the length of "abc".
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(PreloadInt(bytes, i * 4), words[i]) << i;
    // Strings are padded to four bytes: "abc" fills 16 to 19, the length of "de" 20 to 23, and
    // "de" 24 to 27.
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "abc\0", 4), 0);
    EXPECT_EQ(PreloadInt(bytes, 20), 2);
    EXPECT_EQ(std::memcmp(bytes.data() + 24, "de", 2), 0);
    ASSERT_EQ(bytes.size(), 29u);
    EXPECT_EQ(bytes[28], 1);
    Object::DeleteInstance(data);
}
} // namespace
