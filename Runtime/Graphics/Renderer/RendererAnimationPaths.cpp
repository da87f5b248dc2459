/*
 * Parses the property paths of animation curves into slot numbers or packed material-property
 * attributes, and rounds animated sorting orders to integers. The parsers write their outputs only
 * on success.
 */
#include "Runtime/Graphics/Renderer/RendererAnimationPaths.h"

#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/NumberParsing.h"

namespace
{
// The hash is cut to the property bits, leaving the bits above free for the component and kind.
uint32_t PropertyCrc(std::string_view name)
{
    return Crc32Finish(Crc32Update(kCrc32Start, name.data(), name.size())) & kRendererMaterialPropertyMask;
}
} // namespace

bool ParseRendererMaterialSlotPath(std::string_view path, bool isReference, int32_t& slot)
{
    constexpr std::string_view kPrefix = "m_Materials.Array.data[";
    if (path.find('[') == std::string_view::npos || path.find(']') == std::string_view::npos || !path.starts_with(kPrefix))
        return false;
    // The first bracket is the prefix's own, so for "m_Materials.Array.data[2]" the text parsed is
    // "2]". A result of -1 is taken as no index.
    const int32_t index = StringToInt(path.substr(path.find('[') + 1));
    if (index == -1 || !isReference)
        return false;
    slot = index;
    return true;
}

// Without a second dot the path names a float. "material._Color.g" gives the name "_Color",
// component 1 and the colour kind; ".y" gives the same component with the vector kind. A suffix
// longer than one letter is refused. The returned name points into the path's text and must not
// outlive it.
bool ParseRendererMaterialPropertyPath(std::string_view path, bool isReference, uint32_t& attribute, std::string_view& propertyName)
{
    constexpr std::string_view kPrefix = "material.";
    if (isReference || !path.starts_with(kPrefix))
        return false;
    const std::string_view rest = path.substr(kPrefix.size());
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos)
    {
        propertyName = rest;
        attribute = PropertyCrc(rest) | (uint32_t(kRendererMaterialFloat) << kRendererMaterialKindShift);
        return true;
    }
    const std::string_view name = rest.substr(0, dot);
    const std::string_view component = rest.substr(dot + 1);
    if (component.size() != 1)
        return false;
    uint32_t index, kind = kRendererMaterialVectorComponent;
    switch (component[0])
    {
    case 'x':
        index = 0;
        break;
    case 'y':
        index = 1;
        break;
    case 'z':
        index = 2;
        break;
    case 'w':
        index = 3;
        break;
    case 'r':
        index = 0, kind = kRendererMaterialColorComponent;
        break;
    case 'g':
        index = 1, kind = kRendererMaterialColorComponent;
        break;
    case 'b':
        index = 2, kind = kRendererMaterialColorComponent;
        break;
    case 'a':
        index = 3, kind = kRendererMaterialColorComponent;
        break;
    default:
        return false;
    }
    propertyName = name;
    attribute = PropertyCrc(name) | (index << kRendererMaterialComponentShift) | (kind << kRendererMaterialKindShift);
    return true;
}

// Rounds to the nearest integer, halves upwards: 2.5 becomes 3.0 and gives 3, while -2.5 becomes
// -2.0, then -2.99999994, and truncates to -2.
int16_t AnimatedSortingOrder(float value)
{
    // In double precision: in float, -2.0 - 0.99999994 rounds to -3.0 and
    // -2.5 would give -3.
    double a = double(value) + 0.5;
    if (a < 0.0)
        a -= 0.99999994;
    // Values outside 32 bits (and NaN) have no integer: 0.
    if (!(a > -2147483648.0 && a < 2147483648.0))
        return 0;
    // Only the low 16 bits are kept, so 40000 comes out as -25536.
    return static_cast<int16_t>(static_cast<int32_t>(a));
}
