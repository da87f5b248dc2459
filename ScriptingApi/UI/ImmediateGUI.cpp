#include "ScriptingApi/UI/ImmediateGUI.h"

namespace VeltoEngine::UI
{
namespace
{
GUIEventQueue* g_GUIEventQueue = nullptr;

class MemoryCopyBuffer final : public SystemCopyBuffer
{
public:
    std::u16string Get() override { return m_Text; }
    void Set(std::u16string_view text) override { m_Text.assign(text); }

private:
    std::u16string m_Text;
};

MemoryCopyBuffer& MemoryBuffer()
{
    static MemoryCopyBuffer buffer;
    return buffer;
}
SystemCopyBuffer* g_SystemCopyBuffer = nullptr;
} // namespace

void SetGUIEventQueue(GUIEventQueue* queue)
{
    g_GUIEventQueue = queue;
}

bool PopGUIEvent(GUIEvent& outEvent)
{
    return g_GUIEventQueue != nullptr && g_GUIEventQueue->PopEvent(outEvent);
}

void SetSystemCopyBuffer(SystemCopyBuffer* buffer)
{
    g_SystemCopyBuffer = buffer;
}

SystemCopyBuffer& GetSystemCopyBuffer()
{
    return g_SystemCopyBuffer != nullptr ? *g_SystemCopyBuffer : MemoryBuffer();
}
} // namespace VeltoEngine::UI
