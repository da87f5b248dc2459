#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class ControlIDList;
class MonoBehaviour;

// The immediate-mode GUI as the rest of the engine reaches it
// (GetIMGUIInterface; null while the module is absent).
//
// Threads: main thread only.
class IIMGUIModule
{
public:
    virtual ~IIMGUIModule() = default;
    // Runs one behaviour's "OnGUI" for the current event of the display;
    // true when the event was used.
    virtual bool DoGUI(int32_t displayIndex, ControlIDList& controlIDs, int32_t useGUILayout, int32_t skinMode, ScriptingMethod onGUI,
                       InstanceID behaviour) = 0;
    // Appends the behaviour's node to the GUI manager's list.
    virtual void AddBehaviour(ListNode<MonoBehaviour>& node) = 0;
    // The managed "GUIStyle" class (null before the managed classes load).
    virtual ScriptingClass GetGUIStyleClass() = 0;
    // The displays a script's "OnGUI" draws on, one bit each: 1 (display 0)
    // for a null class, an unreadable attribute or an attribute answering -1.
    virtual int32_t GetGUITargetDisplays(ScriptingClass klass) = 0;
};

// The module's lifecycle, run from the engine's module list ("IMGUI").
void InitializeIMGUIModule();
void CleanupIMGUIModule();
