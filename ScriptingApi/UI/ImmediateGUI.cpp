/*
 * Pops the next GUI event from whichever queue is currently installed.
 */
#include "ScriptingApi/UI/ImmediateGUI.h"

namespace VeltoEngine::UI
{
bool PopGUIEvent(GUIEvent& outEvent)
{
    return GetGUIEventQueue().PopEvent(outEvent);
}
} // namespace VeltoEngine::UI
