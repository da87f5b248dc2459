#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/RectOffset.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/TextRendering/Font.h"

// How a control looks: a thin owner of one native style (m_NativeRef, its
// first field), with wrappers of its parts made once, the draw and measure
// calls every control uses, the empty style and the conversion of a name
// through the current skin. A style state is either standalone (it owns its
// native state) or a part of a style (it keeps the style alive and frees
// nothing).
namespace VeltoEngine
{
class GUIContent;
class GUIStyle;

class GUIStyleState final : public managed::Object
{
    MANAGED_CLASS(GUIStyleState, managed::Object)

public:
    static managed::Ref<GUIStyleState> Create();
    // A standalone state: no background, text colour (0, 0, 0, 1).
    void Construct();
    // The state at `source` inside the style.
    static managed::Ref<GUIStyleState> GetGUIStyleState(GUIStyle* sourceStyle, intptr_t source);
    void Finalize() override;

    void set_background(Texture2D* value);
    void set_textColor(Color value);

    static intptr_t Init();
    void Cleanup();

    intptr_t m_NativeRef = 0;
    managed::Ref<GUIStyle> m_OwnerStyle;
};

class GUIStyle final : public managed::Object
{
    MANAGED_CLASS(GUIStyle, managed::Object)

public:
    static managed::Ref<GUIStyle> Create();
    static managed::Ref<GUIStyle> Create(GUIStyle* other);
    void Construct();
    // A copy of every field; a null style logs and copies the skin's error
    // style.
    void Construct(GUIStyle* other);
    // Destroys the native style once.
    void Finalize() override;

    managed::Ref<managed::String> get_name();
    void set_name(managed::String* value);
    managed::Ref<Font> get_font();
    int32_t get_imagePosition();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    void set_fontSize(int32_t value);
    void set_Internal_clipOffset(Vector2 value);

    managed::Ref<GUIStyleState> get_normal();
    managed::Ref<RectOffset> get_padding();
    managed::Ref<RectOffset> get_margin();
    // The font's line height at the style's size, rounded half to even.
    float get_lineHeight();
    bool get_isHeightDependentOnWidth();

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // Repaint only.
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);

    static managed::Ref<GUIStyle> get_none();
    static managed::Ref<GUIStyle> op_Implicit(managed::String* str);
    managed::Ref<managed::String> ToString() override;

    static void SetMouseTooltip(managed::String* tooltip, Rect screenRect);
    static void SetDefaultFont(Font* font);
    // The text cursor's colour now: the settings' colour while the blink
    // shows it, (0, 0, 0, 0) otherwise.
    static Color CursorColor();

    intptr_t GetStyleStatePtr(int32_t index);
    intptr_t GetRectOffsetPtr(int32_t index);

    intptr_t m_NativeRef = 0;
    managed::Ref<GUIStyleState> m_Normal;
    managed::Ref<RectOffset> m_Padding;
    managed::Ref<RectOffset> m_Margin;
};

class GUIStyleStatics final : public managed::Object
{
    MANAGED_CLASS(GUIStyleStatics, managed::Object)

public:
    bool showKeyboardFocus = true;
    managed::Ref<GUIStyle> s_EmptyStyle;
};

// Seconds for the text cursor's blink (realtime since start-up); tests set
// their own.
using GUIRealtimeFunction = float (*)();

// The time the cursor flash reads (null: the time since start-up).
struct GUIRealtimeServices
{
    GUIRealtimeFunction realtime = nullptr;
};
VELTO_SEAM(GUIRealtimeServices, GetGUIRealtimeServices, "(tests)")

} // namespace VeltoEngine
