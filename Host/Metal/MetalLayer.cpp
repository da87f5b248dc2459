#include "Host/Metal/MetalLayer.h"

namespace mtl
{
MetalLayer::~MetalLayer() = default;

void MetalLayer::setDevice(Device* device)
{
    m_Device = Ref<Device>::Retain(device);
}

void MetalLayer::setDrawableSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
}

Ref<Drawable> MetalLayer::nextDrawable()
{
    m_NextDrawableCount.fetch_add(1);
    if (m_AnswersNil.load() || !m_Device || m_Width == 0 || m_Height == 0)
        return nullptr;
    return m_Device->newDrawable(m_Width, m_Height, m_PixelFormat, m_FramebufferOnly);
}

int MetalLayer::nextDrawableCount() const
{
    return m_NextDrawableCount.load();
}

void MetalLayer::setAnswersNilDrawable(bool nil)
{
    m_AnswersNil.store(nil);
}
} // namespace mtl
