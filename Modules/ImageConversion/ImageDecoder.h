#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// PNG (libpng) and JPEG (libjpeg-turbo) decoders over one read function.
// Library errors land at a recovery point in the decoder's plain stage
// functions (no C++ frame with destructors is crossed); a failure is
// terminal: the failed flag stays set, the size reads 0 and every later call
// does nothing.

struct png_struct_def;
struct png_info_def;
struct jpeg_decompress_struct;
struct JpegRecoveringErrorManager;

// Copies up to `count` bytes into `destination`; returns how many it copied
// (0 at the end of the input).
using ImageReadFunction = size_t (*)(void* userData, void* destination, size_t count);

// An in-memory input: the next byte and how many remain.
struct MemoryImageReader
{
    const uint8_t* next = nullptr;
    size_t remaining = 0;

    // The read function over a MemoryImageReader: the smaller of the request
    // and the remaining count.
    static size_t Read(void* userData, void* destination, size_t count);
};

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the read function and its user data, then reads the header;
    // false when the decoder has failed.
    virtual bool Open(void* userData, ImageReadFunction read);
    // Creates the library objects and reads the header, setting the size.
    virtual bool ReadHeader() = 0;
    // Decodes every row into `destination` (rowBytes apart, width x height of
    // the header) in the format; with `flip` the file's first row lands in
    // the last destination row. False, and failed, for a format the decoder
    // does not write.
    virtual bool Decode(void* destination, int rowBytes, bool flip, TextureFormat format) = 0;

    // Open over `size` bytes at `data`, read through the decoder's own
    // MemoryImageReader (the bytes must outlive the decoder).
    bool OpenMemory(const void* data, size_t size);

    bool HasFailed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Sets the failed flag and the size to 0.
    void MarkFailed();
    // The read function's bytes (for the library callbacks).
    size_t ReadInput(void* destination, size_t count) { return m_Read != nullptr ? m_Read(m_ReadUserData, destination, count) : 0; }

protected:
    ImageDecoder() = default;

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    ImageReadFunction m_Read = nullptr;
    void* m_ReadUserData = nullptr;
    MemoryImageReader m_MemoryReader;
};

// Writes BGRA32, ARGB32 and RGBA32 (alpha 255 for images without alpha or
// tRNS; 16-bit samples stripped, small ones unpacked, palettes and grey
// expanded, gAMA corrected for a screen gamma of 2.0). The library objects
// live until destruction.
class PngDecoder final : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;

    bool ReadHeader() override;
    bool Decode(void* destination, int rowBytes, bool flip, TextureFormat format) override;

    // Off by default: chunks with a wrong CRC are used silently. On, they
    // are libpng's errors (critical chunks) and warnings (ancillary ones).
    void SetCheckCRC(bool check) { m_CheckCRC = check; }

private:
    void DestroyLibraryObjects();

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    bool m_CheckCRC = false;
};

// Writes RGB24, RGBA32, ARGB32, BGR24 and BGRA32. A stream that ends early
// is ended with an end-of-image marker. The library objects are released
// once the decode ends.
class JpegDecoder final : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;

    bool ReadHeader() override;
    bool Decode(void* destination, int rowBytes, bool flip, TextureFormat format) override;

private:
    void ReleaseLibraryObjects();

    jpeg_decompress_struct* m_Decompress = nullptr;
    JpegRecoveringErrorManager* m_Errors = nullptr;
};
