#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"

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
VELTO_SEAM_OPTIONAL(IIMGUIModule, GetIMGUIInterface, "")

// The module's lifecycle, run from the engine's module list ("IMGUI").
void InitializeIMGUIModule();
void CleanupIMGUIModule();
// The GUI's repaint of a rendered display, over its canvases' overlay
// (nothing while the module is not initialised); the registration draws it
// over each display.
void RepaintGUIOverDisplay(int displayIndex);

// The module's start-up parts (its descriptor's STARTUP): the lifecycle above
// as the work of the engine module "IMGUI", and the queued input events sent
// once a frame in "PreUpdate/IMGUISendQueuedEvents" (nothing while the
// module is not initialised), the repaint over each rendered display. Its
// internal calls are in InternalCalls.txt.
void RegisterIMGUIModule(ModuleRegistration& registration);
