/*
 * Keeps one heap-allocated record per texture id in the texture resource map, from first use until
 * it is freed. The map holds plain pointers, so these functions own the records and pair each
 * allocation with one explicit destruction.
 */
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

namespace
{
TextureRecordGLES* NewTextureRecord(const TextureRecordGLES& from)
{
    // Placement new in raw memory: FreeTextureRecord must call the destructor itself and free
    // under the same label.
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(TextureRecordGLES), alignof(TextureRecordGLES));
    return new (memory) TextureRecordGLES(from);
}
} // namespace

TextureRecordGLES* GetTextureRecord(TextureID texture)
{
    return static_cast<TextureRecordGLES*>(GetTextureResourceMap().GetResourceReportingRange(texture.m_ID));
}

TextureRecordGLES* GetOrCreateTextureRecord(TextureID texture)
{
    if (texture.m_ID > GfxResourceIDMap::kMaxID)
    {
        // Called just for the range error it logs; the result is of no use.
        GetTextureResourceMap().GetResourceReportingRange(texture.m_ID);
        return nullptr;
    }
    if (TextureRecordGLES* record = GetTextureRecord(texture))
        return record;
    TextureRecordGLES* record = NewTextureRecord(TextureRecordGLES());
    GetTextureResourceMap().UpdateResource(texture.m_ID, record);
    return record;
}

TextureRecordGLES* RegisterTextureRecordCopy(TextureID texture, const TextureRecordGLES& record)
{
    if (texture.m_ID > GfxResourceIDMap::kMaxID)
    {
        GetTextureResourceMap().GetResourceReportingRange(texture.m_ID);
        return nullptr;
    }
    FreeTextureRecord(texture);
    TextureRecordGLES* copy = NewTextureRecord(record);
    // The GL texture stays the original id's.
    copy->outsideName = true;
    GetTextureResourceMap().UpdateResource(texture.m_ID, copy);
    return copy;
}

void FreeTextureRecord(TextureID texture)
{
    TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr)
        return;
    // The entry is cleared before the memory goes, so a lookup cannot return a freed record.
    GetTextureResourceMap().UpdateResource(texture.m_ID, nullptr);
    record->~TextureRecordGLES();
    FreeMemory(record, kMemGfxDevice);
}
