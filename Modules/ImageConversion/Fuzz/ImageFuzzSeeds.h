#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

// The image fuzz targets' seeds: PNG files (with and without alpha) and JPEG
// files written by the engine's own encoders, of a few small sizes.
inline void WriteImageFuzzSeeds(const char* folder)
{
    struct Size
    {
        int width;
        int height;
    };
    for (const Size size : {Size{1, 1}, Size{7, 5}, Size{16, 16}, Size{33, 9}})
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 29 + i / 5);
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        for (TextureFormat format : {kTexFormatRGBA32, kTexFormatRGB24})
        {
            const int rowBytes = size.width * (format == kTexFormatRGBA32 ? 4 : 3);
            dynamic_array<uint8_t> png;
            ImageConversion::WritePNG(pixels.data(), size.width, size.height, rowBytes, format, png, &ImageConversion::AppendEncodedBytes);
            WriteFuzzSeed(folder, name + (format == kTexFormatRGBA32 ? "-rgba.png" : "-rgb.png"), png.data(), png.size());
        }
        for (int quality : {30, 95})
        {
            dynamic_array<uint8_t> jpeg;
            ImageConversion::WriteJPG(pixels.data(), size.width, size.height, size.width * 3, quality, jpeg,
                                      &ImageConversion::AppendEncodedBytes);
            WriteFuzzSeed(folder, name + "-q" + std::to_string(quality) + ".jpg", jpeg.data(), jpeg.size());
        }
    }
}

// Headers that ask for more pixels than this are skipped, so that a run stays
// within its memory limit.
constexpr uint64_t kImageFuzzMaxPixels = uint64_t(16) << 20;
