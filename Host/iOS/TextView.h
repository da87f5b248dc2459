#pragma once

#include <string>

#include "Host/iOS/TextInput.h"

namespace ios
{

class TextView;

class TextViewDelegate
{
public:
    virtual ~TextViewDelegate() = default;
    // Asked before typed or pasted text (a return included) replaces the
    // range; answering false keeps the text as it is.
    virtual bool ShouldChangeText(TextView& view, TextRange range, const std::u16string& replacement);
    // Asked before the view becomes the first responder.
    virtual bool ShouldBeginEditing(TextView& view);
};

// A multi-line text input: return types a line break.
class TextView : public TextInputView
{
public:
    using TextInputView::TextInputView;

    void SetDelegate(TextViewDelegate* delegate) { m_Delegate = delegate; }
    TextViewDelegate* Delegate() const { return m_Delegate; }

    void Return() override { InsertText("\n"); }

protected:
    bool ShouldChange(TextRange range, const std::u16string& replacement) override;
    bool ShouldBeginEditing() override;

private:
    TextViewDelegate* m_Delegate = nullptr;
};

} // namespace ios
