#include "App/Posing/Demos/DemoGUI.h"

namespace Posing
{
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
} // namespace Posing
