/*
 * Copies presented renderbuffers out of OpenGL ES and turns them into top-first RGBA images and
 * PNG files. FramePresented reads into m_Spare and swaps it with m_Frame; the row flip and opaque
 * alpha wait in FinishFrame until an observer, LastFrame or WriteCapture needs the picture. A
 * capture is written at once from a kept frame or left pending for the next present that reads
 * back. m_Lock guards the frames between presenting and capturing threads. The PNG functions stand
 * apart from that state and keep libpng's longjmp inside two small helpers.
 */
#include "Host/iOS/FrameSink.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/HostFiles.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

namespace
{
// The widest and tallest picture ReadPng takes.
constexpr png_uint_32 kPngLargestSide = 16384;

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushPngBytes(png_structp)
{
}

// The part that libpng may leave by longjmp: it holds no object with a destructor.
bool WritePngRows(png_structp png, png_infop info, const FrameImage& image)
{
    // A libpng error in any call below jumps back here and setjmp then answers nonzero, so the
    // function returns false. Every libpng call that writes must stay after this line.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (int row = 0; row < image.height; ++row)
        png_write_row(png, image.pixels.data() + static_cast<size_t>(row) * rowBytes);
    png_write_end(png, nullptr);
    return true;
}
// The reading part, which libpng may leave by longjmp: it holds no object with
// a destructor (the image is the caller's).
bool ReadPngRows(png_structp png, png_infop info, std::FILE* file, FrameImage* image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The limits must be set before png_read_info, which then rejects a larger header as an error.
    // They also bound the buffer below: 16384 x 16384 x 4 bytes is 1 GiB, and both sides fit an
    // int.
    png_set_user_limits(png, kPngLargestSide, kPngLargestSide);
    png_init_io(png, file);
    png_read_info(png, info);
    // No conversions are requested from libpng, so a file must already hold four 8-bit channels a
    // pixel; otherwise its rows would not match rowBytes. Interlaced files would need several
    // passes, while the loop below makes one.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    image->pixels.assign(rowBytes * static_cast<size_t>(height), 0);
    for (int row = 0; row < height; ++row)
        png_read_row(png, image->pixels.data() + static_cast<size_t>(row) * rowBytes, nullptr);
    png_read_end(png, nullptr);
    image->width = width;
    image->height = height;
    return true;
}
} // namespace

FrameSink& FrameSink::Main()
{
    // Allocated once and never deleted, so no destructor runs at exit while another thread may
    // still be presenting.
    static FrameSink* sink = new FrameSink();
    return *sink;
}

namespace
{
// glReadPixels into the image: rows from the bottom, alpha as drawn.
bool ReadRenderbufferAsDrawn(uint32_t renderbuffer, int width, int height, FrameImage* image)
{
    if (width <= 0 || height <= 0)
        return false;
    GLint previousRead = 0, packAlignment = 4, packRowLength = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
    // Errors left by earlier GL calls are drained first, so that the check after glReadPixels
    // reports only what happened in between.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // With four bytes a pixel, each row is already a multiple of 4, so this alignment adds no
    // padding; a row length of 0 makes GL use width. The rows therefore fill exactly rowBytes
    // each.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Straight into the image: its storage is reused frame to frame.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    image->pixels.resize(rowBytes * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
    // The caller's read framebuffer is bound again before the temporary one is deleted, and this
    // happens on failure too.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
    if (!ok)
    {
        image->width = image->height = 0;
        image->pixels.clear();
        return false;
    }
    image->width = width;
    image->height = height;
    return true;
}

// Turns the rows over in place, a whole row at a time.
void TurnRowsOver(FrameImage* image)
{
    const size_t rowBytes = static_cast<size_t>(image->width) * 4;
    std::vector<uint8_t> row(rowBytes);
    uint8_t* pixels = image->pixels.data();
    // Swaps pairs from the outside in: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays. A
    // height of 0 or 1 swaps nothing.
    for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* upper = pixels + static_cast<size_t>(top) * rowBytes;
        uint8_t* lower = pixels + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, row.data(), rowBytes);
    }
}
} // namespace

bool FrameSink::ReadRenderbuffer(uint32_t renderbuffer, int width, int height, FrameImage* image)
{
    if (!ReadRenderbufferAsDrawn(renderbuffer, width, height, image))
        return false;
    TurnRowsOver(image);
    return true;
}

bool FrameSink::HasFrame() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Frame.width > 0;
}

const FrameImage& FrameSink::LastFrame()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    FinishFrame();
    return m_Frame;
}

void FrameSink::FinishFrame()
{
    // The flag makes this run once per frame read; a second flip would turn the picture upside
    // down again. The caller holds m_Lock.
    if (!m_FrameUnfinished)
        return;
    m_FrameUnfinished = false;
    TurnRowsOver(&m_Frame);
    // The screen shows the colours alone: a back buffer's alpha (the camera's
    // clear alpha, often 0) is no part of the picture presented.
    for (size_t at = 3; at < m_Frame.pixels.size(); at += 4)
        m_Frame.pixels[at] = 255;
}

void FrameSink::FramePresented(uint32_t renderbuffer, int width, int height)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Counted before the early return, so presents that are not read back still advance the number
    // an observer sees.
    ++m_PresentCount;
    if (!m_KeepsEveryFrame && !m_CapturePending && !m_PresentObserver)
        return;
    // Read into the spare image so that a failed read keeps the last frame.
    if (!ReadRenderbufferAsDrawn(renderbuffer, width, height, &m_Spare))
    {
        Log("FrameSink: the presented frame could not be read back");
        return;
    }
    // The old frame's storage becomes the next spare. The unfinished flag describes m_Frame alone,
    // so it is set only after the swap and a failed read leaves it as it was.
    std::swap(m_Frame, m_Spare);
    m_FrameUnfinished = true;
    // With an interval of 3 the observer gets presents 3, 6 and 9. It is called with m_Lock held,
    // so it must not call HasFrame, LastFrame, CaptureFrame or Reset, which take the same
    // non-recursive mutex.
    if (m_PresentObserver && m_PresentCount % m_PresentObserverEvery == 0)
    {
        FinishFrame();
        m_PresentObserver(m_Frame, m_PresentCount);
    }
    if (m_CapturePending)
    {
        // Cleared before writing, so a failed write is logged and not tried again at the next
        // present.
        m_CapturePending = false;
        WriteCapture();
    }
}

std::string FrameSink::CaptureFrame()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_KeepsEveryFrame && m_Frame.width > 0)
        return WriteCapture();
    // An empty answer here means postponed, not failed; the path later appears in CapturedFiles.
    // Several requests before the next present yield one file.
    m_CapturePending = true;
    return "";
}

std::string FrameSink::WriteCapture()
{
    const std::string& configured = CurrentHostConfiguration().captureFolder;
    const std::string folder = configured.empty() ? CachesFolder() : configured;
    char name[32];
    // Numbered by the files written so far: the first is frame-00000.png, and a failed write
    // leaves its number for the next attempt.
    std::snprintf(name, sizeof(name), "frame-%05zu.png", m_Captured.size());
    const std::string path = JoinPath(folder, name);
    FinishFrame();
    if (!MakeDirectories(folder) || !WritePng(path, m_Frame))
    {
        Log("FrameSink: could not write %s", path.c_str());
        return "";
    }
    m_Captured.push_back(path);
    return path;
}

void FrameSink::Reset()
{
    // Keeping every frame is switched back on, and clearing m_Captured restarts the file numbers
    // at 00000, so later captures in the same folder replace earlier ones.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FrameUnfinished = false;
    m_Frame = FrameImage();
    m_Spare = FrameImage();
    m_KeepsEveryFrame = true;
    m_CapturePending = false;
    m_PresentCount = 0;
    m_Captured.clear();
}

bool EncodePng(const FrameImage& image, std::string* bytes)
{
    // WritePngRows indexes the pixels without checking, so the size must match exactly: a 2 x 3
    // image needs 24 bytes.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // The output lives here, outside the function that longjmp may leave, so its destructor still
    // runs after an error. The caller's bytes change only on success.
    std::string out;
    png_set_write_fn(png, &out, &AppendPngBytes, &FlushPngBytes);
    const bool ok = info != nullptr && WritePngRows(png, info, image);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (ok)
        *bytes = std::move(out);
    return ok;
}

bool WritePng(const std::string& path, const FrameImage& image)
{
    std::string bytes;
    return EncodePng(image, &bytes) && WriteFileReplacing(path, bytes);
}

bool ReadPng(const std::string& path, FrameImage* image)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Decoded into a local image, so rows read before an error never reach the caller's.
    FrameImage read;
    const bool ok = info != nullptr && ReadPngRows(png, info, file, &read);
    // Reached on failure as well; libpng accepts a null png here, and the file is closed on every
    // path after it was opened.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(file);
    if (ok)
        *image = std::move(read);
    return ok;
}

} // namespace ios
