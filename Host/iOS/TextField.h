#pragma once

#include <string>

#include "Host/iOS/View.h"

namespace ios
{

extern const char* const kTextFieldTextDidEndEditingNotification;

// A range of UTF-16 units, as text positions are counted on the platform.
struct TextRange
{
    size_t location = 0;
    size_t length = 0;
    friend bool operator==(const TextRange& a, const TextRange& b) { return a.location == b.location && a.length == b.length; }
};

class TextField;

class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    // Asked before typed or pasted text replaces the range; answering false
    // keeps the text as it is (the delegate may set the text itself).
    virtual bool ShouldChangeCharacters(TextField& field, TextRange range, const std::u16string& replacement);
    virtual bool ShouldReturn(TextField& field);
    virtual void DidEndEditing(TextField& field) { (void)field; }
};

// The keyboard stand-in: a one-line text field that edits while it is the
// first responder. Typed text (the feed's "text" lines, the window's text
// input) replaces the selection after the delegate's filter agrees; return
// asks the delegate; resigning ends editing and posts
// kTextFieldTextDidEndEditingNotification with the field as object.
class TextField : public View
{
public:
    using View::View;

    std::string Text() const;
    void SetText(const std::string& text);
    const std::u16string& Text16() const { return m_Text; }
    void SetText16(const std::u16string& text);
    const std::string& Placeholder() const { return m_Placeholder; }
    void SetPlaceholder(const std::string& placeholder) { m_Placeholder = placeholder; }
    // Clamped to the text.
    TextRange SelectedRange() const { return m_Selection; }
    void SetSelectedRange(TextRange range);

    void SetDelegate(TextFieldDelegate* delegate) { m_Delegate = delegate; }
    TextFieldDelegate* Delegate() const { return m_Delegate; }

    bool IsEditing() const { return IsFirstResponder(); }
    bool CanBecomeFirstResponder() const override { return true; }

    void InsertText(const std::string& utf8);
    void DeleteBackward();
    void Return();

protected:
    void DidResignFirstResponder() override;

private:
    void ReplaceRange(TextRange range, const std::u16string& replacement);

    std::u16string m_Text;
    std::string m_Placeholder;
    TextRange m_Selection;
    TextFieldDelegate* m_Delegate = nullptr;
};

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

} // namespace ios
