#pragma once

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"

// A static font with whole-number metrics: size 16, ascent 12, descent -4,
// line spacing 20 (leading 4); 'A' advance 10 with its glyph at x 1..9 and
// 12 above the baseline, 'B' advance 8 (0..8, 10 high), '<' 'b' '>' '/'
// advance 6 each, a space of 5 and the kerning pair (A, B) = -2.
class TextLayoutTest : public FontTest
{
protected:
    TextRendering::Font& MakeLayoutFont(const char* name = "Layout")
    {
        TextRendering::Font& font = MakeStaticFont(name);
        font.m_LineSpacing = 20;
        TextRendering::FontImpl& impl = font.GetImpl();
        impl.m_Ascent = 12;
        impl.m_Descent = -4;
        auto add = [&impl](uint32_t code, float advance, Rectf vert, Rectf uv, bool flipped = false)
        {
            TextRendering::CharacterInfo info;
            info.index = code;
            info.advance = advance;
            info.vert = vert;
            info.uv = uv;
            info.flipped = flipped;
            impl.m_CharacterRects.push_back(info);
        };
        add(' ', 5, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0));
        add('A', 10, Rectf(1, 12, 8, -12), Rectf(0, 0.5f, 0.25f, 0.25f));
        add('B', 8, Rectf(0, 10, 8, -10), Rectf(0.25f, 0.5f, 0.25f, 0.25f));
        for (uint32_t code : {'<', '>', 'b', '/'})
            add(code, 6, Rectf(0, 6, 6, -6), Rectf(0.5f, 0, 0.125f, 0.125f));
        impl.RebuildGlyphLookup();
        impl.m_KerningValues.push_back(TextRendering::KerningPair{'A', 'B', -2});
        return font;
    }
};
