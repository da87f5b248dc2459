#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"

// The automatic layout's tree: one entry per control, groups that stack
// their entries along one axis, scroll groups whose content may exceed their
// frame, and the two entries that size themselves from their content (a grid
// of buttons, word-wrapped text). A layout runs four passes over the tree:
// widths bottom-up, horizontal placement top-down, heights bottom-up (they
// may depend on the widths just given), vertical placement top-down.
// Positions and sizes along a group's axis are rounded half to even.
namespace VeltoEngine
{
class GUIContent;
class GUIStyle;

class GUILayoutOption final : public managed::Object
{
    MANAGED_CLASS(GUILayoutOption, managed::Object)

public:
    enum class Type : int32_t
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        // Kinds no entry acts on.
        alignStart = 8,
        alignMiddle = 9,
        alignEnd = 10,
        alignJustify = 11,
        equalSize = 12,
        spacing = 13,
    };

    static managed::Ref<GUILayoutOption> Create(Type type, managed::Object* value);
    void Construct(Type type, managed::Object* value);

    Type type = Type::fixedWidth;
    // A boxed float for the size kinds, a boxed 32-bit integer for the
    // stretch kinds and spacing.
    managed::Ref<managed::Object> value;
};

using GUILayoutOptions = managed::Array<managed::Ref<GUILayoutOption>>;

class GUILayoutEntry : public managed::Object
{
    MANAGED_CLASS(GUILayoutEntry, managed::Object)

public:
    // A null style becomes the empty style.
    static managed::Ref<GUILayoutEntry> Create(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style);
    // The style as given (a null style raises when its settings are read),
    // then the options.
    static managed::Ref<GUILayoutEntry> Create(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                                               GUILayoutOptions* options);
    void Construct(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style);
    void Construct(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style, GUILayoutOptions* options);

    managed::Ref<GUIStyle> get_style() { return m_Style; }
    // Stores the style and applies its settings.
    void set_style(GUIStyle* value);

    virtual int32_t get_marginLeft();
    virtual int32_t get_marginRight();
    virtual int32_t get_marginTop();
    virtual int32_t get_marginBottom();
    int32_t get_marginHorizontal() { return get_marginLeft() + get_marginRight(); }
    int32_t get_marginVertical() { return get_marginBottom() + get_marginTop(); }

    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void SetHorizontal(float x, float width);
    virtual void SetVertical(float y, float height);
    virtual void ApplyStyleSettings(GUIStyle* style);
    virtual void ApplyOptions(GUILayoutOptions* options);

    managed::Ref<managed::String> ToString() override;

    static Rect get_placeholderRect();

    float minWidth = 0.0f;
    float maxWidth = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    Rect rect{0, 0, 0, 0};
    int32_t stretchWidth = 0;
    int32_t stretchHeight = 0;
    bool marginParticipates = true;
    managed::Ref<GUIStyle> m_Style;
};

class GUILayoutEntryStatics final : public managed::Object
{
    MANAGED_CLASS(GUILayoutEntryStatics, managed::Object)

public:
    Rect placeholderRect{0, 0, 1, 1};
    int32_t indent = 0;
};

class GUILayoutGroup : public GUILayoutEntry
{
    MANAGED_CLASS(GUILayoutGroup, GUILayoutEntry)

public:
    static managed::Ref<GUILayoutGroup> Create();
    // The empty style and a zero size range.
    void Construct();

    int32_t get_marginLeft() override { return ownMarginLeft; }
    int32_t get_marginRight() override { return ownMarginRight; }
    int32_t get_marginTop() override { return ownMarginTop; }
    int32_t get_marginBottom() override { return ownMarginBottom; }

    void CalcWidth() override;
    void CalcHeight() override;
    void SetHorizontal(float x, float width) override;
    void SetVertical(float y, float height) override;
    void ApplyStyleSettings(GUIStyle* style) override;
    void ApplyOptions(GUILayoutOptions* options) override;
    managed::Ref<managed::String> ToString() override;

    void Add(GUILayoutEntry* entry);
    // Raises System.ArgumentException past the last child, naming the
    // cursor, the number of children and the current event's raw type.
    managed::Ref<GUILayoutEntry> GetNext();
    void ResetCursor() { cursor = 0; }

    managed::Ref<managed::Collections::Generic::List<managed::Ref<GUILayoutEntry>>> entries;
    bool isVertical = true;
    bool resetCoords = false;
    float spacing = 0.0f;
    int32_t windowID = -1;
    int32_t cursor = 0;
    int32_t stretchChildrenX = 100;
    int32_t stretchChildrenY = 100;
    bool widthOptionGiven = false;
    bool heightOptionGiven = false;
    float childMinWidth = 100.0f;
    float childMaxWidth = 100.0f;
    float childMinHeight = 100.0f;
    float childMaxHeight = 100.0f;
    int32_t ownMarginLeft = 0;
    int32_t ownMarginRight = 0;
    int32_t ownMarginTop = 0;
    int32_t ownMarginBottom = 0;
};

class GUIScrollGroup final : public GUILayoutGroup
{
    MANAGED_CLASS(GUIScrollGroup, GUILayoutGroup)

public:
    static managed::Ref<GUIScrollGroup> Create();
    void Construct();

    void CalcWidth() override;
    void SetHorizontal(float x, float width) override;
    void CalcHeight() override;
    void SetVertical(float y, float height) override;

    float calcMinWidth = 0.0f;
    float calcMaxWidth = 0.0f;
    float calcMinHeight = 0.0f;
    float calcMaxHeight = 0.0f;
    float clientWidth = 0.0f;
    float clientHeight = 0.0f;
    bool allowHorizontalScroll = true;
    bool allowVerticalScroll = true;
    bool needsHorizontalScrollbar = false;
    bool needsVerticalScrollbar = false;
    managed::Ref<GUIStyle> horizontalScrollbar;
    managed::Ref<GUIStyle> verticalScrollbar;
};

class GUIGridSizer final : public GUILayoutEntry
{
    MANAGED_CLASS(GUIGridSizer, GUILayoutEntry)

public:
    static managed::Ref<GUIGridSizer> Create(managed::Array<managed::Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* buttonStyle,
                                             GUILayoutOptions* options);
    // An xCount below 1 ends construction as 0 does: the size is what the
    // options fixed.
    void Construct(managed::Array<managed::Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* buttonStyle, GUILayoutOptions* options);
    // The layout's rectangle for a grid: (0, 0, 0, 0) while laying out.
    static Rect GetRect(managed::Array<managed::Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* style, GUILayoutOptions* options);

    int32_t get_rows() const;

    int32_t count = 0;
    int32_t xCount = 0;
    float minButtonWidth = -1.0f;
    float maxButtonWidth = -1.0f;
    float minButtonHeight = -1.0f;
    float maxButtonHeight = -1.0f;
};

class GUIWordWrapSizer final : public GUILayoutEntry
{
    MANAGED_CLASS(GUIWordWrapSizer, GUILayoutEntry)

public:
    static managed::Ref<GUIWordWrapSizer> Create(GUIStyle* style, GUIContent* content, GUILayoutOptions* options);
    void Construct(GUIStyle* style, GUIContent* content, GUILayoutOptions* options);

    void CalcWidth() override;
    void CalcHeight() override;

    managed::Ref<GUIContent> content;
    float forcedMinHeight = 0.0f;
    float forcedMaxHeight = 0.0f;
};

// Halves to the even neighbour.
float GUILayoutRound(float value);
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::GUILayoutOption::Type)
