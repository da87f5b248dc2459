/*
 * Sets the item's frame width to multiplier × constant, ignoring a null item or other attributes.
 */
#include "Host/iOS/LayoutConstraint.h"

#include "Host/iOS/View.h"

namespace ios
{

void LayoutConstraint::Apply() const
{
    if (m_Item == nullptr || m_Attribute != kLayoutAttributeWidth)
        return;
    Rect frame = m_Item->Frame();
    frame.size.width = m_Multiplier * m_Constant;
    m_Item->SetFrame(frame);
}

} // namespace ios
