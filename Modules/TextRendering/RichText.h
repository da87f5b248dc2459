#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
// Flags of a format change.
enum : int32_t
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 0x10,
    kFormatQuad = 0x20,
    kFormatClosing = 0x8000,
};

// One rich-text tag, in text order. The text keeps its markup: the change
// says where it starts and how many units it takes.
struct TextFormatChange
{
    int32_t startIndex = 0;
    int32_t markupLength = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t materialIndex = 0;
    Rectf quad = Rectf(0, 0, 1, 1);
    int32_t flags = 0;
};

// The changes of the text's tags; empty when the tags do not balance (the
// text is then laid out as plain text, tags included).
void ParseRichTextTags(std::u16string_view text, dynamic_array<TextFormatChange>& changes);

// The steps, for the parser and its tests. Positions are unit indices.
// The tag at position (at a '<'): its name index, with position past the
// name; -1 when none matches (position unchanged).
int32_t MatchRichTextTag(std::u16string_view text, size_t& position, bool& closing);
// An attribute name directly followed by '=': its index, with position past
// the '='; -1 otherwise.
int32_t MatchRichTextAttribute(std::u16string_view text, size_t& position);
// The value from position up to '>' (not consumed), the end, or a blank when
// asked; units kept as their low 8 bits, matching quotes removed.
std::string ReadRichTextValue(std::u16string_view text, size_t& position, bool stopAtBlanks);
// Attributes of a quad tag up to its '>' (not consumed) or the end.
void ParseQuadAttributes(std::u16string_view text, size_t& position, TextFormatChange& change);
bool AreRichTextTagsBalanced(const dynamic_array<TextFormatChange>& changes);
} // namespace TextRendering
