/*
 * Connects the script component's GUI slots, the player loop and the display repaint to the
 * immediate-mode GUI. Initialisation creates one module object, kept in s_Module, and fills the
 * slots; a dispatch then goes through DispatchGUI to DoGUI, which brackets a behaviour's managed
 * call with the begin and end steps of the display's GUI state and clip state. Domain unload and
 * load callbacks toggle a flag in the global GUI state that makes DoGUI refuse work in between.
 * The slot functions test s_Module, so they still answer when no module exists.
 */
#include "Modules/IMGUI/Public/IMGUIModule.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
class IMGUIModule final : public IIMGUIModule
{
public:
    bool DoGUI(int32_t displayIndex, ControlIDList& controlIDs, int32_t useGUILayout, int32_t skinMode, ScriptingMethod onGUI,
               InstanceID behaviourID) override
    {
        // The flag is up from OnBeforeDomainUnload to OnAfterDomainLoad, so no managed code is
        // entered here while the domain is being replaced.
        const GUIGlobalState* global = GetGUIGlobalState();
        if (global == nullptr || global->domainReloading)
            return false;
        // The behaviour arrives as an id, so it may be unloaded or name another type; both end as
        // null and the event counts as not used.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectIfLoaded(behaviourID));
        GUIState* state = GetGUIState(displayIndex);
        if (behaviour == nullptr || state == nullptr)
            return false;
        ScriptingObjectRef instance = behaviour->GetInstance();
        if (instance == nullptr)
            return false;

        // Held by reference: a change of type made while the script runs is what the last return
        // reads.
        InputEventData& event = state->GetEvent();
        GUIClipState& clip = state->m_CanvasGUIState.clipState;
        clip.BeginOnGUI(event);
        state->BeginOnGUI(&controlIDs);

        InvokeBeginGUI(skinMode, behaviourID, useGUILayout);
        ScriptingMethodCall call(instance.Get(), onGUI);
        // The exception has to come back to this function, because whether it is logged depends on
        // what the managed handler answers below.
        call.logExceptions = 0;
        call.instanceID = behaviourID;
        ScriptingExceptionRef exception;
        call.Invoke(&exception);
        if (exception != nullptr)
        {
            // This takes the place of InvokeEndGUI. The clip and the GUI state are closed whether
            // or not the exception was handled, so the begin calls above are matched on this path
            // too.
            const bool handled = InvokeEndGUIFromException(exception.Get());
            clip.EndThroughException();
            state->EndOnGUI();
            if (!handled)
            {
                // An unhandled exception is logged against the behaviour and reported as not used,
                // even if the script had used the event before throwing.
                LogScriptingException(exception.Get(), behaviourID, nullptr, true);
                return false;
            }
            return state->GetEvent().type == kGUIEventUsed;
        }
        InvokeEndGUI(useGUILayout);
        state->EndOnGUI();
        clip.EndOnGUI(event);
        return event.type == kGUIEventUsed;
    }

    void AddBehaviour(ListNode<MonoBehaviour>& node) override
    {
        if (GUIManager* manager = GetGUIManagerIfExists())
            manager->AddBehaviour(node);
    }

    ScriptingClass GetGUIStyleClass() override { return GetIMGUIScriptingClasses().guiStyle; }

    int32_t GetGUITargetDisplays(ScriptingClass klass) override
    {
        // Without the managed attribute reader the script draws where one
        // without the attribute does.
        if (klass == nullptr || GetIMGUIScriptingClasses().guiTargetAttributeGetGUITargetAttrValue == nullptr)
            return 1;
        // A throwing attribute reader falls back to display 0 and its exception is dropped here.
        // Other answers pass through as a bit mask: 4 means display 2 alone, while -1 becomes 1.
        ScriptingExceptionRef exception;
        ScriptingObjectRef type = GetScriptingTypeObject(klass);
        const int32_t displays = InvokeGetGUITargetAttrValue(type.Get(), core::string("OnGUI"), &exception);
        if (exception != nullptr || displays == -1)
            return 1;
        return displays;
    }
};

// Owned here: set by InitializeIMGUIModule, deleted and nulled by CleanupIMGUIModule.
IMGUIModule* s_Module = nullptr;

void SendQueuedEventsHook()
{
    if (GUIManager* manager = GetGUIManagerIfExists())
        manager->SendQueuedEvents();
}

void OnBeforeDomainUnload()
{
    if (GUIGlobalState* global = GetGUIGlobalState())
        global->domainReloading = true;
}

void OnAfterDomainLoad()
{
    if (GUIGlobalState* global = GetGUIGlobalState())
        global->domainReloading = false;
}

// The script component's slots.
int32_t GUITargetDisplaysOfClass(ScriptingClass klass)
{
    return s_Module != nullptr ? s_Module->GetGUITargetDisplays(klass) : 1;
}

void JoinGUIList(ListNode<MonoBehaviour>& node)
{
    if (s_Module != nullptr)
        s_Module->AddBehaviour(node);
}

bool DispatchGUI(int32_t useGUILayout, int32_t skinMode, int32_t displayIndex, void*& guiState, ScriptingMethod onGUI, InstanceID behaviour)
{
    if (s_Module == nullptr)
        return false;
    // The caller's slot is filled on the first dispatch and reused afterwards, so the behaviour
    // keeps the same control-id list between events. The list is made even if DoGUI then returns
    // false.
    if (guiState == nullptr)
        guiState = new ControlIDList();
    return s_Module->DoGUI(displayIndex, *static_cast<ControlIDList*>(guiState), useGUILayout, skinMode, onGUI, behaviour);
}

void FreeGUIState(void* guiState)
{
    // The cast restores the type DispatchGUI allocated, so the right destructor runs; a behaviour
    // that never dispatched passes null, which delete ignores.
    delete static_cast<ControlIDList*>(guiState);
}
} // namespace

void RepaintGUIOverDisplay(int displayIndex)
{
    if (GUIManager* manager = GetGUIManagerIfExists())
        manager->RepaintDisplay(displayIndex);
}

void InitializeIMGUIModule()
{
    // A repeated call must not register the callbacks twice or replace the live module.
    if (s_Module != nullptr)
        return;
    s_Module = new IMGUIModule();
    Seam<IIMGUIModule>::Install(s_Module);
    InstallGUIStyleSerialization();
    Seam<GUIClipDeviceServices>::Install(MakeEngineGUIClipDeviceServices());
    InstallGUIWindows();
    CreateGUIManager();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeDomainUnload.Register(&OnBeforeDomainUnload);
    callbacks.afterDomainLoaded.Register(&OnAfterDomainLoad);
    CreateGUIStates();

    ScriptComponentModules& modules = GetScriptComponentModules();
    modules.guiLayoutValue = &GUITargetDisplaysOfClass;
    modules.joinGUIList = &JoinGUIList;
    modules.dispatchGUI = &DispatchGUI;
    modules.freeGUIState = &FreeGUIState;
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    ScriptComponentModules& modules = GetScriptComponentModules();
    // The slots are cleared only while they still hold this module's functions; dispatchGUI stands
    // for the whole set. freeGUIState is left in place and works without s_Module.
    if (modules.dispatchGUI == &DispatchGUI)
    {
        modules.guiLayoutValue = nullptr;
        modules.joinGUIList = nullptr;
        modules.dispatchGUI = nullptr;
        // Behaviours still alive keep their control-id lists until they go.
    }
    DestroyGUIStates();
    RemoveGUIStyleSerialization();
    GetGUIClipDeviceServices() = GUIClipDeviceServices{};
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Unregistering needs the same function addresses that were registered at initialisation.
    callbacks.beforeDomainUnload.Unregister(&OnBeforeDomainUnload);
    callbacks.afterDomainLoaded.Unregister(&OnAfterDomainLoad);
    DestroyGUIManager();
    delete s_Module;
    s_Module = nullptr;
    Seam<IIMGUIModule>::Install(nullptr);
}

void RegisterIMGUIModule(ModuleRegistration& registration)
{
    // Registration only hands over functions; the module object itself is made when the initialise
    // function runs.
    registration.SetEngineModule("IMGUI", &InitializeIMGUIModule, &CleanupIMGUIModule);
    // The GUI manager exists from the module's initialise to its clean-up.
    registration.JoinPlayerLoopSystem("PreUpdate/IMGUISendQueuedEvents", &SendQueuedEventsHook);
    registration.DrawOverDisplay(&RepaintGUIOverDisplay);
}
