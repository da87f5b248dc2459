#pragma once

#include <string>
#include <vector>

#include "Host/iOS/View.h"

namespace ios
{

// A range of UTF-16 units, as text positions are counted on the platform.
struct TextRange
{
    size_t location = 0;
    size_t length = 0;
    friend bool operator==(const TextRange& a, const TextRange& b) { return a.location == b.location && a.length == b.length; }
};

// A place in a text input's document: a count of UTF-16 units from its start.
struct TextPosition
{
    size_t offset = 0;
};

// Values of the text input traits, numbered as the platform numbers them.
enum KeyboardType : int64_t
{
    kKeyboardTypeDefault = 0,
    kKeyboardTypeASCIICapable = 1,
    kKeyboardTypeNumbersAndPunctuation = 2,
    kKeyboardTypeURL = 3,
    kKeyboardTypeNumberPad = 4,
    kKeyboardTypePhonePad = 5,
    kKeyboardTypeNamePhonePad = 6,
    kKeyboardTypeEmailAddress = 7,
    kKeyboardTypeDecimalPad = 8,
    kKeyboardTypeTwitter = 9,
    kKeyboardTypeWebSearch = 10,
};
enum ReturnKeyType : int64_t
{
    kReturnKeyDefault = 0,
    kReturnKeyDone = 9,
};

// How the keyboard behaves for a text input.
struct TextInputTraits
{
    int64_t keyboardType = kKeyboardTypeDefault;
    // 0 default, 1 no, 2 yes.
    int64_t autocorrectionType = 0;
    // 0 default, 1 alert (dark).
    int64_t keyboardAppearance = 0;
    // 0 none, 1 words, 2 sentences, 3 all characters.
    int64_t autocapitalizationType = 2;
    bool secureTextEntry = false;
    int64_t returnKeyType = kReturnKeyDefault;
};

// The text of a view that edits while it is the first responder (the
// one-line TextField and the multi-line TextView). Edits from the keyboard go
// through ShouldChange (the subclass asks its delegate) before they replace a
// range; positions, ranges and the selection count UTF-16 units. While it is
// the first responder the system keyboard (SystemKeyboard.h) is up.
class TextInputView : public View
{
public:
    using View::View;

    std::string Text() const;
    void SetText(const std::string& text);
    const std::u16string& Text16() const { return m_Text; }
    // Replaces the text; the caret goes to the end.
    void SetText16(const std::u16string& text);
    // Clamped to the text.
    TextRange SelectedRange() const { return m_Selection; }
    void SetSelectedRange(TextRange range);

    TextPosition BeginningOfDocument() const { return {0}; }
    TextPosition EndOfDocument() const { return {m_Text.size()}; }
    // The position that many units from the start, clamped to the document.
    TextPosition PositionFromPosition(TextPosition position, long offset) const;
    static long OffsetFromPosition(TextPosition from, TextPosition to);
    // The selected range as (start, end) positions.
    TextPosition SelectionStart() const { return {m_Selection.location}; }
    TextPosition SelectionEnd() const { return {m_Selection.location + m_Selection.length}; }

    const TextInputTraits& Traits() const { return m_Traits; }
    void SetTraits(const TextInputTraits& traits) { m_Traits = traits; }
    double FontSize() const { return m_FontSize; }
    void SetFontSize(double size) { m_FontSize = size; }

    // Shown above the system keyboard while this input is being edited.
    View* InputAccessoryView() const { return m_InputAccessoryView.Get(); }
    void SetInputAccessoryView(const Ref<View>& view) { m_InputAccessoryView = view; }
    // The keyboard takes the traits and accessory view again (it is shown
    // anew when this input is being edited).
    void ReloadInputViews();

    bool IsEditing() const { return IsFirstResponder(); }
    bool CanBecomeFirstResponder() const override { return true; }
    bool BecomeFirstResponder() override;

    // Typed text: one change per composed character, each replacing the
    // selection after the filter agrees.
    void InsertText(const std::string& utf8);
    // Pasted text: one change.
    void Paste(const std::string& utf8);
    // The composed character before the caret, or the selection.
    void DeleteBackward();
    virtual void Return() = 0;

    // A touch on an input stays with it (it never reaches the views behind).
    void TouchesBegan(const TouchSet& touches, Event* event) override;
    void TouchesMoved(const TouchSet& touches, Event* event) override;
    void TouchesEnded(const TouchSet& touches, Event* event) override;
    void TouchesCancelled(const TouchSet& touches, Event* event) override;

protected:
    // The delegate's answer; true when there is none.
    virtual bool ShouldChange(TextRange range, const std::u16string& replacement) = 0;
    // Asked before editing begins; false keeps the input from editing.
    virtual bool ShouldBeginEditing() { return true; }
    void DidResignFirstResponder() override;
    void ReplaceRange(TextRange range, const std::u16string& replacement);

private:
    std::u16string m_Text;
    TextRange m_Selection;
    TextInputTraits m_Traits;
    double m_FontSize = 17.0;
    Ref<View> m_InputAccessoryView;
};

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// The composed character sequences of a text, in order, as ranges of UTF-16
// units: a code point (a lone surrogate counts as one) with the combining
// marks (U+0300-036F, U+1AB0-1AFF, U+1DC0-1DFF, U+20D0-20FF, U+FE20-FE2F),
// variation selectors, emoji modifiers and zero-width-joiner continuations
// that follow it.
std::vector<TextRange> ComposedCharacterRanges(const std::u16string& text);

} // namespace ios
