#include "App/Posing/Demos/DemoGUI.h"

namespace Posing
{
namespace
{
DemoGUI s_BaseDemoGUI;
DemoGUI* s_DemoGUI = nullptr;
} // namespace

bool DemoGUI::Button(const char*)
{
    return false;
}

bool DemoGUI::Toggle(bool value, const char*)
{
    return value;
}

void DemoGUI::Space(float) {}

void DemoGUI::BeginHorizontal() {}

void DemoGUI::EndHorizontal() {}

void DemoGUI::Label(const char*) {}

void DemoGUI::LabelInRect(float, float, float, float, const char*) {}

DemoGUI& GetDemoGUI()
{
    return s_DemoGUI != nullptr ? *s_DemoGUI : s_BaseDemoGUI;
}

void SetDemoGUI(DemoGUI* gui)
{
    s_DemoGUI = gui;
}

ScopedDemoGUI::ScopedDemoGUI(DemoGUI& gui) : m_Previous(s_DemoGUI)
{
    s_DemoGUI = &gui;
}

ScopedDemoGUI::~ScopedDemoGUI()
{
    s_DemoGUI = m_Previous;
}
} // namespace Posing
