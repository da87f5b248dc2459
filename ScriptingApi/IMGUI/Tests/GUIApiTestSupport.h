#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Runtime/Misc/InputEventData.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/IMGUI/GUISkin.h"

// The managed runtime with the core, text and GUI modules over the engine's
// object model, GUI states and queue; GUI passes run through the GUI manager
// with a test behaviour whose OnGUI is a C++ function, bracketed by the
// managed frame entry points the engine calls by name.
namespace TextRendering
{
class Font;
}

namespace guitest
{
void EnsureGUIApiEnvironment();

// One message the API logged: kind (0 error, 2 warning, 3 log) and text.
using Logged = std::vector<std::pair<int32_t, std::string>>;

inline std::string Utf8(const managed::String* text)
{
    return text == nullptr ? std::string("<null>") : std::string(managed::String::ToUTF8(text).c_str());
}

InputEventData MakeEvent(int32_t type, float x = 0.0f, float y = 0.0f);

class GUIApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One GUI call of the test behaviour for the event (display 0), as the
    // engine runs it; answers whether the event ended used. The event's type
    // afterwards is in `event`. With useLayout the behaviour uses automatic
    // layout: the engine runs a layout event before the event.
    bool RunGUI(InputEventData& event, const std::function<void()>& onGUI, int32_t useLayout = 0);
    bool RunGUI(int32_t type, float x, float y, const std::function<void()>& onGUI);
    // A new skin (its cache built), destroyed after the test.
    managed::Ref<VeltoEngine::GUISkin> MakeSkin();
    // A static font of fixed advances, so that text measures: size 16, line
    // spacing 20, ascent 12, descent -4, every printable ASCII character
    // (32 to 126) 10 wide and no other glyph. It becomes every style's font
    // and the test skin's; the text module runs until the test ends.
    TextRendering::Font& UseFixedAdvanceFont();
    bool m_TextModule = false;

public:
    // The exception that escaped the last OnGUI and whether the frame driver
    // took it as the exit signal.
    std::string lastException;
    bool lastExceptionHandled = false;

    Logged logged;
    managed::Ref<VeltoEngine::GUISkin> skin;
    std::vector<InstanceID> m_Made;

private:
    Seam<GUIBehaviourAccess>::ScopedOverride m_GUIBehaviourAccessSeam;
    Seam<VeltoEngine::ApiLogServices>::ScopedOverride m_ApiLogServicesSeam;
};

// The skin the test's OnGUI calls make current first.
void UseSkin(VeltoEngine::GUISkin* skin);
} // namespace guitest
