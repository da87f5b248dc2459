/*
 * Decodes JPEG data in two steps, ReadHeader and then Decode, with the library state kept on the
 * heap between them. The library pulls its input through a custom source whose callbacks read from
 * the decoder in blocks of 64 KiB. ReadHeader creates the objects and records the size; Decode
 * checks the output against that size, writes rows into the caller's memory and releases
 * everything. A failure in either step marks the decoder failed, and both steps refuse to run once
 * m_Failed is set.
 */
#include <cstring>

#include "Modules/ImageConversion/ImageDecoder.h"
#include "Modules/ImageConversion/JpegLibrary.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

// libjpeg-turbo reports errors through the recovering error manager, whose
// long jump lands in JpegDecodingReadHeader or JpegDecodingReadImage: their
// locals are all trivially destructible, and the decoder releases the
// decompress object and both blocks after either returns, on both paths.

namespace
{
constexpr size_t kJpegReaderBufferSize = 65536;

// The library's source fields first, then the decoder it reads through and
// the input buffer, with room for the end-of-image marker after a short read.
struct JpegReaderSource
{
    // Must stay the first member: the library knows just this part, and the callbacks cast its
    // pointer back to the whole struct.
    jpeg_source_mgr standard;
    ImageDecoder* decoder;
    JOCTET buffer[kJpegReaderBufferSize + 2];
};

// Nothing to prepare: SetJpegReaderSource leaves the buffer empty, which makes the library ask for
// a fill at its first read.
void JpegReaderStart(j_decompress_ptr)
{
}

// Nothing to release: the source lives in the library's permanent pool and goes with the
// decompress object.
void JpegReaderEnd(j_decompress_ptr)
{
}

// Each call supplies at least two bytes, even at the end of the input. A short read of 100 bytes
// gives 102 with the marker; a read of none gives the marker alone.
boolean JpegReaderFill(j_decompress_ptr decompress)
{
    JpegReaderSource* source = reinterpret_cast<JpegReaderSource*>(decompress->src);
    size_t count = source->decoder->ReadInput(source->buffer, kJpegReaderBufferSize);
    if (count < kJpegReaderBufferSize)
    {
        // A stream that stops early ends like a complete one.
        source->buffer[count] = 0xFF;
        source->buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source->standard.next_input_byte = source->buffer;
    source->standard.bytes_in_buffer = count;
    return TRUE;
}

// Skips may run past the buffered data. With 10 bytes left and 25 to skip, the first 10 are
// dropped, the buffer is refilled and reading resumes at its byte 15. The loop ends even beyond
// the end of the stream, as every refill brings bytes to consume.
void JpegReaderSkip(j_decompress_ptr decompress, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = decompress->src;
    size_t remaining = static_cast<size_t>(count);
    while (remaining > source->bytes_in_buffer)
    {
        remaining -= source->bytes_in_buffer;
        JpegReaderFill(decompress);
    }
    source->next_input_byte += remaining;
    source->bytes_in_buffer -= remaining;
}

// Needs a created decompress object, since the memory comes from its pool. The decoder is only
// pointed to and must stay alive while the library reads.
void SetJpegReaderSource(j_decompress_ptr decompress, ImageDecoder* decoder)
{
    JpegReaderSource* source = static_cast<JpegReaderSource*>(
        (*decompress->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompress), JPOOL_PERMANENT, sizeof(JpegReaderSource)));
    source->standard.init_source = &JpegReaderStart;
    source->standard.fill_input_buffer = &JpegReaderFill;
    source->standard.skip_input_data = &JpegReaderSkip;
    source->standard.resync_to_restart = &jpeg_resync_to_restart;
    source->standard.term_source = &JpegReaderEnd;
    source->standard.next_input_byte = nullptr;
    source->standard.bytes_in_buffer = 0;
    source->decoder = decoder;
    decompress->src = &source->standard;
}

bool JpegDecodingReadHeader(j_decompress_ptr decompress, JpegRecoveringErrorManager* errors, ImageDecoder* decoder, JDIMENSION* width,
                            JDIMENSION* height)
{
    // Set before the library object is created, because creation itself can raise an error and
    // needs a valid place to jump to.
    if (setjmp(errors->recovery))
        return false;
    jpeg_create_decompress(decompress);
    SetJpegReaderSource(decompress, decoder);
    if (jpeg_read_header(decompress, TRUE) != JPEG_HEADER_OK || decompress->image_height == 0)
        return false;
    *width = decompress->image_width;
    *height = decompress->image_height;
    return true;
}

bool JpegDecodingReadImage(j_decompress_ptr decompress, JpegRecoveringErrorManager* errors, uint8_t* destination, int rowBytes, bool flip,
                           J_COLOR_SPACE space, int components, JDIMENSION width, JDIMENSION height)
{
    // The recovery point has to be set anew: the one from JpegDecodingReadHeader belongs to a
    // frame that has returned, and jumping there would be undefined.
    if (setjmp(errors->recovery))
        return false;
    // Takes effect only if set after the header is read, which picks a default, and before
    // decompression starts.
    decompress->out_color_space = space;
    if (!jpeg_start_decompress(decompress))
        return false;
    // Every scanline goes straight into a destination row of the header's
    // size.
    if (decompress->output_width != width || decompress->output_height != height || decompress->output_components != components)
        return false;
    while (decompress->output_scanline < decompress->output_height)
    {
        const JDIMENSION line = decompress->output_scanline;
        JSAMPROW row = destination + static_cast<ptrdiff_t>(flip ? height - 1 - line : line) * rowBytes;
        if (jpeg_read_scanlines(decompress, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(decompress);
    return true;
}

// Maps a texture format to the library's matching byte order. For a format not listed, `space`
// keeps its value and Decode fails before touching the destination.
bool JpegDecodingOutputSpace(TextureFormat format, J_COLOR_SPACE& space)
{
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; return true;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; return true;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; return true;
    case kTexFormatBGR24: space = JCS_EXT_BGR; return true;
    case kTexFormatBGRA32: space = JCS_EXT_BGRA; return true;
    default: return false;
    }
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    ReleaseLibraryObjects();
}

// Can be called repeatedly, as each pointer is cleared after its block is freed. The library
// object is destroyed first because it refers to the error manager.
void JpegDecoder::ReleaseLibraryObjects()
{
    if (m_Decompress != nullptr)
    {
        jpeg_destroy_decompress(m_Decompress);
        VELTO_FREE(kMemImage, m_Decompress);
        m_Decompress = nullptr;
    }
    if (m_Errors != nullptr)
    {
        VELTO_FREE(kMemImage, m_Errors);
        m_Errors = nullptr;
    }
}

bool JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return false;
    // Drops the state of an earlier call, so a repeated ReadHeader does not leak it.
    ReleaseLibraryObjects();
    m_Decompress = static_cast<jpeg_decompress_struct*>(VELTO_MALLOC(kMemImage, sizeof(jpeg_decompress_struct)));
    m_Errors = static_cast<JpegRecoveringErrorManager*>(VELTO_MALLOC(kMemImage, sizeof(JpegRecoveringErrorManager)));
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    bool read = false;
    if (m_Decompress != nullptr && m_Errors != nullptr)
    {
        // jpeg_destroy_decompress skips an object whose memory manager is null, so a zeroed one
        // can be destroyed even if creation stopped early.
        std::memset(m_Decompress, 0, sizeof(jpeg_decompress_struct));
        std::memset(m_Errors, 0, sizeof(JpegRecoveringErrorManager));
        m_Decompress->err = InstallJpegRecoveringErrors(*m_Errors);
        read = JpegDecodingReadHeader(m_Decompress, m_Errors, this, &width, &height);
    }
    if (!read || width == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    {
        MarkFailed();
        ReleaseLibraryObjects();
        return false;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
    return true;
}

// Works once per ReadHeader: the library objects are released on success too, so a second call
// finds none, fails and marks the decoder failed. An unsupported format or a null destination has
// the same effect.
bool JpegDecoder::Decode(void* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed)
        return false;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    bool decoded = false;
    if (m_Decompress != nullptr && destination != nullptr && JpegDecodingOutputSpace(format, space))
        decoded = JpegDecodingReadImage(m_Decompress, m_Errors, static_cast<uint8_t*>(destination), rowBytes, flip, space,
                                        GetTextureFormatBytesPerPixel(format), static_cast<JDIMENSION>(m_Width),
                                        static_cast<JDIMENSION>(m_Height));
    ReleaseLibraryObjects();
    if (!decoded)
        MarkFailed();
    return decoded;
}
