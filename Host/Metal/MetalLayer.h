#pragma once

#include <cstdint>
#include <mutex>

#include "Host/Metal/Metal.h"

namespace mtl
{
// The layer a Metal view draws into (CAMetalLayer): its device, pixel format,
// drawable size and options, handing out drawables over new textures of that
// size and format. Owned by its view (no reference count). Tests count the
// nextDrawable calls and can have the layer answer nil.
class MetalLayer
{
public:
    MetalLayer() = default;
    MetalLayer(const MetalLayer&) = delete;
    MetalLayer& operator=(const MetalLayer&) = delete;
    ~MetalLayer();

    // Retains the device (null lets go of it).
    void setDevice(Device* device);
    Device* device() const { return m_Device.get(); }
    void setPixelFormat(PixelFormat format) { m_PixelFormat = format; }
    PixelFormat pixelFormat() const { return m_PixelFormat; }
    void setDrawableSize(uint32_t width, uint32_t height);
    uint32_t drawableWidth() const { return m_Width; }
    uint32_t drawableHeight() const { return m_Height; }
    void setFramebufferOnly(bool framebufferOnly) { m_FramebufferOnly = framebufferOnly; }
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setPresentsWithTransaction(bool value) { m_PresentsWithTransaction = value; }
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    void setDrawsAsynchronously(bool value) { m_DrawsAsynchronously = value; }
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }

    // A drawable of the drawable size and pixel format (framebuffer-only as
    // set), with one reference; nil without a device, with a zero size, or
    // while nil is requested. Every call is counted.
    Ref<Drawable> nextDrawable();
    int nextDrawableCount() const;
    void setAnswersNilDrawable(bool nil);

    // The layer's object lock (what @synchronized on the layer takes).
    std::recursive_mutex& objectLock() { return m_ObjectLock; }

private:
    Ref<Device> m_Device;
    PixelFormat m_PixelFormat = PixelFormat::BGRA8Unorm;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    bool m_FramebufferOnly = true;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    std::atomic<int> m_NextDrawableCount{0};
    std::atomic<bool> m_AnswersNil{false};
    std::recursive_mutex m_ObjectLock;
};
} // namespace mtl
