#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Host/iOS/Object.h"

namespace ios
{

class EAGLContext;

// Four-character pixel format codes, most significant character first.
constexpr uint32_t FourCharCode(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
constexpr uint32_t kPixelFormat32BGRA = FourCharCode('B', 'G', 'R', 'A');
constexpr uint32_t kPixelFormatDepthFloat16 = FourCharCode('h', 'd', 'e', 'p');

// The platform's result codes of the video buffer calls.
constexpr int kVideoReturnSuccess = 0;
constexpr int kVideoReturnInvalidArgument = -6661;
constexpr int kVideoReturnInvalidPixelFormat = -6680;

// A picture in memory: rows of bytesPerRow bytes, top row first.
class PixelBuffer : public Object
{
public:
    // Null for an empty size.
    static Ref<PixelBuffer> Create(int width, int height, uint32_t pixelFormat);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    size_t BytesPerRow() const { return m_BytesPerRow; }
    uint8_t* Bytes() { return m_Bytes.data(); }
    const uint8_t* Bytes() const { return m_Bytes.data(); }

private:
    PixelBuffer() = default;

    int m_Width = 0;
    int m_Height = 0;
    uint32_t m_PixelFormat = 0;
    size_t m_BytesPerRow = 0;
    std::vector<uint8_t> m_Bytes;
};

// A GL texture made from a pixel buffer; the name is deleted with it.
class GLCacheTexture : public Object
{
public:
    ~GLCacheTexture() override;
    uint32_t Target() const { return m_Target; }
    uint32_t Name() const { return m_Name; }
    // Rows arrive top first, so the texture's first row is the picture's top.
    bool IsFlipped() const { return true; }

private:
    friend class GLTextureCache;
    GLCacheTexture() = default;
    uint32_t m_Target = 0;
    uint32_t m_Name = 0;
    Ref<EAGLContext> m_Context;
};

// Turns pixel buffers into textures of its context's sharegroup by uploading
// their bytes (BGRA through GL_EXT_texture_format_BGRA8888 where the driver has
// it, else swizzled to RGBA; 16-bit float depth as a one-channel half-float
// texture).
class GLTextureCache : public Object
{
public:
    // kVideoReturnSuccess and the cache, or an error code and null.
    static int Create(EAGLContext* context, Ref<GLTextureCache>* cache);

    // The calling thread's current context must share the cache's.
    int CreateTextureFromImage(PixelBuffer* buffer, uint32_t target, int internalFormat, int width, int height, uint32_t format,
                               uint32_t type, size_t planeIndex, Ref<GLCacheTexture>* texture);
    // Textures no longer referenced may go.
    void Flush() {}

private:
    GLTextureCache() = default;
    Ref<EAGLContext> m_Context;
};

} // namespace ios
