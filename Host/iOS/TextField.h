#pragma once

#include <string>

#include "Host/iOS/TextInput.h"

namespace ios
{

extern const char* const kTextFieldTextDidEndEditingNotification;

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

enum TextBorderStyle : int
{
    kTextBorderNone = 0,
    kTextBorderRoundedRect = 3,
};
enum TextFieldViewMode : int
{
    kTextFieldViewNever = 0,
    kTextFieldViewWhileEditing = 1,
};

// A one-line text input. Return asks the delegate; resigning ends editing:
// the system keyboard hides, the delegate hears of it and
// kTextFieldTextDidEndEditingNotification is posted with the field as object.
class TextField : public TextInputView
{
public:
    using TextInputView::TextInputView;

    const std::string& Placeholder() const { return m_Placeholder; }
    void SetPlaceholder(const std::string& placeholder) { m_Placeholder = placeholder; }
    int BorderStyle() const { return m_BorderStyle; }
    void SetBorderStyle(int style) { m_BorderStyle = style; }
    int ClearButtonMode() const { return m_ClearButtonMode; }
    void SetClearButtonMode(int mode) { m_ClearButtonMode = mode; }

    void SetDelegate(TextFieldDelegate* delegate) { m_Delegate = delegate; }
    TextFieldDelegate* Delegate() const { return m_Delegate; }

    void Return() override;

protected:
    bool ShouldChange(TextRange range, const std::u16string& replacement) override;
    void DidResignFirstResponder() override;

private:
    std::string m_Placeholder;
    int m_BorderStyle = kTextBorderNone;
    int m_ClearButtonMode = kTextFieldViewNever;
    TextFieldDelegate* m_Delegate = nullptr;
};

} // namespace ios
