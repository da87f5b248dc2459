#pragma once

#include <cstdint>
#include <cstring>

#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/TextRendering/Font.h"
#include "ScriptingApi/TextRendering/UIVertex.h"

// Text layout for the UI: the request record, the per-character and per-line
// results and the generator, which keeps its last layout and lays out again
// only for another text or other settings.
namespace VeltoEngine
{
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// Row by row from the upper left: column = value mod 3, row = value div 3.
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class VerticalOverflowMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

enum class HorizontalOverflowMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

// Bits.
enum class TextGenerationError : int32_t
{
    None = 0,
    CustomSizeOnNonDynamicFont = 1,
    CustomStyleOnNonDynamicFont = 2,
    NoFont = 4,
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::FontStyle)
MANAGED_ENUM(VeltoEngine::TextAnchor)
MANAGED_ENUM(VeltoEngine::TextGenerationError)
MANAGED_ENUM(VeltoEngine::VerticalOverflowMode)
MANAGED_ENUM(VeltoEngine::HorizontalOverflowMode)

namespace VeltoEngine
{
// The engine copies these records byte for byte: fields in this order and
// these widths.
struct UICharInfo
{
    MANAGED_STRUCT(UICharInfo)

    // Field by field, as for any value type; the record has no padding.
    bool operator==(const UICharInfo& other) const { return std::memcmp(this, &other, sizeof(UICharInfo)) == 0; }

    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo
{
    MANAGED_STRUCT(UILineInfo)

    bool operator==(const UILineInfo& other) const { return std::memcmp(this, &other, sizeof(UILineInfo)) == 0; }

    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16);

struct TextGenerationSettings
{
    MANAGED_STRUCT(TextGenerationSettings)

    // Colours per channel and the scale, spacing, extents and pivot per
    // component compare approximately; the font by engine-object equality;
    // generateOutOfBounds is not compared, so a request that differs only
    // there reuses the last layout.
    bool Equals(TextGenerationSettings other) const;

    managed::Ref<Font> font;
    Color color{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t fontSize = 0;
    float lineSpacing = 0.0f;
    bool richText = false;
    float scaleFactor = 0.0f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 0;
    int32_t resizeTextMaxSize = 0;
    bool updateBounds = false;
    // VerticalOverflowMode and HorizontalOverflowMode values.
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    Vector2 generationExtents{0.0f, 0.0f};
    Vector2 pivot{0.0f, 0.0f};
    bool generateOutOfBounds = false;
};

// The fields at the offsets the engine reads: m_Ptr first, at 16.
class TextGeneratorFields : public managed::Object
{
public:
    template <class T> using ValueList = managed::Collections::Generic::List<T>;

    intptr_t m_Ptr = 0;
    managed::Ref<managed::String> m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated = false;
    TextGenerationError m_LastValid = TextGenerationError::None;
    managed::Ref<ValueList<UIVertex>> m_Verts;
    managed::Ref<ValueList<UICharInfo>> m_Characters;
    managed::Ref<ValueList<UILineInfo>> m_Lines;
    bool m_CachedVerts = false;
    bool m_CachedCharacters = false;
    bool m_CachedLines = false;

protected:
    TextGeneratorFields() = default;
};

class TextGenerator final : public TextGeneratorFields, public managed::IDisposable
{
    MANAGED_CLASS(TextGenerator, managed::Object)

public:
    // `new TextGenerator()` and `new TextGenerator(n)`: managed::New then
    // a Construct form; the lists get room for n characters (50 without n).
    static managed::Ref<TextGenerator> Create(int32_t initialCapacity = 50);
    void Construct() { ConstructWithCapacity(50); }
    void ConstructWithCapacity(int32_t initialCapacity);

    void Dispose() override;
    void Finalize() override;

    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    void Invalidate() { m_HasGenerated = false; }
    bool Populate(managed::String* str, TextGenerationSettings settings);
    // Logs the size and style errors against the context object; no font
    // logs nothing.
    bool PopulateWithErrors(managed::String* str, TextGenerationSettings settings, VeltoEngine::Object* context);
    float GetPreferredWidth(managed::String* str, TextGenerationSettings settings);
    float GetPreferredHeight(managed::String* str, TextGenerationSettings settings);

    // Fetched from the engine on the first read after a layout.
    managed::Ref<ValueList<UIVertex>> get_verts();
    managed::Ref<ValueList<UICharInfo>> get_characters();
    managed::Ref<ValueList<UILineInfo>> get_lines();
    // Fill any list, the cache flags untouched.
    void GetVertices(ValueList<UIVertex>* vertices);
    void GetCharacters(ValueList<UICharInfo>* characters);
    void GetLines(ValueList<UILineInfo>* lines);

    Rect get_rectExtents();
    int32_t get_characterCount();
    int32_t get_lineCount();

    static intptr_t Internal_Create();
    static void Internal_Destroy(intptr_t ptr);

private:
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
    TextGenerationError PopulateWithError(managed::String* str, TextGenerationSettings settings);
    TextGenerationError PopulateAlways(managed::String* str, TextGenerationSettings settings);
    bool Populate_Internal(managed::String* str, Font* font, Color color, int32_t fontSize, float scaleFactor, float lineSpacing,
                           FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                           int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds, TextAnchor anchor, Vector2 extents,
                           Vector2 pivot, bool generateOutOfBounds, bool alignByGeometry, TextGenerationError& error);
};
} // namespace VeltoEngine
