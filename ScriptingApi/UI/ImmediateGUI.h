#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Runtime/Utilities/Seam.h"

// The two services of the immediate-mode GUI that the text-entry controls
// need: its queue of key and command events, and the system copy buffer.
// Each is reached through a settable source; without one the queue is empty
// and the copy buffer is a text held in memory.
namespace VeltoEngine::UI
{
// One popped event: the raw and the filtered type codes (key-down 4,
// validate-command 13, execute-command 14), the key code, the typed
// character, the modifier bits (shift 1, control 2, alt 4, command 8) and,
// for commands, the command name.
struct GUIEvent
{
    int32_t rawType = 0;
    int32_t type = 0;
    int32_t keyCode = 0;
    char16_t character = 0;
    int32_t modifiers = 0;
    std::u16string commandName;
};

enum : int32_t
{
    kGUIEventKeyDown = 4,
    kGUIEventValidateCommand = 13,
    kGUIEventExecuteCommand = 14,
};

class GUIEventQueue
{
public:
    virtual ~GUIEventQueue() = default;
    // Fills the record with the next event and answers true; false when the
    // queue is empty.
    // The null default: an empty queue.
    virtual bool PopEvent(GUIEvent& /*outEvent*/) { return false; }
};
VELTO_SEAM(GUIEventQueue, GetGUIEventQueue, "")
// Installs the engine's queue of input events, popped through the managed
// VeltoEngine.Event; the player does this with the managed services.
void InstallManagedGUIEventQueue();
bool PopGUIEvent(GUIEvent& outEvent);

} // namespace VeltoEngine::UI
