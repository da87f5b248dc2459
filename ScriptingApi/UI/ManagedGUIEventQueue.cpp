#include "ScriptingApi/UI/ImmediateGUI.h"

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "ScriptingApi/IMGUI/Event.h"

namespace VeltoEngine::UI
{
namespace
{
// The engine's queue of input events: each pop fills a fresh managed event,
// whose record its finalizer frees.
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
} // namespace VeltoEngine::UI
