/*
 * Keeps pictures in plain memory and uploads them as OpenGL ES textures. PixelBuffer::Create
 * allocates zeroed, tightly packed rows; the cache checks a request against that buffer, then
 * copies the bytes into a new texture. Later writes to the buffer therefore do not reach a texture
 * already made. The GL calls act on the calling thread's current context, while the context stored
 * in the cache and the texture is only held by reference.
 */
#include "Host/iOS/PixelBuffer.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include "Host/iOS/EAGL.h"

namespace ios
{

namespace
{
size_t BytesPerPixel(uint32_t pixelFormat)
{
    if (pixelFormat == kPixelFormat32BGRA)
        return 4;
    if (pixelFormat == kPixelFormatDepthFloat16)
        return 2;
    return 4;
}

} // namespace

Ref<PixelBuffer> PixelBuffer::Create(int width, int height, uint32_t pixelFormat)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    Ref<PixelBuffer> buffer(new PixelBuffer());
    buffer->m_Width = width;
    buffer->m_Height = height;
    buffer->m_PixelFormat = pixelFormat;
    // Rows have no padding: 3 by 2 pixels of 16-bit depth give 6 bytes a row and 12 in all.
    buffer->m_BytesPerRow = static_cast<size_t>(width) * BytesPerPixel(pixelFormat);
    buffer->m_Bytes.assign(buffer->m_BytesPerRow * static_cast<size_t>(height), 0);
    return buffer;
}

GLCacheTexture::~GLCacheTexture()
{
    // A name of 0 means no texture was generated, and deleting one needs a current context.
    if (m_Name != 0 && EAGLContext::Current() != nullptr)
        glDeleteTextures(1, &m_Name);
}

int GLTextureCache::Create(EAGLContext* context, Ref<GLTextureCache>* cache)
{
    *cache = nullptr;
    if (context == nullptr)
        return kVideoReturnInvalidArgument;
    Ref<GLTextureCache> made(new GLTextureCache());
    made->m_Context = context;
    *cache = made;
    return kVideoReturnSuccess;
}

int GLTextureCache::CreateTextureFromImage(PixelBuffer* buffer, uint32_t target, int internalFormat, int width, int height, uint32_t format,
                                           uint32_t type, size_t planeIndex, Ref<GLCacheTexture>* texture)
{
    *texture = nullptr;
    if (buffer == nullptr || planeIndex != 0 || width != buffer->Width() || height != buffer->Height() || target != GL_TEXTURE_2D)
        return kVideoReturnInvalidArgument;
    const bool bgra = buffer->PixelFormat() == kPixelFormat32BGRA && format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE;
    const bool depth = buffer->PixelFormat() == kPixelFormatDepthFloat16 && format == GL_RED_EXT;
    if (!bgra && !depth)
        return kVideoReturnInvalidPixelFormat;

    Ref<GLCacheTexture> made(new GLCacheTexture());
    made->m_Target = target;
    made->m_Context = m_Context;
    GLint previous = 0;
    // The caller's binding is saved here and put back after the upload.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &made->m_Name);
    glBindTexture(GL_TEXTURE_2D, made->m_Name);
    // Rows are packed, so GL must not apply its default 4-byte alignment: a depth row of 3 pixels
    // is 6 bytes, where GL would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (bgra && CurrentContextHasExtension("GL_EXT_texture_format_BGRA8888"))
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, buffer->Bytes());
    }
    else if (bgra)
    {
        // Blue and red are swapped in a copy, which leaves the caller's buffer in BGRA: bytes 1 2
        // 3 4 become 3 2 1 4.
        std::vector<uint8_t> rgba(buffer->Bytes(), buffer->Bytes() + buffer->BytesPerRow() * static_cast<size_t>(height));
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    else
    {
        // Half floats: one-channel R16F under OpenGL ES 3.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, width, height, 0, GL_RED, GL_HALF_FLOAT, buffer->Bytes());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // On failure made is dropped on return, and its destructor deletes the texture name.
    if (glGetError() != GL_NO_ERROR)
        return kVideoReturnInvalidArgument;
    *texture = made;
    return kVideoReturnSuccess;
}

} // namespace ios
