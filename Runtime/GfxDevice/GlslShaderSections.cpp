/*
 * Cuts stage blocks out of combined GLSL text and takes structure-array uniform names apart, by
 * plain substring search without a preprocessor. ExtractShaderSection finds a marker, has
 * FindMatchingEndif locate the end of the block, and gathers the bodies and the leftover text in
 * one forward pass. SplitStructParameterName stands apart from that and reports through its return
 * value and the error text together.
 */
#include "Runtime/GfxDevice/GlslShaderSections.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Utilities/StringFormat.h"

const GlslVertexInputName kVertexInputAttributeNames[kVertexInputAttributeNameCount] = {
    {"_glesVertex", 0},          {"in_POSITION0", 0},        {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},          {"in_NORMAL0", 1},          {"_glesTANGENT", 2},         {"in_TANGENT0", 2},
    {"_glesColor", 3},           {"in_COLOR0", 3},           {"_glesMultiTexCoord0", 4},  {"in_TEXCOORD0", 4},
    {"_glesMultiTexCoord1", 5},  {"in_TEXCOORD1", 5},        {"_glesMultiTexCoord2", 6},  {"in_TEXCOORD2", 6},
    {"_glesMultiTexCoord3", 7},  {"in_TEXCOORD3", 7},        {"_glesMultiTexCoord4", 8},  {"in_TEXCOORD4", 8},
    {"_glesMultiTexCoord5", 9},  {"in_TEXCOORD5", 9},        {"_glesMultiTexCoord6", 10}, {"in_TEXCOORD6", 10},
    {"_glesMultiTexCoord7", 11}, {"in_TEXCOORD7", 11},       {"_glesBLENDWEIGHT", 12},    {"in_BLENDWEIGHT0", 12},
    {"_glesBLENDINDICES", 13},   {"in_BLENDINDICES0", 13},
};

namespace
{
// Codes 10 to 13 take in line feed and carriage return, so a name at the end of a line matches
// with either line ending.
bool IsSectionMarkerEnd(char c)
{
    return c == ' ' || c == '\t' || (c >= 10 && c <= 13);
}

// The position of the "#endif" that closes a block whose body starts at
// from, or npos when the block never closes.
size_t FindMatchingEndif(const core::string& source, size_t from)
{
    // The block's own "#ifdef" lies before from, so the count starts at 1. For a body "#if A
    // #endif #endif" the depth goes 1, 2, 1, 0 and the second "#endif" is the answer.
    int depth = 1;
    size_t at = from;
    while (depth > 0)
    {
        const size_t endif = source.find(std::string_view("#endif"), at);
        if (endif == core::string::npos)
            return core::string::npos;
        // This also finds "#ifdef" and "#ifndef", which need an "#endif" of their own, but not
        // "#elif" or "#endif".
        const size_t nested = source.find(std::string_view("#if"), at);
        if (nested != core::string::npos && nested < endif)
        {
            ++depth;
            at = nested + 1;
            continue;
        }
        if (--depth == 0)
            return endif;
        at = endif + 1;
    }
    return core::string::npos;
}
} // namespace

core::string ExtractShaderSection(const char* name, const core::string& source, core::string* remainder)
{
    const MemLabelId label = source.get_memory_label();
    core::string result(label);
    // Cleared before the source is read, so remainder must not be the same string as source.
    if (remainder != nullptr)
        remainder->clear();
    core::string marker("#ifdef ", label);
    marker.append(name != nullptr ? name : "");

    size_t previousEnd = 0;
    size_t search = 0;
    for (;;)
    {
        const size_t at = source.find(std::string_view(marker), search);
        if (at == core::string::npos)
            break;
        const size_t body = at + marker.size();
        if (body >= source.size() || !IsSectionMarkerEnd(source[body]))
        {
            search = at + 1;
            continue;
        }
        const size_t endif = FindMatchingEndif(source, body);
        // Blocks taken earlier stay in the result; the unclosed one goes to the remainder with the
        // rest of the text.
        if (endif == core::string::npos)
            break;
        result.append(source.data() + body, endif - body);
        if (remainder != nullptr)
            remainder->append(source.data() + previousEnd, at - previousEnd);
        previousEnd = endif + std::strlen("#endif") + 1;
        // When "#endif" ends the text, the skipped character does not exist and previousEnd is one
        // too large. Without the clamp the unsigned length of the tail below would wrap around.
        if (previousEnd > source.size())
            previousEnd = source.size();
        search = previousEnd;
    }
    if (remainder != nullptr)
    {
        // A taken block adds at least the whitespace after its name, so an empty result means that
        // no block was taken.
        if (result.empty())
            *remainder = source;
        else
            remainder->append(source.data() + previousEnd, source.size() - previousEnd);
    }
    return result;
}

// "lights[2].color" gives "lights", "color" and 2. Error is never cleared here, so the caller must
// pass it in empty to tell success from failure.
bool SplitStructParameterName(const core::string& name, core::string& structName, core::string& memberName, int32_t& elementIndex,
                              core::string& error)
{
    const size_t close = name.find(std::string_view("]."));
    if (close == core::string::npos)
    {
        const size_t array = name.find(std::string_view("Array."));
        if (array == core::string::npos)
            return false;
        // The struct name keeps the word "Array" and the dot is dropped: "boneArray.pos" gives
        // "boneArray" and "pos".
        structName = name.substr(0, array + 5);
        memberName = name.substr(array + 6);
        elementIndex = 0;
        return true;
    }
    if (name.find(std::string_view("]."), close + 1) != core::string::npos)
    {
        error = Format("struct parameter '%s' has nested arrays", name.c_str());
        return true;
    }
    const size_t open = name.find('[');
    if (open == core::string::npos || open > close)
    {
        error = Format("array index of struct parameter '%s' cannot be recognized", name.c_str());
        return true;
    }
    const core::string indexText = name.substr(open + 1, close - open - 1);
    const int index = std::atoi(indexText.c_str());
    // atoi answers 0 for text that is no number, so 0 counts only when the text is exactly "0".
    // "[x]" and "[00]" are refused, while "[3x]" reads as 3.
    if (indexText.compare("0") == 0 || index != 0)
    {
        structName = name.substr(0, open);
        memberName = name.substr(close + 2);
        elementIndex = index;
        return true;
    }
    error = Format("array index of struct parameter '%s' cannot be recognized", name.c_str());
    return true;
}
