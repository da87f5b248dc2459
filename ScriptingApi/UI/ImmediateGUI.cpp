#include "ScriptingApi/UI/ImmediateGUI.h"

namespace VeltoEngine::UI
{
namespace
{
class MemoryCopyBuffer final : public SystemCopyBuffer
{
public:
    std::u16string Get() override { return m_Text; }
    void Set(std::u16string_view text) override { m_Text.assign(text); }

private:
    std::u16string m_Text;
};
} // namespace

bool PopGUIEvent(GUIEvent& outEvent)
{
    return GetGUIEventQueue().PopEvent(outEvent);
}

SystemCopyBuffer& SeamDefault(const SystemCopyBuffer*)
{
    static MemoryCopyBuffer buffer;
    return buffer;
}
} // namespace VeltoEngine::UI
