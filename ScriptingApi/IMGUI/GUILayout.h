#pragma once

#include <cstdint>
#include <initializer_list>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUILayoutEntries.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"

// Automatic layout: one layout tree per behaviour and per window, built
// while the layout event runs (each control adds an entry, each group a
// group), laid out at the end of that event, and read back in the same
// order by the events that follow (each control takes the next entry's
// rectangle). GUILayout is the controls' face over it.
namespace VeltoEngine
{
class GUIContent;
class GUIStyle;

class GUILayoutUtility final : public managed::Object
{
    MANAGED_CLASS(GUILayoutUtility, managed::Object)

public:
    class LayoutTreeCache final : public managed::Object
    {
        MANAGED_CLASS(LayoutTreeCache, managed::Object)

    public:
        static managed::Ref<LayoutTreeCache> Create();
        // A new top-level group pushed on a new stack, and a new windows
        // group.
        void Construct();

        managed::Ref<GUILayoutGroup> topLevel;
        managed::Ref<managed::Collections::Generic::Stack<managed::Ref<GUILayoutGroup>>> layoutGroups;
        managed::Ref<GUILayoutGroup> windows;
    };

    // The stored cache of the id (created on first use), copied into
    // `current`.
    static managed::Ref<LayoutTreeCache> UseLayoutCacheOf(int32_t id, bool isWindow);
    static managed::Ref<LayoutTreeCache> get_current();
    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, GUIStyle* style, GUILayoutOptions* options);
    static void Layout();
    static void LayoutToScreen();
    static void LayoutAreaGroups(GUILayoutGroup* windows);
    static void LayoutStandaloneGroup(GUILayoutGroup* group);
    static managed::Ref<GUILayoutGroup> BeginLayoutGroup(GUIStyle* style, GUILayoutOptions* options, managed::Type* layoutType);
    static void EndLayoutGroup();
    static managed::Ref<GUILayoutGroup> BeginLayoutArea(GUIStyle* style, managed::Type* layoutType);
    static managed::Ref<GUILayoutGroup> CreateGroupOfType(managed::Type* layoutType);

    static Rect GetRect(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static Rect GetRect(float width, float height, GUIStyle* style, GUILayoutOptions* options);
    static Rect GetRectForContent(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static Rect GetRectForRange(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style, GUILayoutOptions* options);
    static managed::Ref<GUIStyle> get_spaceStyle();
};

class GUILayoutUtilityStatics final : public managed::Object
{
    MANAGED_CLASS(GUILayoutUtilityStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<managed::Collections::Generic::Dictionary<int32_t, managed::Ref<GUILayoutUtility::LayoutTreeCache>>> storedLayouts;
    managed::Ref<managed::Collections::Generic::Dictionary<int32_t, managed::Ref<GUILayoutUtility::LayoutTreeCache>>> storedWindows;
    managed::Ref<GUILayoutUtility::LayoutTreeCache> current;
    Rect placeholderRect{0, 0, 1, 1};
    managed::Ref<GUIStyle> spaceStyle;
};

class GUILayout final : public managed::Object
{
    MANAGED_CLASS(GUILayout, managed::Object)

public:
    static void Label(managed::String* text, GUILayoutOptions* options);
    static bool Button(managed::String* text, GUILayoutOptions* options);
    static bool Button(managed::String* text, GUIStyle* style, GUILayoutOptions* options);
    static bool Toggle(bool value, managed::String* text, GUILayoutOptions* options);
    // The edited text; a single-line field with the skin's textField, a
    // multi-line one with its textArea, neither with a length limit.
    static managed::Ref<managed::String> TextField(managed::String* text, GUILayoutOptions* options);
    static managed::Ref<managed::String> TextArea(managed::String* text, GUILayoutOptions* options);
    static int32_t SelectionGrid(int32_t selected, managed::Array<managed::Ref<managed::String>>* texts, int32_t xCount,
                                 GUILayoutOptions* options);
    static float HorizontalSlider(float value, float leftValue, float rightValue, GUILayoutOptions* options);
    static void Space(float pixels);

    static void BeginHorizontal(GUILayoutOptions* options);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static void EndHorizontal();
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style);
    static void EndArea();
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUILayoutOptions* options);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, GUILayoutOptions* options);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                   GUIStyle* verticalScrollbar, GUIStyle* background, GUILayoutOptions* options);
    static void EndScrollView();
    static void EndScrollView(bool handleScrollWheel);

    static managed::Ref<GUILayoutOption> Width(float width);
    static managed::Ref<GUILayoutOption> Height(float height);
    static managed::Ref<GUILayoutOption> MinHeight(float minHeight);
    static managed::Ref<GUILayoutOption> ExpandHeight(bool expand);

    static void LabelControl(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static bool ButtonControl(GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    static bool ToggleControl(bool value, GUIContent* content, GUIStyle* style, GUILayoutOptions* options);
    // Measured with the input method's composition appended while the field
    // has the keyboard.
    static managed::Ref<managed::String> TextFieldControl(managed::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                                          GUILayoutOptions* options);
    static int32_t SelectionGridControl(int32_t selected, managed::Array<managed::Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* style,
                                        GUILayoutOptions* options);
    static float HorizontalSliderControl(float value, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                                         GUILayoutOptions* options);
};

// An option array from C++: Options({GUILayout::Width(100)}).
managed::Ref<GUILayoutOptions> MakeGUILayoutOptions(std::initializer_list<managed::Ref<GUILayoutOption>> options);
} // namespace VeltoEngine
