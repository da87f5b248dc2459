#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Geometry.h"

// The managed half of one GUI call's frame: the entry points the engine runs
// around each OnGUI call (found by name), control ids, hot and keyboard
// control, the per-control state objects, the exit signal and the default
// skin. All state the engine shares lives in its GUI state; this class keeps
// only the caller's skin mode and instance id, five hooks and the exiting
// flag.
namespace VeltoEngine
{
class GUISkin;

enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

namespace delegate_tags
{
struct GUIProcessEventTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct GUIEndContainerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

using GUIProcessEventCallback = managed::DelegateOf<delegate_tags::GUIProcessEventTag, bool(int32_t, intptr_t)>;
using GUIEndContainerCallback = managed::DelegateOf<delegate_tags::GUIEndContainerTag, bool(managed::Exception*)>;

// What automatic layout does at the frame's edges: begin a behaviour's
// layout, the layout passes and the choice of the id list the layout reads.
// The layout utility's by default (GUILayout.h); null slots do nothing.
struct GUIFrameLayoutServices
{
    void (*begin)(int32_t instanceID) = nullptr;
    void (*layout)() = nullptr;
    void (*layoutFromEditorWindow)() = nullptr;
    void (*selectIDList)(int32_t instanceID, bool isWindow) = nullptr;
};
VELTO_SEAM_DEFAULT(GUIFrameLayoutServices, GetGUIFrameLayoutServices, "(tests)")

class GUIUtility final : public managed::Object
{
    MANAGED_CLASS(GUIUtility, managed::Object)

public:
    // Engine entry points.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(managed::Exception* exception);
    static bool EndContainerGUIFromException(managed::Exception* exception);
    static bool ProcessEvent(int32_t instanceID, intptr_t nativeEventPtr);
    static void MarkGUIChanged();
    static void TakeCapture();
    static void RemoveCapture();

    // Services of the controls.
    static int32_t GetControlID(FocusType focus);
    static int32_t GetControlID(int32_t hint, FocusType focus);
    static int32_t GetControlID(int32_t hint, FocusType focus, Rect position);
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    static int32_t get_guiDepth();
    static float get_pixelsPerPoint();
    static void set_mouseUsed(bool value);
    static void set_textFieldInput(bool value);
    static managed::Ref<managed::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(managed::String* value);
    static Rect AlignRectToDevice(Rect rect, int32_t& widthInPixels, int32_t& heightInPixels);
    static Rect AlignRectToDevice(Rect rect);
    static managed::Ref<GUISkin> GetDefaultSkin();
    static managed::Ref<managed::Object> GetStateObject(managed::Type* type, int32_t controlID);
    // Raises System.ArgumentException outside a GUI call.
    static void RequireGUIPass();
    static void ResetGlobalState();
    static bool IsGUIExitSignal(managed::Exception* exception);
    static bool ShouldRethrowException(managed::Exception* exception);
    static void set_guiIsExiting(bool value);
    static bool get_guiIsExiting();
    static void Internal_ExitGUI();
    static int32_t get_s_CallerInstanceId();
    static int32_t get_s_CallerSkinMode();
};

class GUIUtilityStatics final : public managed::Object
{
    MANAGED_CLASS(GUIUtilityStatics, managed::Object)

public:
    int32_t s_CallerSkinMode = 0;
    int32_t s_CallerInstanceId = 0;
    managed::Ref<managed::Action<>> takeCapture;
    managed::Ref<managed::Action<>> releaseCapture;
    managed::Ref<GUIProcessEventCallback> processEvent;
    managed::Ref<GUIEndContainerCallback> endContainerGUIFromException;
    managed::Ref<managed::Action<>> guiChanged;
    bool guiIsExiting = false;
};

// One state object per control id, for the life of the process.
class GUIControlStateStore final : public managed::Object
{
    MANAGED_CLASS(GUIControlStateStore, managed::Object)

public:
    // The stored object when it is of exactly the type, else a new one from
    // the type's parameterless constructor stored in its place.
    static managed::Ref<managed::Object> GetStateObject(managed::Type* type, int32_t controlID);
};

class GUIControlStateStoreStatics final : public managed::Object
{
    MANAGED_CLASS(GUIControlStateStoreStatics, managed::Object)

public:
    void Initialize();
    managed::Ref<managed::Collections::Generic::Dictionary<int32_t, managed::Ref<managed::Object>>> s_ControlStates;
};

// Placed on OnGUI: the displays (bit n: display n) it draws on. The metadata
// keeps the mask as the attribute's text, in decimal.
class GUITargetAttribute final : public managed::Attribute
{
    MANAGED_CLASS(GUITargetAttribute, managed::Attribute)

public:
    // -1 when the method or the attribute is missing.
    static int32_t GetGUITargetAttrValue(managed::Type* klass, managed::String* methodName);

    int32_t displayMask = 0;
};

class GUIExitSignal : public managed::Exception
{
    MANAGED_CLASS(GUIExitSignal, managed::Exception)

public:
    using Exception::Exception;
};

template <class R, class... A, class Builder> void delegate_tags::GUIProcessEventTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "GUIProcessEventCallback", "VeltoEngine.IMGUIModule.dll");
}
template <class R, class... A, class Builder> void delegate_tags::GUIEndContainerTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "GUIEndContainerCallback", "VeltoEngine.IMGUIModule.dll");
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::FocusType)
