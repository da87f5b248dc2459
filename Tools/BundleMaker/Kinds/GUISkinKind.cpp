/*
 * Builds the built-in GUI skin as a set of assets: a script asset, a MonoBehaviour whose managed
 * instance is the skin, and textures drawn pixel by pixel at make time. BuildGUISkinAsset reads
 * the entry, makes the script and its host, lets the skin create its styles, draws the pictures,
 * and then gives each built-in style its look and backgrounds by index. Two enums hold this
 * together: one numbers the styles as the skin hands them out, the other numbers the pictures by
 * their row in the picture table. The two public functions register the kind and add its default
 * entry.
 */
#include "Tools/BundleMaker/Kinds/GUISkinKind.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"

namespace
{
namespace ve = VeltoEngine;

// Positions of the styles as GetBuiltinStyle(i) returns them: BuildGUISkinAsset passes the same i
// on to SetDefaultLook and SetBackgrounds, so the order here must stay that of the skin. kBox is 0
// and kScrollView 19; an enumerator inserted in the middle would shift the later styles onto each
// other's looks without an error.
enum StyleIndex
{
    kBox,
    kButton,
    kToggle,
    kLabel,
    kTextField,
    kTextArea,
    kWindow,
    kHorizontalSlider,
    kHorizontalSliderThumb,
    kVerticalSlider,
    kVerticalSliderThumb,
    kHorizontalScrollbar,
    kHorizontalScrollbarThumb,
    kHorizontalScrollbarLeftButton,
    kHorizontalScrollbarRightButton,
    kVerticalScrollbar,
    kVerticalScrollbarThumb,
    kVerticalScrollbarUpButton,
    kVerticalScrollbarDownButton,
    kScrollView,
};

// Anchors of the style's alignment.
constexpr int32_t kUpperLeft = 0;
// Anchors count row by row, three to a row: 1 is the second column of the upper row, 3 and 4 are
// the first and second columns of the middle row.
constexpr int32_t kUpperCenter = 1;
constexpr int32_t kMiddleLeft = 3;
constexpr int32_t kMiddleCenter = 4;

// Takes both horizontal sides first, then both vertical ones: the window's border Offset(8, 8, 18,
// 8) is 18 at the top, the toggle's Offset(14, 0, 14, 0) is 14 at the left and at the top.
RectOffset Offset(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    RectOffset offset;
    offset.left = left;
    offset.right = right;
    offset.top = top;
    offset.bottom = bottom;
    return offset;
}

// Covers all eight states: normal and on-normal get the first colour, the other six the second.
// Passing one colour twice, as the box and the label do, gives text that does not change with
// hovering, pressing or focus.
void SetTextColors(GUIStyle& style, const ColorRGBAf& normal, const ColorRGBAf& highlighted)
{
    style.m_Normal.m_TextColor = normal;
    style.m_OnNormal.m_TextColor = normal;
    style.m_Hover.m_TextColor = highlighted;
    style.m_OnHover.m_TextColor = highlighted;
    style.m_Active.m_TextColor = highlighted;
    style.m_OnActive.m_TextColor = highlighted;
    style.m_Focused.m_TextColor = highlighted;
    style.m_OnFocused.m_TextColor = highlighted;
}

// The default look of each built-in style.
void SetDefaultLook(GUIStyle& style, int32_t index)
{
    // A case writes only the fields named in it; the others keep what the style held before the
    // call. The two stretch flags after the switch are the exception, being written for every
    // index.
    const ColorRGBAf text(0.9f, 0.9f, 0.9f, 1.0f);
    const ColorRGBAf bright(1.0f, 1.0f, 1.0f, 1.0f);
    switch (index)
    {
        case kBox:
            // Borders depend on the picture sizes: the box picture is 12 by 12, so 6 on each side
            // cuts it exactly into four corners. A larger border, or a smaller picture, would make
            // opposite slices overlap.
            style.m_Border = Offset(6, 6, 6, 6);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(4, 4, 4, 4);
            style.m_Alignment = kUpperCenter;
            SetTextColors(style, text, text);
            break;
        case kButton:
            style.m_Border = Offset(6, 6, 6, 4);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(6, 6, 3, 3);
            style.m_Alignment = kMiddleCenter;
            SetTextColors(style, text, bright);
            break;
        case kToggle:
            // The left and top borders equal the 14 by 14 size of the toggle pictures, so the
            // whole picture, tick included, falls into one corner slice. The left padding of 15
            // keeps the text clear of it.
            style.m_Border = Offset(14, 0, 14, 0);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(15, 0, 3, 0);
            style.m_Overflow = Offset(-1, 0, -4, 0);
            style.m_ContentOffset = Vector2f(0.0f, 0.0f);
            SetTextColors(style, text, bright);
            break;
        case kLabel:
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(3, 3, 3, 3);
            style.m_WordWrap = 1;
            style.m_Alignment = kUpperLeft;
            SetTextColors(style, text, text);
            break;
        case kTextField:
        case kTextArea:
            style.m_Border = Offset(3, 3, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(3, 3, 3, 3);
            style.m_TextClipping = 1;
            // The two text styles share this case and differ only here and in the stretch height
            // below: the area wraps its text, the field does not.
            style.m_WordWrap = index == kTextArea ? 1 : 0;
            style.m_Alignment = kUpperLeft;
            SetTextColors(style, text, bright);
            break;
        case kWindow:
            style.m_Border = Offset(8, 8, 18, 8);
            style.m_Margin = Offset(0, 0, 0, 0);
            style.m_Padding = Offset(8, 8, 20, 8);
            style.m_Overflow = Offset(10, 10, 10, 10);
            style.m_Alignment = kUpperCenter;
            // Raises the style's own text from the padded top at 20 to 2 (20 - 18), into the part
            // covered by the 18 high top border.
            style.m_ContentOffset = Vector2f(0.0f, -18.0f);
            SetTextColors(style, text, bright);
            break;
        case kHorizontalSlider:
            style.m_Border = Offset(3, 3, 0, 0);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(-1, -1, 0, 0);
            style.m_Overflow = Offset(0, 0, -4, -3);
            // The fixed size across a slider or scrollbar part repeats its picture's size in that
            // direction: 12 for sliders and their thumbs, 15 for scrollbars, 13 for scrollbar
            // thumbs. When a picture is resized, the matching style has to follow.
            style.m_FixedHeight = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kHorizontalSliderThumb:
            style.m_Border = Offset(4, 4, 0, 0);
            style.m_Padding = Offset(7, 7, 0, 0);
            style.m_Overflow = Offset(-1, -1, 0, 0);
            style.m_FixedHeight = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalSlider:
            style.m_Border = Offset(0, 0, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(0, 0, -1, -1);
            style.m_Overflow = Offset(-4, -3, 0, 0);
            style.m_FixedWidth = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalSliderThumb:
            style.m_Border = Offset(0, 0, 4, 4);
            style.m_Padding = Offset(0, 0, 7, 7);
            style.m_Overflow = Offset(0, 0, -1, -1);
            style.m_FixedWidth = 12.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kHorizontalScrollbar:
            style.m_Border = Offset(9, 9, 0, 0);
            style.m_Margin = Offset(4, 4, 1, 4);
            style.m_FixedHeight = 15.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kHorizontalScrollbarThumb:
            style.m_Border = Offset(6, 6, 6, 6);
            style.m_Padding = Offset(6, 6, 0, 0);
            style.m_Overflow = Offset(0, 0, -1, 1);
            style.m_FixedHeight = 13.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalScrollbar:
            style.m_Border = Offset(0, 0, 9, 9);
            style.m_Margin = Offset(1, 4, 4, 4);
            style.m_Overflow = Offset(0, 0, 0, 0);
            style.m_FixedWidth = 15.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kVerticalScrollbarThumb:
            style.m_Border = Offset(6, 6, 6, 6);
            style.m_Padding = Offset(0, 0, 6, 6);
            style.m_Overflow = Offset(-1, -1, 0, 0);
            style.m_FixedWidth = 13.0f;
            style.m_ImagePosition = kGUIImageOnly;
            break;
        case kScrollView:
            style.m_Alignment = kMiddleLeft;
            break;
        default:
            // The scrollbars' end buttons take no room.
            style.m_ImagePosition = kGUIImageOnly;
            break;
    }
    // Both flags are set to 0 as well as to 1, so no earlier value survives. The text area is the
    // one style that stretches both ways.
    const bool stretchesWide = index == kBox || index == kLabel || index == kTextField || index == kTextArea ||
                               index == kHorizontalSlider || index == kHorizontalScrollbar || index == kScrollView;
    style.m_StretchWidth = stretchesWide ? 1 : 0;
    style.m_StretchHeight = index == kTextArea || index == kVerticalSlider || index == kVerticalScrollbar ? 1 : 0;
}

// The skin's pictures: a filled panel with rounded corners and an edge of
// its own colour, drawn in code at make time, nine-sliced by the styles'
// borders. A mark (a toggle's tick) is a smaller square of the edge colour.
struct SkinPicture
{
    // Serves as the lookup key in the built-in resource table and as the texture's own name. A
    // name that table lacks gives the id 0 and stops the make.
    const char* name;
    int width;
    int height;
    ColorRGBA32 fill;
    ColorRGBA32 edge;
    // In pixels. Twice the radius may not exceed the width or the height, since std::clamp needs
    // its lower bound at or below its upper one. It must also be at least 1: with 0.5 the middle
    // pixels would give -0.5, which DrawSkinPicture counts as edge.
    float radius;
    // The mark shares the edge colour, so it shows only if that colour stands out from the fill:
    // the three marked toggles have a light edge (230), the other three a dark one (20 to 30).
    bool mark;
};

ColorRGBA32 Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return ColorRGBA32(r, g, b, a);
}

// In the order of the built-in resource table (11001 to 11026).
const SkinPicture kSkinPictures[] = {
    {"GameSkin/box.png", 12, 12, Rgba(26, 26, 26, 170), Rgba(80, 80, 80, 200), 3.0f, false},
    {"GameSkin/button active.png", 12, 12, Rgba(40, 40, 40, 255), Rgba(20, 20, 20, 255), 3.0f, false},
    {"GameSkin/button hover.png", 12, 12, Rgba(92, 92, 92, 255), Rgba(30, 30, 30, 255), 3.0f, false},
    {"GameSkin/button on hover.png", 12, 12, Rgba(70, 110, 160, 255), Rgba(30, 45, 70, 255), 3.0f, false},
    {"GameSkin/button on.png", 12, 12, Rgba(55, 90, 135, 255), Rgba(25, 40, 60, 255), 3.0f, false},
    {"GameSkin/button.png", 12, 12, Rgba(72, 72, 72, 255), Rgba(24, 24, 24, 255), 3.0f, false},
    {"GameSkin/horizontal scrollbar thumb.png", 12, 13, Rgba(100, 100, 100, 255), Rgba(40, 40, 40, 255), 5.0f, false},
    {"GameSkin/horizontal scrollbar.png", 20, 15, Rgba(30, 30, 30, 200), Rgba(60, 60, 60, 220), 6.0f, false},
    {"GameSkin/horizontalslider.png", 8, 12, Rgba(30, 30, 30, 220), Rgba(60, 60, 60, 240), 2.0f, false},
    {"GameSkin/slider thumb active.png", 12, 12, Rgba(150, 150, 150, 255), Rgba(40, 40, 40, 255), 5.0f, false},
    {"GameSkin/slider thumb.png", 12, 12, Rgba(120, 120, 120, 255), Rgba(40, 40, 40, 255), 5.0f, false},
    {"GameSkin/slidert humb hover.png", 12, 12, Rgba(170, 170, 170, 255), Rgba(40, 40, 40, 255), 5.0f, false},
    {"GameSkin/toggle active.png", 14, 14, Rgba(40, 40, 40, 255), Rgba(20, 20, 20, 255), 2.0f, false},
    {"GameSkin/toggle hover.png", 14, 14, Rgba(92, 92, 92, 255), Rgba(30, 30, 30, 255), 2.0f, false},
    {"GameSkin/toggle on hover.png", 14, 14, Rgba(92, 92, 92, 255), Rgba(230, 230, 230, 255), 2.0f, true},
    {"GameSkin/toggle on.png", 14, 14, Rgba(72, 72, 72, 255), Rgba(230, 230, 230, 255), 2.0f, true},
    {"GameSkin/toggle on active.png", 14, 14, Rgba(40, 40, 40, 255), Rgba(230, 230, 230, 255), 2.0f, true},
    {"GameSkin/toggle.png", 14, 14, Rgba(72, 72, 72, 255), Rgba(24, 24, 24, 255), 2.0f, false},
    {"GameSkin/vertical scrollbar thumb.png", 13, 12, Rgba(100, 100, 100, 255), Rgba(40, 40, 40, 255), 5.0f, false},
    {"GameSkin/vertical scrollbar.png", 15, 20, Rgba(30, 30, 30, 200), Rgba(60, 60, 60, 220), 6.0f, false},
    {"GameSkin/verticalslider.png", 12, 8, Rgba(30, 30, 30, 220), Rgba(60, 60, 60, 240), 2.0f, false},
    {"GameSkin/window on.png", 32, 32, Rgba(44, 44, 44, 240), Rgba(110, 110, 110, 255), 4.0f, false},
    {"GameSkin/window.png", 32, 32, Rgba(36, 36, 36, 230), Rgba(70, 70, 70, 255), 4.0f, false},
    {"GameSkin/textfield.png", 8, 8, Rgba(16, 16, 16, 255), Rgba(70, 70, 70, 255), 1.0f, false},
    {"GameSkin/textfield on.png", 8, 8, Rgba(16, 16, 16, 255), Rgba(90, 130, 190, 255), 1.0f, false},
    {"GameSkin/textfield hover.png", 8, 8, Rgba(22, 22, 22, 255), Rgba(100, 100, 100, 255), 1.0f, false},
};
constexpr int32_t kSkinPictureCount = static_cast<int32_t>(sizeof(kSkinPictures) / sizeof(kSkinPictures[0]));
// Guards the number of rows only. Two swapped rows still compile: their textures keep the right
// ids, which are looked up by name, but the styles would show the wrong pictures.
static_assert(kSkinPictureCount == 26);

// Distance of the pixel centre outside the panel's rounded rectangle (below
// 0 inside).
float OutsideRoundedRect(const SkinPicture& picture, int x, int y)
{
    // Measures from the pixel's centre to the nearest point of the rectangle shrunk by the radius,
    // then takes the radius off. In the 12 by 12 box with radius 3, pixel (0, 0) has its centre at
    // (0.5, 0.5) and its nearest point at (3, 3): 3.54 - 3 = 0.54, outside. Within the shrunk
    // rectangle the distance is 0, so the result never falls below minus the radius.
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    const float r = picture.radius;
    const float cx = std::clamp(px, r, static_cast<float>(picture.width) - r);
    const float cy = std::clamp(py, r, static_cast<float>(picture.height) - r);
    return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)) - r;
}

// Replaces whatever the vector held with width * height pixels, row after row. The shapes look the
// same flipped top to bottom, so it does not matter which end the first row is taken for.
void DrawSkinPicture(const SkinPicture& picture, std::vector<ColorRGBA32>& pixels)
{
    // Starts fully transparent, because the loop skips the pixels outside the rounded corners and
    // leaves them as they are here.
    pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), ColorRGBA32(0, 0, 0, 0));
    // For a 14 by 14 toggle this is 14 / 4 + 1 = 4 in whole numbers, so the mark covers columns
    // and rows 4 to 9, a 6 by 6 square in the middle.
    const int markInset = std::min(picture.width, picture.height) / 4 + 1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const float outside = OutsideRoundedRect(picture, x, y);
            // Half a pixel of tolerance keeps pixels whose centre lies just beyond the curve;
            // nothing is blended. The box loses only its four corner pixels (0.54), while the text
            // field with radius 1 keeps even those (0.71 - 1 = -0.29).
            if (outside > 0.5f)
                continue;
            // The edge is the band less than one pixel inside the outline, together with the
            // outermost rows and columns. In the box, pixel (5, 0) gives -0.5 and is edge, pixel
            // (5, 1) gives -1.5 and is fill.
            const bool onEdge = outside > -1.0f || x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
            const bool onMark =
                picture.mark && x >= markInset && y >= markInset && x < picture.width - markInset && y < picture.height - markInset;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
                onEdge || onMark ? picture.edge : picture.fill;
        }
}

// Makes the pictures at their table ids; the result is in table order.
bool MakeSkinPictures(std::vector<BuiltAsset>& made, std::vector<Texture2D*>& pictures, std::string& error)
{
    // Each row adds one texture to both lists: to made with its id, to pictures for access by
    // SkinPictureIndex. A failure returns at once and leaves the earlier textures in both.
    for (const SkinPicture& picture : kSkinPictures)
    {
        const int64_t localID = FindBuiltinResourceLocalID(picture.name, "Texture2D");
        if (localID == 0)
        {
            error = std::string("the built-in resource table has no texture \"") + picture.name + "\"";
            return false;
        }
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        // Entered before it is initialised, so a texture refused below is already in made when
        // this returns false.
        made.push_back({texture, localID, nullptr});
        texture->SetName(picture.name);
        if (!texture->InitTexture(picture.width, picture.height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0))
        {
            error = std::string("the skin texture \"") + picture.name + "\" could not be initialised";
            return false;
        }
        std::vector<ColorRGBA32> pixels;
        DrawSkinPicture(picture, pixels);
        texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        pictures.push_back(texture);
    }
    return true;
}

// Each value is a row of kSkinPictures and so the position of that texture in the list
// MakeSkinPictures fills: kPictureBox is 0, kPictureTextFieldHover 25. Only the order ties the
// two, so a picture has to be added at the same place in both.
enum SkinPictureIndex
{
    kPictureBox,
    kPictureButtonActive,
    kPictureButtonHover,
    kPictureButtonOnHover,
    kPictureButtonOn,
    kPictureButton,
    kPictureHorizontalScrollbarThumb,
    kPictureHorizontalScrollbar,
    kPictureHorizontalSlider,
    kPictureSliderThumbActive,
    kPictureSliderThumb,
    kPictureSliderThumbHover,
    kPictureToggleActive,
    kPictureToggleHover,
    kPictureToggleOnHover,
    kPictureToggleOn,
    kPictureToggleOnActive,
    kPictureToggle,
    kPictureVerticalScrollbarThumb,
    kPictureVerticalScrollbar,
    kPictureVerticalSlider,
    kPictureWindowOn,
    kPictureWindow,
    kPictureTextField,
    kPictureTextFieldOn,
    kPictureTextFieldHover,
};

// The states' backgrounds of each built-in style: -1 leaves a state bare.
struct StylePictures
{
    // PicturesOf fills these by position: the four plain states first, then the four "on" states
    // in the same sequence.
    int normal, hover, active, focused, onNormal, onHover, onActive, onFocused;
};

// The label, the scroll view and the scrollbars' four end buttons have no case of their own and
// get -1 for all eight states.
StylePictures PicturesOf(int32_t index)
{
    constexpr int n = -1;
    switch (index)
    {
    case kBox:
        return {kPictureBox, n, n, n, n, n, n, n};
    case kButton:
        // A button that is on shows the same picture pressed or not; only hovering changes it.
        return {kPictureButton, kPictureButtonHover, kPictureButtonActive, n, kPictureButtonOn, kPictureButtonOnHover, kPictureButtonOn, n};
    case kToggle:
        return {kPictureToggle,   kPictureToggleHover,   kPictureToggleActive,   n,
                kPictureToggleOn, kPictureToggleOnHover, kPictureToggleOnActive, n};
    case kTextField:
    case kTextArea:
        // One picture, kPictureTextFieldOn, marks the field as focused, as on, and as both.
        return {kPictureTextField, kPictureTextFieldHover, n, kPictureTextFieldOn, kPictureTextFieldOn, n, n, kPictureTextFieldOn};
    case kWindow:
        return {kPictureWindow, n, n, n, kPictureWindowOn, n, n, n};
    case kHorizontalSlider:
        return {kPictureHorizontalSlider, n, n, n, n, n, n, n};
    case kVerticalSlider:
        return {kPictureVerticalSlider, n, n, n, n, n, n, n};
    case kHorizontalSliderThumb:
    case kVerticalSliderThumb:
        return {kPictureSliderThumb, kPictureSliderThumbHover, kPictureSliderThumbActive, n, n, n, n, n};
    case kHorizontalScrollbar:
        return {kPictureHorizontalScrollbar, n, n, n, n, n, n, n};
    case kHorizontalScrollbarThumb:
        return {kPictureHorizontalScrollbarThumb, n, n, n, n, n, n, n};
    case kVerticalScrollbar:
        return {kPictureVerticalScrollbar, n, n, n, n, n, n, n};
    case kVerticalScrollbarThumb:
        return {kPictureVerticalScrollbarThumb, n, n, n, n, n, n, n};
    default:
        return {n, n, n, n, n, n, n, n};
    }
}

// Writes all eight states, the bare ones as null, so no earlier background remains. The picture
// numbers index the list directly, so it must be the complete one from MakeSkinPictures: a hovered
// button takes entry 2, "GameSkin/button hover.png".
void SetBackgrounds(GUIStyle& style, int32_t index, const std::vector<Texture2D*>& pictures)
{
    const StylePictures p = PicturesOf(index);
    const std::pair<GUIStyleState*, int> states[] = {
        {&style.m_Normal, p.normal},     {&style.m_Hover, p.hover},     {&style.m_Active, p.active},     {&style.m_Focused, p.focused},
        {&style.m_OnNormal, p.onNormal}, {&style.m_OnHover, p.onHover}, {&style.m_OnActive, p.onActive}, {&style.m_OnFocused, p.onFocused}};
    for (const auto& [state, picture] : states)
        state->m_Background = picture >= 0 ? pictures[static_cast<size_t>(picture)] : nullptr;
}

// Leaves made as skin, script and 26 textures, 28 assets if the list came in empty. The steps
// depend on each other: the script comes before the host bound to it, Apply before any style is
// touched, the pictures before the backgrounds, and the button's look before its copies. A failing
// step returns false with whatever was made by then still in made.
bool BuildGUISkinAsset(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t skinID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, "MonoBehaviour", "skin", skinID, parameters, error))
        return false;
    // "buttonStyles": names of custom styles made as copies of the button
    // style (a data folder's own controls drawn in the skin by name).
    std::vector<std::string> buttonStyles;
    for (auto member = parameters.MemberBegin(); member != parameters.MemberEnd(); ++member)
    {
        const std::string key = member->name.GetString();
        // Any other member is refused, not skipped, so a misspelt parameter stops the make. An
        // object without members passes and leaves the list of names empty.
        if (key != "buttonStyles" || !member->value.IsArray())
        {
            error = "the built-in skin takes only \"buttonStyles\", an array of names";
            return false;
        }
        for (const auto& name : member->value.GetArray())
        {
            if (!name.IsString() || name.GetStringLength() == 0)
            {
                error = "a \"buttonStyles\" entry is not a name";
                return false;
            }
            buttonStyles.emplace_back(name.GetString());
        }
    }
    const int64_t scriptID = FindBuiltinResourceLocalID("GUISkin", "MonoScript");
    if (!StartBundleMakerScriptManager(error))
        return false;
    ScriptingClass klass = const_cast<managed::Class*>(ve::GUISkin::StaticClass());
    MonoScript* script = CreateMonoScriptForClass(klass);
    if (script == nullptr)
    {
        error = "the script asset of \"VeltoEngine.GUISkin\" could not be made";
        return false;
    }
    made.push_back({script, scriptID, nullptr, nullptr});
    MonoBehaviour* host = CreateObjectFromCode<MonoBehaviour>(kMemBaseObject);
    // Goes in front of the script, which had to be made first because both this entry and the
    // binding below refer to it.
    made.insert(made.begin(), BuiltAsset{host, skinID, nullptr, script});
    host->GetMonoBehaviourReference().SetScriptByInstanceID(*host, script->GetInstanceID(), nullptr);
    // Read only after the script is bound, since the instance is one of the script's class.
    managed::Ref<ve::GUISkin> skin = managed::Cast<ve::GUISkin>(host->GetInstance().Get());
    if (skin == nullptr)
    {
        error = "no instance of \"VeltoEngine.GUISkin\" could be made";
        return false;
    }
    host->SetName("GameSkin");
    // An empty array, not null, is in place while Apply runs. It is also the final value when the
    // entry names no button styles.
    skin->set_customStyles(managed::NewArray<managed::Ref<ve::GUIStyle>>(0).Get());
    // Makes the twenty styles and gives them their names.
    skin->Apply();
    std::vector<Texture2D*> pictures;
    if (!MakeSkinPictures(made, pictures, error))
        return false;
    for (int32_t i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
    {
        // Refers to the native object behind the managed style, so the two calls below change the
        // skin's style in place and nothing has to be set back.
        GUIStyle& style = *static_cast<GUIStyle*>(GetManagedNativePart(skin->GetBuiltinStyle(i).Get()));
        SetDefaultLook(style, i);
        SetBackgrounds(style, i, pictures);
    }
    if (!buttonStyles.empty())
    {
        managed::Ref<managed::Array<managed::Ref<ve::GUIStyle>>> custom =
            managed::NewArray<managed::Ref<ve::GUIStyle>>(static_cast<int32_t>(buttonStyles.size()));
        for (size_t i = 0; i < buttonStyles.size(); ++i)
        {
            // Copied after the loop above, so that each custom style starts with the button's
            // finished look and backgrounds; only its name is then changed. The names ["tab",
            // "tool"] give two styles in that order.
            managed::Ref<ve::GUIStyle> copy = ve::GUIStyle::Create(skin->get_button().Get());
            copy->set_name(managed::String::Create(buttonStyles[i].c_str()).Get());
            (*custom)[static_cast<int32_t>(i)] = copy;
        }
        skin->set_customStyles(custom.Get());
    }
    return true;
}
} // namespace

// Ties the kind's name to BuildGUISkinAsset and to the built-in resources as the place its assets
// go.
void RegisterGUISkinAssetKind()
{
    RegisterAssetKind({kBuiltinGUISkinAssetKind, AssetTarget::kBuiltinResources, &BuildGUISkinAsset});
}

void AddDefaultGUISkinAssets(DataFolderDescription& description)
{
    // The skin is written by the managed runtime with the GUI module's
    // assembly: a process without that assembly makes no skin.
    size_t count = 0;
    // The call fills count. The loop below copes with a null list and with entries that have no
    // file name, and it compares names exactly, case included.
    const managed::AssemblyRegistration* assemblies = GetScriptingAssemblyRegistrationList(count);
    bool hasGUIModule = false;
    for (size_t i = 0; i < count && assemblies != nullptr; ++i)
        hasGUIModule = hasGUIModule || (assemblies[i].fileName != nullptr && std::strcmp(assemblies[i].fileName, ve::kIMGUIModuleAssembly) == 0);
    if (!hasGUIModule)
        return;
    // The reference points into the vector, so it holds only until another asset is added.
    AssetDescription& skin = description.assets.emplace_back();
    skin.kind = kBuiltinGUISkinAssetKind;
    skin.name = kBuiltinGUISkinName;
    skin.parameters = "{}";
}
