/*
 * Collects text in a singly linked chain of blocks and joins it into one string on request. Append
 * fills the last chunk and links a new one only when that is full, so written bytes stay in place
 * until clear frees the chain. The integer helpers format on the stack and pass the digits to
 * Append.
 */
#include "Runtime/Utilities/ChunkedStringBuffer.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/StringFormat.h"

static constexpr size_t kChunkBytes = 4096;

struct ChunkedStringBuffer::Chunk
{
    Chunk* next;
    size_t used;
    // The two header fields are taken off so that on a 64-bit target a whole Chunk is 4096 bytes.
    char bytes[kChunkBytes - 2 * sizeof(size_t)];
};

ChunkedStringBuffer::ChunkedStringBuffer(MemLabelId label) : m_First(nullptr), m_Last(nullptr), m_Size(0), m_Label(label) {}

ChunkedStringBuffer::~ChunkedStringBuffer()
{
    clear();
}

void ChunkedStringBuffer::Append(const char* bytes, size_t length)
{
    while (length != 0)
    {
        if (!m_Last || m_Last->used == sizeof(m_Last->bytes))
        {
            Chunk* chunk = static_cast<Chunk*>(VELTO_MALLOC(m_Label, sizeof(Chunk)));
            chunk->next = nullptr;
            chunk->used = 0;
            if (m_Last)
                m_Last->next = chunk;
            else
                m_First = chunk;
            m_Last = chunk;
        }
        size_t room = sizeof(m_Last->bytes) - m_Last->used;
        // With 80 bytes free, a piece of 100 goes in as 80 here and 20 in a new chunk on the next
        // pass.
        size_t take = length < room ? length : room;
        memcpy(m_Last->bytes + m_Last->used, bytes, take);
        m_Last->used += take;
        m_Size += take;
        bytes += take;
        length -= take;
    }
}

core::string ChunkedStringBuffer::ToString(MemLabelId label) const
{
    core::string result(label);
    result.EnsureCapacity(m_Size);
    for (const Chunk* chunk = m_First; chunk; chunk = chunk->next)
        result.append(chunk->bytes, chunk->used);
    return result;
}

void ChunkedStringBuffer::clear()
{
    Chunk* chunk = m_First;
    while (chunk)
    {
        // The link is read before the chunk that holds it is freed.
        Chunk* next = chunk->next;
        VELTO_FREE(m_Label, chunk);
        chunk = next;
    }
    m_First = m_Last = nullptr;
    m_Size = 0;
}

void AppendInt(ChunkedStringBuffer& buffer, int32_t value)
{
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    // The text is written up against end, so 42 gives a begin two bytes before it and no NUL is
    // needed.
    const char* begin = WriteSignedDecimalBackwards(value, end);
    buffer.Append(begin, static_cast<size_t>(end - begin));
}

void AppendUnsigned(ChunkedStringBuffer& buffer, uint32_t value)
{
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    const char* begin = WriteDecimalBackwards(value, end);
    buffer.Append(begin, static_cast<size_t>(end - begin));
}
