#pragma once

#include "Host/iOS/Geometry.h"
#include "Host/iOS/Object.h"

namespace ios
{

// The backing of a view: its bounds follow the view's, its contents scale the
// view's content scale factor. Views that draw through GL use EAGLLayer.
class Layer : public Object
{
public:
    const Rect& Bounds() const { return m_Bounds; }
    void SetBounds(const Rect& bounds) { m_Bounds = bounds; }
    double ContentsScale() const { return m_ContentsScale; }
    void SetContentsScale(double scale) { m_ContentsScale = scale; }
    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }

private:
    Rect m_Bounds;
    double m_ContentsScale = 1.0;
    bool m_Opaque = false;
};

} // namespace ios
