#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Frames held against reference images beside the tests. With
// VELTO_UPDATE_REFERENCES=1 a test writes its reference instead (to be looked
// at before it is checked in). On a mismatch the frame and a difference image
// (each channel's difference times 8) are written to the working directory.
// A frame matches when at least 99.5% of its pixels have every colour channel
// within 3 levels of the reference and no channel is off by more than 24.
namespace ReferenceImages
{
constexpr int kChannelTolerance = 3;
constexpr int kWorstTolerance = 24;
constexpr double kMatchingShare = 0.995;

// Rows from the top, RGBA; false when the file cannot be read.
inline bool ReadPng(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.assign(PNG_IMAGE_SIZE(image), 0);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// RGBA rows from the top, stored as RGB.
inline bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    for (size_t at = 0; at < pixels.size(); at += 4)
        rgb.insert(rgb.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at), pixels.begin() + static_cast<std::ptrdiff_t>(at) + 3);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// RGBA rows as read back (bottom first) turned top first, or back.
inline std::vector<uint8_t> FlipRows(const std::vector<uint8_t>& pixels, int width, int height)
{
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(flipped.data() + static_cast<size_t>(y) * row, pixels.data() + static_cast<size_t>(height - 1 - y) * row, row);
    return flipped;
}

// Holds the frame against the expected image (both RGBA, rows from the top,
// width x height): at least kMatchingShare of the pixels within
// kChannelTolerance in every colour channel and none beyond kWorstTolerance.
// name prefixes the files a mismatch leaves in the working directory.
inline void ExpectMatchesImage(const std::vector<uint8_t>& topFirst, const std::vector<uint8_t>& expected, int width, int height,
                               const std::string& name)
{
    ASSERT_EQ(expected.size(), topFirst.size());
    ASSERT_EQ(topFirst.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    int matching = 0, worst = 0;
    std::vector<uint8_t> difference(topFirst.size(), 255);
    for (size_t at = 0; at < topFirst.size(); at += 4)
    {
        int pixelWorst = 0;
        for (int channel = 0; channel < 3; ++channel)
        {
            const int delta = std::abs(static_cast<int>(topFirst[at + channel]) - static_cast<int>(expected[at + channel]));
            pixelWorst = std::max(pixelWorst, delta);
            difference[at + channel] = static_cast<uint8_t>(std::min(delta * 8, 255));
        }
        matching += pixelWorst <= kChannelTolerance;
        worst = std::max(worst, pixelWorst);
    }
    const int pixels = width * height;
    const bool same = matching >= static_cast<int>(std::ceil(pixels * kMatchingShare)) && worst <= kWorstTolerance;
    EXPECT_TRUE(same) << matching << " of " << pixels << " pixels within " << kChannelTolerance << ", worst " << worst;
    if (!same)
    {
        WritePng(name + "-frame.png", topFirst, width, height);
        WritePng(name + "-difference.png", difference, width, height);
        std::printf("wrote %s-frame.png and %s-difference.png\n", name.c_str(), name.c_str());
    }
}

// Holds the frame (RGBA, rows from the top) against the reference at path, or
// writes it there in the update mode. name prefixes the files a mismatch
// leaves in the working directory.
inline void ExpectMatchesReference(const std::vector<uint8_t>& topFirst, int width, int height, const std::string& path,
                                   const std::string& name)
{
    const char* update = std::getenv("VELTO_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1")
    {
        EXPECT_TRUE(WritePng(path, topFirst, width, height));
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    std::vector<uint8_t> expected;
    int expectedWidth = 0, expectedHeight = 0;
    ASSERT_TRUE(ReadPng(path, expected, expectedWidth, expectedHeight)) << path;
    ASSERT_EQ(expectedWidth, width);
    ASSERT_EQ(expectedHeight, height);
    ExpectMatchesImage(topFirst, expected, width, height, name);
}
} // namespace ReferenceImages
