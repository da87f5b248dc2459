#pragma once

#include <cstdint>
#include <string_view>

// Reads an HTML colour into 4 bytes (red, green, blue, alpha): "#RGB",
// "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of 23 colour names (ASCII case
// ignored). `rgba` starts as white (255, 255, 255, 255) and stays so when the
// text is not a colour, which answers false.
bool ParseHTMLColor(std::string_view text, uint8_t rgba[4]);

struct ColorRGBA32;
bool ParseHTMLColor(std::string_view text, ColorRGBA32& color);
