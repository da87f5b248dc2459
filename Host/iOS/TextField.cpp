#include "Host/iOS/TextField.h"

#include <algorithm>

#include "Host/iOS/NotificationCenter.h"
#include "Runtime/Utilities/UTF16String.h"

namespace ios
{

const char* const kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out(CountUTF16Units(text), u'\0');
    const size_t written = ConvertUTF8toUTF16(text, reinterpret_cast<uint16_t*>(out.data()));
    out.resize(written);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    core::string out;
    ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(text.data()), text.size(), out);
    return std::string(out.c_str(), out.size());
}

bool TextFieldDelegate::ShouldChangeCharacters(TextField&, TextRange, const std::u16string&)
{
    return true;
}

bool TextFieldDelegate::ShouldReturn(TextField&)
{
    return true;
}

std::string TextField::Text() const
{
    return Utf16ToUtf8(m_Text);
}

void TextField::SetText(const std::string& text)
{
    SetText16(Utf8ToUtf16(text));
}

void TextField::SetText16(const std::u16string& text)
{
    m_Text = text;
    m_Selection = {m_Text.size(), 0};
}

void TextField::SetSelectedRange(TextRange range)
{
    const size_t location = std::min(range.location, m_Text.size());
    m_Selection = {location, std::min(range.length, m_Text.size() - location)};
}

void TextField::ReplaceRange(TextRange range, const std::u16string& replacement)
{
    Ref<TextField> keepAlive(this);
    if (m_Delegate != nullptr && !m_Delegate->ShouldChangeCharacters(*this, range, replacement))
        return;
    if (range.location > m_Text.size() || range.length > m_Text.size() - range.location)
        return;
    m_Text.replace(range.location, range.length, replacement);
    m_Selection = {range.location + replacement.size(), 0};
}

void TextField::InsertText(const std::string& utf8)
{
    ReplaceRange(m_Selection, Utf8ToUtf16(utf8));
}

void TextField::DeleteBackward()
{
    TextRange range = m_Selection;
    if (range.length == 0)
    {
        if (range.location == 0)
            return;
        // A surrogate pair goes as one character.
        const bool pair = range.location >= 2 && (m_Text[range.location - 1] & 0xFC00) == 0xDC00 && (m_Text[range.location - 2] & 0xFC00) == 0xD800;
        const size_t count = pair ? 2 : 1;
        range = {range.location - count, count};
    }
    ReplaceRange(range, u"");
}

void TextField::Return()
{
    Ref<TextField> keepAlive(this);
    if (m_Delegate != nullptr)
        m_Delegate->ShouldReturn(*this);
}

void TextField::DidResignFirstResponder()
{
    Ref<TextField> keepAlive(this);
    if (m_Delegate != nullptr)
        m_Delegate->DidEndEditing(*this);
    NotificationCenter::Default().Post(kTextFieldTextDidEndEditingNotification, keepAlive);
}

} // namespace ios
