#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ios
{

// RGBA8 pixels, rows from the top.
struct FrameImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The last presented frame, read back with glReadPixels and turned to rows
// from the top, opaque as the screen shows it (alpha 255), and the pictures
// written from it. When set to (a headless run whose feed captures) it keeps
// every presented frame; otherwise only when a capture asks for one. A kept frame is
// only read at its present; its rows are turned and its alpha set when someone
// looks at it, so that a run nobody captures from pays for the read alone.
// The player presents OpenGL ES on the main thread, but a device client (a
// test's or a benchmark's) presents from its render thread while captures are
// asked for on the main thread: the frame is guarded.
class FrameSink
{
public:
    static FrameSink& Main();

    void SetKeepsEveryFrame(bool keep) { m_KeepsEveryFrame = keep; }
    bool KeepsEveryFrame() const { return m_KeepsEveryFrame; }

    // Called by the present with the presenting context current.
    void FramePresented(uint32_t renderbuffer, int width, int height);
    // Reads the renderbuffer (through a framebuffer of its own, restoring the
    // context's bindings) into the image; false on a GL error.
    static bool ReadRenderbuffer(uint32_t renderbuffer, int width, int height, FrameImage* image);

    // Told of every `every`-th presented frame (numbers from 1), read back
    // and finished; the frames between are only turned and made opaque when
    // someone looks at them. Null: nobody. The program sets it before launch;
    // Reset keeps it.
    using PresentObserver = std::function<void(const FrameImage& frame, uint64_t number)>;
    void SetPresentObserver(PresentObserver observer, uint64_t every = 1)
    {
        m_PresentObserver = std::move(observer);
        m_PresentObserverEvery = every > 0 ? every : 1;
    }

    bool HasFrame() const;
    // Once the next present may come, the reference may change under the
    // caller: read it when no frame is being presented.
    const FrameImage& LastFrame();
    uint64_t PresentCount() const { return m_PresentCount; }

    // Writes the last frame as "frame-NNNNN.png" into the capture folder (the
    // configuration's, else the home folder's caches); windowed, the next
    // presented frame. Answers the path written, or empty.
    std::string CaptureFrame();
    const std::vector<std::string>& CapturedFiles() const { return m_Captured; }

    void Reset();

private:
    FrameSink() = default;
    // The caller holds m_Lock.
    std::string WriteCapture();
    void FinishFrame();

    mutable std::mutex m_Lock;
    FrameImage m_Frame;
    FrameImage m_Spare;
    // The frame's rows still bottom first and its alpha as drawn.
    bool m_FrameUnfinished = false;
    bool m_KeepsEveryFrame = true;
    bool m_CapturePending = false;
    std::atomic<uint64_t> m_PresentCount{0};
    std::vector<std::string> m_Captured;
    PresentObserver m_PresentObserver;
    uint64_t m_PresentObserverEvery = 1;
};

// PNG through libpng: 8-bit RGBA, rows from the top.
bool EncodePng(const FrameImage& image, std::string* bytes);
// Written to a temporary file that then replaces the path.
bool WritePng(const std::string& path, const FrameImage& image);
// Reads an 8-bit RGBA PNG (not interlaced, at most 16384 on a side), rows from
// the top; false for any other file, the image untouched.
bool ReadPng(const std::string& path, FrameImage* image);

} // namespace ios
