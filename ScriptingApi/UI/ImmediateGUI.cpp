#include "ScriptingApi/UI/ImmediateGUI.h"

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "ScriptingApi/IMGUI/Event.h"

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


// Each pop fills a fresh managed event, whose record its finalizer frees.
class ManagedGUIEventQueue final : public GUIEventQueue
{
public:
    bool PopEvent(GUIEvent& outEvent) override
    {
        managed::Ref<Event> event = Event::Create(0);
        if (!Event::PopEvent(event.Get()))
            return false;
        outEvent.rawType = static_cast<int32_t>(event->get_rawType());
        outEvent.type = static_cast<int32_t>(event->get_type());
        outEvent.keyCode = static_cast<int32_t>(event->get_keyCode());
        outEvent.character = event->get_character();
        outEvent.modifiers = static_cast<int32_t>(event->get_modifiers());
        outEvent.commandName.assign(managed::Strings::View(event->get_commandName().Get()));
        return true;
    }
};
} // namespace

void InstallManagedGUIEventQueue()
{
    static ManagedGUIEventQueue queue;
    Seam<GUIEventQueue>::Install(&queue);
}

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
