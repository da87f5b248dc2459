/*
 * Routes a field's edits, its Return and the end of its editing through an optional delegate;
 * without one, edits are allowed.
 */
#include "Host/iOS/TextField.h"

#include "Host/iOS/NotificationCenter.h"

namespace ios
{

const char* const kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

bool TextFieldDelegate::ShouldChangeCharacters(TextField&, TextRange, const std::u16string&)
{
    return true;
}

bool TextFieldDelegate::ShouldReturn(TextField&)
{
    return true;
}

bool TextField::ShouldChange(TextRange range, const std::u16string& replacement)
{
    return m_Delegate == nullptr || m_Delegate->ShouldChangeCharacters(*this, range, replacement);
}

void TextField::Return()
{
    // The delegate may let go of the field during the call, so this reference holds it until the
    // end.
    Ref<TextField> keepAlive(this);
    if (m_Delegate != nullptr)
        m_Delegate->ShouldReturn(*this);
}

void TextField::DidResignFirstResponder()
{
    Ref<TextField> keepAlive(this);
    // The base goes first: the keyboard has ended editing before the delegate and observers run.
    TextInputView::DidResignFirstResponder();
    if (m_Delegate != nullptr)
        m_Delegate->DidEndEditing(*this);
    NotificationCenter::Default().Post(kTextFieldTextDidEndEditingNotification, keepAlive);
}

} // namespace ios
