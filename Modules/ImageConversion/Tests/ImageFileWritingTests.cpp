/*
 * Writes small images to PNG files in a temporary folder of its own for each test, then compares
 * the bytes and the folder listing. A successful write must replace the earlier file, and a failed
 * one must leave it unchanged; in both cases no other file may remain in the folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/File/AtomicFileWriter.h"

namespace
{
class ImageFileWritingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-pngfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        std::error_code code;
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup cannot end the test run with an exception.
        std::filesystem::remove_all(m_Folder, code);
    }

    static std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Two RGB24 pixels side by side, both of the value.
    ImageView Pixels(uint8_t value)
    {
        // The pixels live in the fixture, so the memory behind the view outlasts this call. Two
        // pixels of three bytes give the row its 6 bytes.
        std::fill(std::begin(m_Pixels), std::end(m_Pixels), value);
        return ImageView(2, 1, 6, kTexFormatRGB24, m_Pixels);
    }

    static bool FailingWriter(const void*, int, int, int, TextureFormat, dynamic_array<uint8_t>& output, ImageConversion::AppendBytesFunction append)
    {
        append(output, "\x89PNG", 4); // a start, then the encoder gives up
        return false;
    }

    std::string m_Folder;
    uint8_t m_Pixels[6] = {};
};

TEST_F(ImageFileWritingTest, WritesTheEncodedFileAndReplacesAnEarlierOne)
{
    const std::string path = m_Folder + "/a.png";
    ASSERT_TRUE(ImageConversion::WriteImageToPNGFile(Pixels(1), path.c_str()));
    dynamic_array<uint8_t> expected;
    // The expected bytes come from the same encoder in memory, so the test depends on no
    // particular compression result.
    ASSERT_TRUE(ImageConversion::EncodeImage8Bit(Pixels(7), expected, &ImageConversion::WritePNG));
    ASSERT_TRUE(ImageConversion::WriteImageToPNGFile(Pixels(7), path.c_str()));
    EXPECT_EQ(Bytes(path), std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(Names(), std::vector<std::string>({"a.png"}));
}

TEST_F(ImageFileWritingTest, FailuresLeaveTheEarlierFileByteForByteAndNoTemporaryFile)
{
    const std::string path = m_Folder + "/a.png";
    ASSERT_TRUE(ImageConversion::WriteImageToPNGFile(Pixels(1), path.c_str()));
    const std::vector<uint8_t> earlier = Bytes(path);

    // This writer appends four bytes before it fails, which shows that partial output does not
    // reach the file.
    EXPECT_FALSE(ImageConversion::WriteImageToPNGFile(Pixels(9), path.c_str(), &FailingWriter));
    EXPECT_EQ(Bytes(path), earlier);
    EXPECT_EQ(Names(), std::vector<std::string>({"a.png"}));

    // A PNG's signature and header chunk alone take 33 bytes, so a limit of 20 stops the write
    // partway. The limit is set through a static call and outlasts the write, so it is lifted
    // again before anything else is written.
    AtomicFileWriter::SetWriteLimitForTesting(20);
    EXPECT_FALSE(ImageConversion::WriteImageToPNGFile(Pixels(9), path.c_str()));
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    EXPECT_EQ(Bytes(path), earlier);
    EXPECT_EQ(Names(), std::vector<std::string>({"a.png"}));

    // A missing folder, an empty path and an empty image must each be refused without touching the
    // earlier file.
    const std::string missing = m_Folder + "/no-such-folder/a.png";
    EXPECT_FALSE(ImageConversion::WriteImageToPNGFile(Pixels(9), missing.c_str()));
    EXPECT_FALSE(ImageConversion::WriteImageToPNGFile(Pixels(9), ""));
    EXPECT_FALSE(ImageConversion::WriteImageToPNGFile(ImageView(), path.c_str()));
    EXPECT_EQ(Bytes(path), earlier);
    EXPECT_EQ(Names(), std::vector<std::string>({"a.png"}));
}
} // namespace
