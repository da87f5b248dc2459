/*
 * Passes each demo GUI call straight to the engine's immediate-mode GUI, wrapping C text in a
 * managed string on the way. It keeps no state, so the order of the calls alone shapes the layout.
 */
#include "App/Posing/Demos/DemoGUI.h"

#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUILayout.h"

namespace Posing
{
namespace
{
// A null pointer becomes an empty string, so the engine gets a string object either way.
managed::Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text != nullptr ? text : "");
}
} // namespace

bool DemoGUI::Button(const char* text)
{
    // The temporary reference lasts until the full expression ends, which holds the string through
    // the call.
    return VeltoEngine::GUILayout::Button(Text(text).Get(), nullptr);
}

bool DemoGUI::Toggle(bool value, const char* text)
{
    return VeltoEngine::GUILayout::Toggle(value, Text(text).Get(), nullptr);
}

void DemoGUI::Space(float pixels)
{
    VeltoEngine::GUILayout::Space(pixels);
}

void DemoGUI::BeginHorizontal()
{
    VeltoEngine::GUILayout::BeginHorizontal(nullptr);
}

void DemoGUI::EndHorizontal()
{
    VeltoEngine::GUILayout::EndHorizontal();
}

void DemoGUI::Label(const char* text)
{
    VeltoEngine::GUILayout::Label(Text(text).Get(), nullptr);
}

void DemoGUI::LabelInRect(float x, float y, float width, float height, const char* text)
{
    VeltoEngine::GUI::Label(VeltoEngine::Rect(x, y, width, height), Text(text).Get());
}
} // namespace Posing
