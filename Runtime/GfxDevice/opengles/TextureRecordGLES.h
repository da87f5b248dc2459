#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// What the OpenGL ES device knows of one texture id: its GL texture and how it
// was made. One record per id, allocated under the graphics-device label and
// kept in the process's texture resource map (GetTextureResourceMap).
struct TextureRecordGLES
{
    GLuint glName = 0;
    // Barrier stamp of the last compute write; 0 when never written.
    uint64_t lastWrite = 0;
    GLenum target = GL_TEXTURE_2D;
    uint32_t format = kFormatRGBA8_UNorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipCount = 1;
    // A second GL name the record owns (deleted with it), 0 when none.
    GLuint secondName = 0;
    // The decompression warning was printed for this texture.
    bool decompressionWarned = false;
    // glName was made outside this record: a texture registered from outside
    // the engine, or another id's texture under an alias. Registering a
    // native texture over the id never deletes such a name.
    bool outsideName = false;
};

// The record of an id, or null. An id above 0xFFFFF logs "Resource ID out of
// range in GetResource: %u (max is 1048575)" and answers null.
TextureRecordGLES* GetTextureRecord(TextureID texture);
// The record of an id, made with the defaults above and registered when
// absent; null only for an id out of range.
TextureRecordGLES* GetOrCreateTextureRecord(TextureID texture);
// Stores a copy of the record under another id (aliases answer to the same GL
// texture, which the copy marks as made outside it); the id's previous record
// is freed.
TextureRecordGLES* RegisterTextureRecordCopy(TextureID texture, const TextureRecordGLES& record);
// Unregisters and frees the record of the id without touching GL.
void FreeTextureRecord(TextureID texture);
