/*
 * Puts a text view's two editing questions to its delegate; without a delegate, or with one that
 * overrides neither method, both are answered yes.
 */
#include "Host/iOS/TextView.h"

namespace ios
{

bool TextViewDelegate::ShouldChangeText(TextView&, TextRange, const std::u16string&)
{
    return true;
}

bool TextViewDelegate::ShouldBeginEditing(TextView&)
{
    return true;
}

bool TextView::ShouldChange(TextRange range, const std::u16string& replacement)
{
    return m_Delegate == nullptr || m_Delegate->ShouldChangeText(*this, range, replacement);
}

bool TextView::ShouldBeginEditing()
{
    return m_Delegate == nullptr || m_Delegate->ShouldBeginEditing(*this);
}

} // namespace ios
