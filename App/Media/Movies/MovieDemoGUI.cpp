// What the kit's demo and its control panel draw through the managed
// immediate-mode GUI, called as a script's OnGUI calls it. Main thread only.
#include <map>

#include "App/Media/Movies/MovieKitDemo.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"

namespace MovieKit
{
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

// The text alignment of the file list's buttons (TextAnchor.MiddleLeft).
constexpr int32_t kMiddleLeft = 3;

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text != nullptr ? text : "");
}

Ref<managed::String> Text(const std::string& text)
{
    return managed::String::Create(text.c_str());
}

std::string Utf8(const managed::String* text)
{
    return text == nullptr ? std::string() : std::string(managed::String::ToUTF8(text).c_str());
}

Ref<managed::Array<Ref<managed::String>>> Texts(const std::vector<std::string>& texts)
{
    Ref<managed::Array<Ref<managed::String>>> array = managed::NewArray<Ref<managed::String>>(static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = Text(texts[i]);
    return array;
}

Ref<ve::GUILayoutOptions> Options(std::initializer_list<Ref<ve::GUILayoutOption>> options)
{
    return ve::MakeGUILayoutOptions(options);
}

// The window contents by window id. The GUI runs a window's function after
// the OnGUI that called GUI.Window, in the same event, and a window id names
// one window of the display: the latest call's contents are the window's.
std::map<int32_t, std::function<void(int32_t)>>& WindowContents()
{
    static std::map<int32_t, std::function<void(int32_t)>> contents;
    return contents;
}

void DrawWindowContents(int32_t id)
{
    auto found = WindowContents().find(id);
    if (found != WindowContents().end() && found->second)
    {
        // A copy: the contents may call GUI.Window, which replaces the entry.
        const std::function<void(int32_t)> contents = found->second;
        contents(id);
    }
}

class EngineMovieDemoGUI final : public MovieDemoGUIServices
{
public:
    void SetDepth(int32_t depth) override { ve::GUI::set_depth(depth); }
    int32_t ScreenWidth() override { return ve::Screen::get_width(); }
    int32_t ScreenHeight() override { return ve::Screen::get_height(); }
    void Label(ve::Rect rect, const char* text) override { ve::GUI::Label(rect, Text(text).Get()); }
    void BeginArea(ve::Rect rect) override { ve::GUILayout::BeginArea(rect); }
    void EndArea() override { ve::GUILayout::EndArea(); }
    void BeginHorizontal() override { ve::GUILayout::BeginHorizontal(nullptr); }
    void EndHorizontal() override { ve::GUILayout::EndHorizontal(); }
    // A height of 0 leaves the button's height to the layout.
    bool Button(const char* text, float height) override
    {
        return ve::GUILayout::Button(Text(text).Get(), height > 0.0f ? Options({ve::GUILayout::Height(height)}).Get() : nullptr);
    }

    ve::Rect Window(int32_t id, ve::Rect rect, const char* title, const std::function<void(int32_t)>& contents) override
    {
        WindowContents()[id] = contents;
        Ref<ve::GUIWindowFunction> function = ve::GUIWindowFunction::Create(&DrawWindowContents);
        return ve::GUI::Window(id, rect, function.Get(), Text(title).Get());
    }
    void DragWindow(ve::Rect rect) override { ve::GUI::DragWindow(rect); }
    bool Button(ve::Rect rect, const char* text) override { return ve::GUI::Button(rect, Text(text).Get()); }
    float HorizontalSlider(ve::Rect rect, float value, float left, float right) override
    {
        return ve::GUI::HorizontalSlider(rect, value, left, right);
    }
    int32_t SelectionGrid(ve::Rect rect, int32_t selected, const std::vector<std::string>& texts, int32_t columns) override
    {
        return ve::GUI::SelectionGrid(rect, selected, Texts(texts).Get(), columns);
    }

    void LayoutLabel(const char* text) override { ve::GUILayout::Label(Text(text).Get(), nullptr); }
    void RowLabel(const char* text, float width) override
    {
        ve::GUILayout::Label(Text(text).Get(), Options({ve::GUILayout::Width(width)}).Get());
    }
    // A minimum height of 0: the area expands in height.
    std::string TextArea(const std::string& text, float minHeight) override
    {
        Ref<ve::GUILayoutOptions> options =
            minHeight > 0.0f ? Options({ve::GUILayout::MinHeight(minHeight)}) : Options({ve::GUILayout::ExpandHeight(true)});
        return Utf8(ve::GUILayout::TextArea(Text(text).Get(), options.Get()).Get());
    }
    // A width of 0 leaves the toggle's width to the layout.
    bool Toggle(bool value, const char* text, float width) override
    {
        return ve::GUILayout::Toggle(value, Text(text).Get(), width > 0.0f ? Options({ve::GUILayout::Width(width)}).Get() : nullptr);
    }
    // A copy of the skin's button style aligned middle-left.
    bool ListButton(const char* text) override
    {
        Ref<ve::GUIStyle> style = ve::GUIStyle::Create(ve::GUI::get_skin()->get_button().Get());
        style->set_alignment(kMiddleLeft);
        return ve::GUILayout::Button(Text(text).Get(), style.Get(), nullptr);
    }
    void Space(float pixels) override { ve::GUILayout::Space(pixels); }
    std::string TextField(const std::string& text) override { return Utf8(ve::GUILayout::TextField(Text(text).Get(), nullptr).Get()); }
    int32_t LayoutSelectionGrid(int32_t selected, const std::vector<std::string>& texts, int32_t columns) override
    {
        return ve::GUILayout::SelectionGrid(selected, Texts(texts).Get(), columns, nullptr);
    }
    ve::Vector2 BeginScrollView(ve::Vector2 position) override { return ve::GUILayout::BeginScrollView(position, nullptr); }
    void EndScrollView() override { ve::GUILayout::EndScrollView(); }
};

EngineMovieDemoGUI s_EngineMovieDemoGUI;
} // namespace

MovieDemoGUIServices& SeamDefault(const MovieDemoGUIServices*)
{
    return s_EngineMovieDemoGUI;
}
} // namespace MovieKit
