/*
 * Finds markup tags in UTF-16 text and turns them into a list of format changes, each with its
 * place and length in the text. ParseRichTextTags drives the scan: it identifies a tag, reads its
 * value or quad attributes, records it, and at the end drops the whole list unless the tags nest
 * properly. The matching and reading functions share one position passed by reference and leave it
 * where the next step expects it, so their order matters.
 */
#include "Modules/TextRendering/RichText.h"

#include <cstdlib>

#include "Runtime/Math/HTMLColor.h"
#include "Runtime/Utilities/NumberParsing.h"

namespace TextRendering
{
namespace
{
// Indexed in step with kTagFlags, and the constants below and the case numbers in
// ParseQuadAttributes are positions in this list. Names must be lower case, since only the text's
// side is folded.
constexpr const char* kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int32_t kTagCount = 10;
constexpr int32_t kTagColor = 2;
constexpr int32_t kTagSize = 3;
constexpr int32_t kTagMaterial = 4;
constexpr int32_t kTagQuad = 5;
constexpr int32_t kTagFlags[] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatQuad, 0, 0, 0, 0};

bool IsBlank(char16_t unit)
{
    return unit == u' ';
}

char16_t FoldCase(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The name at position, compared without ASCII case.
bool MatchesName(std::u16string_view text, size_t position, const char* name)
{
    // Tests a prefix only, so "bold" also matches "b"; callers must check the unit that follows.
    // The bounds test comes first, which lets position lie past the end.
    for (; *name != '\0'; ++name, ++position)
        if (position >= text.size() || FoldCase(text[position]) != static_cast<char16_t>(*name))
            return false;
    return true;
}

size_t NameLength(const char* name)
{
    size_t length = 0;
    while (name[length] != '\0')
        ++length;
    return length;
}

// Sets the value of a colour, size or material attribute.
void ApplyValue(int32_t tag, const std::string& value, TextFormatChange& change)
{
    if (tag == kTagColor)
    {
        // A colour that cannot be parsed becomes opaque white instead of leaving the field as it
        // was.
        if (!ParseHTMLColor(value, change.color))
            change.color = ColorRGBA32(255, 255, 255, 255);
    }
    else if (tag == kTagSize)
    {
        change.size = StringToInt(value);
    }
    else if (tag == kTagMaterial)
    {
        change.materialIndex = StringToInt(value);
    }
}

// Without a leading number strtof leaves end at begin, and out keeps its previous value. Trailing
// text is ignored, so "12px" gives 12.
void ReadFloat(const std::string& value, float& out)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const float parsed = std::strtof(begin, &end);
    if (end != begin)
        out = parsed;
}
} // namespace

// On success position moves to the unit right after the name, not past it: for "<size=20>" it goes
// from 0 to 5, the '='. On failure position is unchanged, but closing may already have been
// written.
int32_t MatchRichTextTag(std::u16string_view text, size_t& position, bool& closing)
{
    if (position + 1 >= text.size() || text[position] != u'<')
        return -1;
    closing = text[position + 1] == u'/';
    const size_t nameStart = position + (closing ? 2 : 1);
    for (int32_t tag = 0; tag < kTagCount; ++tag)
    {
        if (!MatchesName(text, nameStart, kTagNames[tag]))
            continue;
        const size_t after = nameStart + NameLength(kTagNames[tag]);
        if (after >= text.size())
            continue;
        const char16_t next = text[after];
        // An '=' is accepted only in an opening tag and a blank only after quad, so "<b >" and
        // "</color=red>" remain plain text.
        if ((next == u'=' && !closing) || next == u'>' || (tag == kTagQuad && IsBlank(next)))
        {
            position = after;
            return tag;
        }
    }
    return -1;
}

// Unlike the tag match, this steps past the '=', so position is at the first unit of the value. It
// stays put when nothing matches.
int32_t MatchRichTextAttribute(std::u16string_view text, size_t& position)
{
    for (int32_t tag = 0; tag < kTagCount; ++tag)
    {
        if (!MatchesName(text, position, kTagNames[tag]))
            continue;
        const size_t after = position + NameLength(kTagNames[tag]);
        if (after < text.size() && text[after] == u'=')
        {
            position = after + 1;
            return tag;
        }
    }
    return -1;
}

// Stops on the '>' or blank without consuming it, so the caller still sees the end of the tag.
std::string ReadRichTextValue(std::u16string_view text, size_t& position, bool stopAtBlanks)
{
    std::string value;
    while (position < text.size() && text[position] != u'>' && !(stopAtBlanks && IsBlank(text[position])))
    {
        // Only the low byte of each unit is kept, so codes above 0xFF do not survive.
        value.push_back(static_cast<char>(text[position] & 0xFF));
        ++position;
    }
    // Matching quotes are removed only around at least one character: 'red' in quotes becomes red,
    // while a bare pair of quotes stays.
    if (value.size() > 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

void ParseQuadAttributes(std::u16string_view text, size_t& position, TextFormatChange& change)
{
    while (position < text.size() && text[position] != u'>')
    {
        const int32_t attribute = MatchRichTextAttribute(text, position);
        if (attribute < 0)
        {
            // Unknown text is skipped one unit at a time, so an attribute is found even without a
            // blank before it. Each turn of the loop moves position forward, which guarantees that
            // it ends.
            ++position;
            continue;
        }
        const std::string value = ReadRichTextValue(text, position, true);
        switch (attribute)
        {
            case kTagColor:
            case kTagSize:
            case kTagMaterial:
                ApplyValue(attribute, value, change);
                // The flag joins the quad's own, so one change can carry a colour, size or
                // material as well.
                change.flags |= kTagFlags[attribute];
                break;
            case 6:
                ReadFloat(value, change.quad.x);
                break;
            case 7:
                ReadFloat(value, change.quad.y);
                break;
            case 8:
                ReadFloat(value, change.quad.width);
                break;
            case 9:
                ReadFloat(value, change.quad.height);
                break;
            default:
                break;
        }
    }
}

// Uses a stack of open tags, where each closing tag must match the latest one. In "<b><i></b></i>"
// the "</b>" meets italic on top, so the answer is false. An empty list counts as balanced.
bool AreRichTextTagsBalanced(const dynamic_array<TextFormatChange>& changes)
{
    dynamic_array<int32_t> open;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

// Replaces whatever the list held. Start indices and lengths count UTF-16 units of the original
// text, markup included.
void ParseRichTextTags(std::u16string_view text, dynamic_array<TextFormatChange>& changes)
{
    changes.clear();
    size_t p = 0;
    while (p < text.size())
    {
        if (text[p] != u'<')
        {
            ++p;
            continue;
        }
        // Works on a copy, so that p still marks the '<' when the start and length are stored.
        size_t position = p;
        bool closing = false;
        const int32_t tag = MatchRichTextTag(text, position, closing);
        if (tag < 0)
        {
            ++p;
            continue;
        }
        TextFormatChange change;
        change.startIndex = static_cast<int32_t>(p);
        change.flags = kTagFlags[tag] | (closing ? kFormatClosing : 0);
        if (!closing && (tag == kTagColor || tag == kTagSize || tag == kTagMaterial))
        {
            // The match may have stopped on '>' instead, as in "<size>"; the value read is then
            // empty.
            if (text[position] == u'=')
                ++position;
            ApplyValue(tag, ReadRichTextValue(text, position, false), change);
        }
        else if (!closing && tag == kTagQuad)
        {
            ParseQuadAttributes(text, position, change);
        }
        // The tag runs to its '>' inclusive, or to the end of the text.
        while (position < text.size() && text[position] != u'>')
            ++position;
        // For "<b>" at index 1 the '>' is at 3, so end is 4 and the length 3.
        const size_t end = position < text.size() ? position + 1 : text.size();
        change.markupLength = static_cast<int32_t>(end - p);
        changes.push_back(change);
        // A quad closes itself. The copy is made after the attributes are read so that its flags
        // equal the opening ones, as the balance check requires, and its length is zero because
        // the first entry already covers the markup. A written "</quad>" therefore finds no open
        // quad and unbalances the text.
        if (!closing && tag == kTagQuad)
        {
            TextFormatChange closingCopy = change;
            closingCopy.flags |= kFormatClosing;
            closingCopy.markupLength = 0;
            changes.push_back(closingCopy);
        }
        p = end;
    }
    // One stray or unclosed tag discards the good ones too: "<b>hi" gives an empty list.
    if (!AreRichTextTagsBalanced(changes))
        changes.clear();
}
} // namespace TextRendering
