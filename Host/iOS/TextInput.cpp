/*
 * Keeps a text input's contents and selection in UTF-16 units and turns typing, pasting and
 * deleting into replacements of a range. These three all end in ReplaceRange, where ShouldChange
 * can refuse before the text is touched; setting the text directly skips that question. Gaining
 * and losing first responder tell the system keyboard when editing starts and stops.
 */
#include "Host/iOS/TextInput.h"

#include <algorithm>

#include "Host/iOS/SystemKeyboard.h"
#include "Runtime/Utilities/UTFConversion.h"

namespace ios
{

namespace
{
bool IsHighSurrogateUnit(char16_t unit)
{
    return (unit & 0xFC00) == 0xD800;
}

bool IsLowSurrogateUnit(char16_t unit)
{
    return (unit & 0xFC00) == 0xDC00;
}

// The code point at the index and how many units it takes (a lone surrogate
// is one unit standing for itself).
char32_t CodePointAt(const std::u16string& text, size_t index, size_t* units)
{
    const char16_t unit = text[index];
    if (IsHighSurrogateUnit(unit) && index + 1 < text.size() && IsLowSurrogateUnit(text[index + 1]))
    {
        *units = 2;
        // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(text[index + 1]) - 0xDC00);
    }
    *units = 1;
    return unit;
}

// Code points that belong to the character before them.
bool ExtendsComposedCharacter(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

constexpr char32_t kZeroWidthJoiner = 0x200D;
} // namespace

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out(CountUTF16Units(text), u'\0');
    const size_t written = ConvertUTF8toUTF16(text, reinterpret_cast<uint16_t*>(out.data()));
    out.resize(written);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    AppendUTF16asUTF8(reinterpret_cast<const uint16_t*>(text.data()), text.size(), out);
    return out;
}

// The ranges cover the text in order, without gaps; "e" followed by U+0301 is one range {0, 2},
// and empty text gives none.
std::vector<TextRange> ComposedCharacterRanges(const std::u16string& text)
{
    std::vector<TextRange> ranges;
    size_t index = 0;
    while (index < text.size())
    {
        const size_t start = index;
        size_t units = 0;
        CodePointAt(text, index, &units);
        index += units;
        while (index < text.size())
        {
            const char32_t next = CodePointAt(text, index, &units);
            if (ExtendsComposedCharacter(next))
            {
                index += units;
            }
            else if (next == kZeroWidthJoiner)
            {
                // A joiner also takes the code point after it, whatever that is, so emoji joined
                // into one picture stay one character.
                index += units;
                if (index < text.size())
                {
                    CodePointAt(text, index, &units);
                    index += units;
                }
            }
            else
            {
                break;
            }
        }
        ranges.push_back({start, index - start});
    }
    return ranges;
}

std::string TextInputView::Text() const
{
    return Utf16ToUtf8(m_Text);
}

void TextInputView::SetText(const std::string& text)
{
    SetText16(Utf8ToUtf16(text));
}

void TextInputView::SetText16(const std::u16string& text)
{
    m_Text = text;
    // The old selection could lie past the end of the new text, so the caret moves to its end.
    m_Selection = {m_Text.size(), 0};
}

void TextInputView::SetSelectedRange(TextRange range)
{
    const size_t location = std::min(range.location, m_Text.size());
    // The length is cut to what remains after the location: in five units, {3, 10} becomes {3, 2}.
    m_Selection = {location, std::min(range.length, m_Text.size() - location)};
}

TextPosition TextInputView::PositionFromPosition(TextPosition position, long offset) const
{
    const long target = static_cast<long>(position.offset) + offset;
    // The sum is signed, so a step back past the start stops at 0 instead of wrapping to a huge
    // offset.
    return {static_cast<size_t>(std::clamp(target, 0L, static_cast<long>(m_Text.size())))};
}

long TextInputView::OffsetFromPosition(TextPosition from, TextPosition to)
{
    return static_cast<long>(to.offset) - static_cast<long>(from.offset);
}

void TextInputView::ReloadInputViews()
{
    if (IsFirstResponder())
        SystemKeyboard::Main().InputViewsReloaded(this);
}

bool TextInputView::BecomeFirstResponder()
{
    // A second call while editing neither asks again nor tells the keyboard twice.
    if (IsFirstResponder())
        return true;
    Ref<TextInputView> keepAlive(this);
    if (!ShouldBeginEditing() || !View::BecomeFirstResponder())
        return false;
    SystemKeyboard::Main().EditingBegan(this);
    return true;
}

void TextInputView::DidResignFirstResponder()
{
    SystemKeyboard::Main().EditingEnded(this);
}

void TextInputView::ReplaceRange(TextRange range, const std::u16string& replacement)
{
    Ref<TextInputView> keepAlive(this);
    if (!ShouldChange(range, replacement))
        return;
    // Checked after ShouldChange, which may itself have set a shorter text. Subtracting, rather
    // than adding location and length, cannot overflow.
    if (range.location > m_Text.size() || range.length > m_Text.size() - range.location)
        return;
    m_Text.replace(range.location, range.length, replacement);
    m_Selection = {range.location + replacement.size(), 0};
}

void TextInputView::InsertText(const std::string& utf8)
{
    Ref<TextInputView> keepAlive(this);
    const std::u16string text = Utf8ToUtf16(utf8);
    // Each character is asked about separately, and m_Selection is read anew each time: typing
    // "ab" over a selection replaces it with "a", then puts "b" after it.
    for (const TextRange& piece : ComposedCharacterRanges(text))
        ReplaceRange(m_Selection, text.substr(piece.location, piece.length));
}

void TextInputView::Paste(const std::string& utf8)
{
    // Unlike typing, a paste is one question and one replacement for the whole text.
    ReplaceRange(m_Selection, Utf8ToUtf16(utf8));
}

void TextInputView::DeleteBackward()
{
    TextRange range = m_Selection;
    if (range.length == 0)
    {
        if (range.location == 0)
            return;
        const std::vector<TextRange> pieces = ComposedCharacterRanges(m_Text.substr(0, range.location));
        // With only a caret, the whole character before it goes, so no surrogate pair or accent is
        // split.
        range = pieces.back();
    }
    ReplaceRange(range, u"");
}

void TextInputView::TouchesBegan(const TouchSet&, Event*)
{
}

void TextInputView::TouchesMoved(const TouchSet&, Event*)
{
}

void TextInputView::TouchesEnded(const TouchSet&, Event*)
{
}

void TextInputView::TouchesCancelled(const TouchSet&, Event*)
{
}

} // namespace ios
