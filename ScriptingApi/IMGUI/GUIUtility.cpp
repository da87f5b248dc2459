#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/GUILayout.h"

#include <cstdlib>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<float()> s_GUIUtilityGetPixelsPerPoint("VeltoEngine.GUIUtility::get_pixelsPerPoint()");
InternalCallSlot<int32_t()> s_GUIUtilityGetGuiDepth("VeltoEngine.GUIUtility::get_guiDepth()");
InternalCallSlot<void(bool)> s_GUIUtilitySetMouseUsed("VeltoEngine.GUIUtility::set_mouseUsed(System.Boolean)");
InternalCallSlot<void(bool)> s_GUIUtilitySetTextFieldInput("VeltoEngine.GUIUtility::set_textFieldInput(System.Boolean)");
InternalCallSlot<Ref<managed::String>()> s_GUIUtilityGetSystemCopyBuffer("VeltoEngine.GUIUtility::get_systemCopyBuffer()");
InternalCallSlot<void(managed::String*)> s_GUIUtilitySetSystemCopyBuffer("VeltoEngine.GUIUtility::set_systemCopyBuffer(System.String)");
InternalCallSlot<int32_t(int32_t, FocusType, Rect*)>
    s_GUIUtilityGetControlID("VeltoEngine.GUIUtility::GetControlID_Injected(System.Int32,VeltoEngine.FocusType,VeltoEngine.Rect&)");
InternalCallSlot<void(Rect*, int32_t*, int32_t*, Rect*)> s_GUIUtilityAlignRectToDevice(
    "VeltoEngine.GUIUtility::AlignRectToDevice_Injected(VeltoEngine.Rect&,System.Int32&,System.Int32&,VeltoEngine.Rect&)");
InternalCallSlot<int32_t()> s_GUIUtilityInternalGetHotControl("VeltoEngine.GUIUtility::Internal_GetHotControl()");
InternalCallSlot<void(int32_t)> s_GUIUtilityInternalSetHotControl("VeltoEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
InternalCallSlot<int32_t()> s_GUIUtilityInternalGetKeyboardControl("VeltoEngine.GUIUtility::Internal_GetKeyboardControl()");
InternalCallSlot<void(int32_t)> s_GUIUtilityInternalSetKeyboardControl("VeltoEngine.GUIUtility::Internal_SetKeyboardControl(System.Int32)");
InternalCallSlot<Ref<managed::Object>(int32_t)>
    s_GUIUtilityInternalGetDefaultSkin("VeltoEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
InternalCallSlot<void()> s_GUIUtilityInternalExitGUI("VeltoEngine.GUIUtility::Internal_ExitGUI()");

GUIUtilityStatics& UtilityStatics()
{
    return *managed::GetStatics<GUIUtilityStatics>();
}

} // namespace

void GUIUtility::Describe(managed::ClassBuilder<GUIUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kInternalStatic = kMethodAssembly | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "GUIUtility", kIMGUIModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.StaticField("s_CallerSkinMode", &GUIUtilityStatics::s_CallerSkinMode, kFieldAssembly);
    d.StaticField("s_CallerInstanceId", &GUIUtilityStatics::s_CallerInstanceId, kFieldAssembly);
    d.StaticField("takeCapture", &GUIUtilityStatics::takeCapture, kFieldAssembly);
    d.StaticField("releaseCapture", &GUIUtilityStatics::releaseCapture, kFieldAssembly);
    d.StaticField("processEvent", &GUIUtilityStatics::processEvent, kFieldAssembly);
    d.StaticField("endContainerGUIFromException", &GUIUtilityStatics::endContainerGUIFromException, kFieldAssembly);
    d.StaticField("guiChanged", &GUIUtilityStatics::guiChanged, kFieldAssembly);
    d.StaticField("guiIsExiting", &GUIUtilityStatics::guiIsExiting, kFieldAssembly);
    d.Method<&GUIUtility::BeginGUI>("BeginGUI", kInternalStatic).Params({"skinMode", "instanceID", "useGUILayout"});
    d.Method<&GUIUtility::EndGUI>("EndGUI", kInternalStatic).Params({"layoutType"});
    d.Method<&GUIUtility::EndGUIFromException>("EndGUIFromException", kInternalStatic).Params({"exception"});
    d.Method<&GUIUtility::EndContainerGUIFromException>("EndContainerGUIFromException", kInternalStatic).Params({"exception"});
    d.Method<&GUIUtility::ProcessEvent>("ProcessEvent", kInternalStatic).Params({"instanceID", "nativeEventPtr"});
    d.Method<&GUIUtility::MarkGUIChanged>("MarkGUIChanged", kInternalStatic);
    d.Method<&GUIUtility::TakeCapture>("TakeCapture", kInternalStatic);
    d.Method<&GUIUtility::RemoveCapture>("RemoveCapture", kInternalStatic);
    d.Method<static_cast<int32_t (*)(FocusType)>(&GUIUtility::GetControlID)>("GetControlID", kStatic).Params({"focus"});
    d.Method<static_cast<int32_t (*)(int32_t, FocusType)>(&GUIUtility::GetControlID)>("GetControlID", kStatic).Params({"hint", "focus"});
    d.Method<static_cast<int32_t (*)(int32_t, FocusType, Rect)>(&GUIUtility::GetControlID)>("GetControlID", kStatic)
        .Params({"hint", "focus", "position"});
    d.Method<&GUIUtility::get_hotControl>("get_hotControl", kStatic);
    d.Method<&GUIUtility::set_hotControl>("set_hotControl", kStatic).Params({"value"});
    d.Method<&GUIUtility::get_keyboardControl>("get_keyboardControl", kStatic);
    d.Method<&GUIUtility::set_keyboardControl>("set_keyboardControl", kStatic).Params({"value"});
    d.Method<&GUIUtility::get_guiDepth>("get_guiDepth", kInternalStatic);
    d.Method<&GUIUtility::get_pixelsPerPoint>("get_pixelsPerPoint", kInternalStatic);
    d.Method<&GUIUtility::set_mouseUsed>("set_mouseUsed", kInternalStatic).Params({"value"});
    d.Method<&GUIUtility::set_textFieldInput>("set_textFieldInput", kInternalStatic).Params({"value"});
    d.Method<&GUIUtility::get_systemCopyBuffer>("get_systemCopyBuffer", kStatic);
    d.Method<&GUIUtility::set_systemCopyBuffer>("set_systemCopyBuffer", kStatic).Params({"value"});
    d.Method<static_cast<Rect (*)(Rect, int32_t&, int32_t&)>(&GUIUtility::AlignRectToDevice)>("AlignRectToDevice", kStatic)
        .Params({"rect", "widthInPixels", "heightInPixels"});
    d.Method<static_cast<Rect (*)(Rect)>(&GUIUtility::AlignRectToDevice)>("AlignRectToDevice", kStatic).Params({"rect"});
    d.Method<&GUIUtility::GetDefaultSkin>("GetDefaultSkin", kInternalStatic);
    d.Method<&GUIUtility::GetStateObject>("GetStateObject", kStatic).Params({"t", "controlID"});
    d.Method<&GUIUtility::RequireGUIPass>("RequireGUIPass", kInternalStatic);
    d.Method<&GUIUtility::ResetGlobalState>("ResetGlobalState", kInternalStatic);
    d.Method<&GUIUtility::IsGUIExitSignal>("IsGUIExitSignal", kInternalStatic).Params({"exception"});
    d.Method<&GUIUtility::ShouldRethrowException>("ShouldRethrowException", kInternalStatic).Params({"exception"});
    d.Method<&GUIUtility::set_guiIsExiting>("set_guiIsExiting", kInternalStatic).Params({"value"});
    d.Method<&GUIUtility::Internal_ExitGUI>("Internal_ExitGUI", kPrivateStatic);
}
MANAGED_CLASS_DEFINE(GUIUtility)

void GUIUtilityStatics::Describe(managed::ClassBuilder<GUIUtilityStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldAssembly | kFieldStatic;
    d.Name("VeltoEngine", "GUIUtility/Statics", kIMGUIModuleAssembly);
    d.Field("s_CallerSkinMode", &GUIUtilityStatics::s_CallerSkinMode, kFlags);
    d.Field("s_CallerInstanceId", &GUIUtilityStatics::s_CallerInstanceId, kFlags);
    d.Field("takeCapture", &GUIUtilityStatics::takeCapture, kFlags);
    d.Field("releaseCapture", &GUIUtilityStatics::releaseCapture, kFlags);
    d.Field("processEvent", &GUIUtilityStatics::processEvent, kFlags);
    d.Field("endContainerGUIFromException", &GUIUtilityStatics::endContainerGUIFromException, kFlags);
    d.Field("guiChanged", &GUIUtilityStatics::guiChanged, kFlags);
    d.Field("guiIsExiting", &GUIUtilityStatics::guiIsExiting, kFlags);
}
MANAGED_CLASS_DEFINE(GUIUtilityStatics)

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    GUIUtilityStatics& statics = UtilityStatics();
    statics.s_CallerSkinMode = skinMode;
    statics.s_CallerInstanceId = instanceID;
    ResetGlobalState();
    if (useGUILayout != 0)
    {
        if (const auto begin = GetGUIFrameLayoutServices().begin)
            begin(instanceID);
    }
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        if (layoutType != 0)
        {
            Ref<Event> current = Event::get_current();
            if (!current)
                managed::RaiseNullReferenceException(nullptr);
            if (current->get_type() == EventType::Layout)
            {
                const GUIFrameLayoutServices& hooks = GetGUIFrameLayoutServices();
                if (layoutType == 2 && hooks.layoutFromEditorWindow != nullptr)
                    hooks.layoutFromEditorWindow();
                else if (layoutType == 1 && hooks.layout != nullptr)
                    hooks.layout();
            }
        }
        if (const auto select = GetGUIFrameLayoutServices().selectIDList)
            select(UtilityStatics().s_CallerInstanceId, false);
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(managed::Exception* exception)
{
    Internal_ExitGUI();
    return IsGUIExitSignal(exception);
}

bool GUIUtility::EndContainerGUIFromException(managed::Exception* exception)
{
    Ref<GUIEndContainerCallback> hook = UtilityStatics().endContainerGUIFromException;
    return hook ? hook->Invoke(exception) : false;
}

bool GUIUtility::ProcessEvent(int32_t instanceID, intptr_t nativeEventPtr)
{
    Ref<GUIProcessEventCallback> hook = UtilityStatics().processEvent;
    return hook ? hook->Invoke(instanceID, nativeEventPtr) : false;
}

void GUIUtility::MarkGUIChanged()
{
    if (Ref<managed::Action<>> hook = UtilityStatics().guiChanged)
        hook->Invoke();
}

void GUIUtility::TakeCapture()
{
    if (Ref<managed::Action<>> hook = UtilityStatics().takeCapture)
        hook->Invoke();
}

void GUIUtility::RemoveCapture()
{
    if (Ref<managed::Action<>> hook = UtilityStatics().releaseCapture)
        hook->Invoke();
}

int32_t GUIUtility::GetControlID(FocusType focus)
{
    return GetControlID(0, focus, Rect::get_zero());
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    return GetControlID(hint, focus, Rect::get_zero());
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus, Rect position)
{
    return s_GUIUtilityGetControlID(hint, focus, &position);
}

int32_t GUIUtility::get_hotControl()
{
    return s_GUIUtilityInternalGetHotControl();
}

void GUIUtility::set_hotControl(int32_t value)
{
    s_GUIUtilityInternalSetHotControl(value);
}

int32_t GUIUtility::get_keyboardControl()
{
    return s_GUIUtilityInternalGetKeyboardControl();
}

void GUIUtility::set_keyboardControl(int32_t value)
{
    s_GUIUtilityInternalSetKeyboardControl(value);
}

int32_t GUIUtility::get_guiDepth()
{
    return s_GUIUtilityGetGuiDepth();
}

float GUIUtility::get_pixelsPerPoint()
{
    return s_GUIUtilityGetPixelsPerPoint();
}

void GUIUtility::set_mouseUsed(bool value)
{
    s_GUIUtilitySetMouseUsed(value);
}

void GUIUtility::set_textFieldInput(bool value)
{
    s_GUIUtilitySetTextFieldInput(value);
}

Ref<managed::String> GUIUtility::get_systemCopyBuffer()
{
    return s_GUIUtilityGetSystemCopyBuffer();
}

void GUIUtility::set_systemCopyBuffer(managed::String* value)
{
    s_GUIUtilitySetSystemCopyBuffer(value);
}

Rect GUIUtility::AlignRectToDevice(Rect rect, int32_t& widthInPixels, int32_t& heightInPixels)
{
    Rect result;
    s_GUIUtilityAlignRectToDevice(&rect, &widthInPixels, &heightInPixels, &result);
    return result;
}

Rect GUIUtility::AlignRectToDevice(Rect rect)
{
    int32_t width = 0;
    int32_t height = 0;
    return AlignRectToDevice(rect, width, height);
}

Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    Ref<managed::Object> skin = s_GUIUtilityInternalGetDefaultSkin(UtilityStatics().s_CallerSkinMode);
    if (!skin || skin->GetClass() != managed::ClassOf<GUISkin>::Get())
        return nullptr;
    return Ref<GUISkin>(static_cast<GUISkin*>(skin.Get()));
}

Ref<managed::Object> GUIUtility::GetStateObject(managed::Type* type, int32_t controlID)
{
    return GUIControlStateStore::GetStateObject(type, controlID);
}

void GUIUtility::RequireGUIPass()
{
    if (get_guiDepth() > 0)
        return;
    managed::RaiseArgumentException(kGUITextRequireGUIPass);
}

void GUIUtility::ResetGlobalState()
{
    GUI::set_skin(nullptr);
    UtilityStatics().guiIsExiting = false;
    GUI::set_changed(false);
}

bool GUIUtility::IsGUIExitSignal(managed::Exception* exception)
{
    if (exception == nullptr)
        return false;
    Ref<managed::Exception> current(exception);
    const managed::Class* wrapper = managed::ClassOf<managed::Reflection::TargetInvocationException>::Get();
    while (current->GetClass() == wrapper && current->GetInnerException())
        current = current->GetInnerException();
    return current->GetClass() == managed::ClassOf<GUIExitSignal>::Get();
}

bool GUIUtility::ShouldRethrowException(managed::Exception* exception)
{
    return IsGUIExitSignal(exception);
}

void GUIUtility::set_guiIsExiting(bool value)
{
    UtilityStatics().guiIsExiting = value;
}

bool GUIUtility::get_guiIsExiting()
{
    return UtilityStatics().guiIsExiting;
}

void GUIUtility::Internal_ExitGUI()
{
    s_GUIUtilityInternalExitGUI();
}

int32_t GUIUtility::get_s_CallerInstanceId()
{
    return UtilityStatics().s_CallerInstanceId;
}

int32_t GUIUtility::get_s_CallerSkinMode()
{
    return UtilityStatics().s_CallerSkinMode;
}

// ---- State objects ----

void GUIControlStateStore::Describe(managed::ClassBuilder<GUIControlStateStore>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUIControlStateStore", kIMGUIModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.StaticField("s_ControlStates", &GUIControlStateStoreStatics::s_ControlStates, kFieldPrivate);
    d.Method<&GUIControlStateStore::GetStateObject>("GetStateObject", kMethodPublic | kMethodStatic).Params({"t", "controlID"});
}
MANAGED_CLASS_DEFINE(GUIControlStateStore)

void GUIControlStateStoreStatics::Describe(managed::ClassBuilder<GUIControlStateStoreStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUIControlStateStore/Statics", kIMGUIModuleAssembly);
    d.Field("s_ControlStates", &GUIControlStateStoreStatics::s_ControlStates, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GUIControlStateStoreStatics)

void GUIControlStateStoreStatics::Initialize()
{
    s_ControlStates = managed::New<managed::Collections::Generic::Dictionary<int32_t, Ref<managed::Object>>>();
}

Ref<managed::Object> GUIControlStateStore::GetStateObject(managed::Type* type, int32_t controlID)
{
    if (type == nullptr)
        managed::RaiseArgumentNullException("type");
    auto& states = *managed::GetStatics<GUIControlStateStoreStatics>()->s_ControlStates;
    Ref<managed::Object> stored;
    if (states.TryGetValue(controlID, stored) && stored && stored->GetClass() == type->GetTypeClass())
        return stored;
    const managed::Class* klass = type->GetTypeClass();
    Ref<managed::Object> created = klass->CreateInstance();
    if (!created)
        managed::RaiseMissingMethodException("No parameterless constructor defined for this object.");
    if (const managed::Method* constructor = klass->FindMethod(".ctor", 0))
        constructor->GetThunk()(created.Get(), nullptr);
    states.SetItem(controlID, created);
    return created;
}

// ---- Display targets ----

void GUITargetAttribute::Describe(managed::ClassBuilder<GUITargetAttribute>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUITargetAttribute", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.Field("displayMask", &GUITargetAttribute::displayMask, kFieldAssembly);
    d.Method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue", kMethodPrivate | kMethodStatic)
        .Params({"klass", "methodName"});
}
MANAGED_CLASS_DEFINE(GUITargetAttribute)

int32_t GUITargetAttribute::GetGUITargetAttrValue(managed::Type* klass, managed::String* methodName)
{
    if (klass == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    const std::string name = managed::String::ToUTF8(methodName).c_str();
    // Instance methods, public and non-public (binding flags 52), declared or
    // inherited.
    const managed::Method* found = nullptr;
    for (const managed::Class* c = klass->GetTypeClass(); c != nullptr && found == nullptr; c = c->GetParent())
    {
        for (const managed::Method* method : c->GetMethods())
        {
            const bool inherited = c != klass->GetTypeClass();
            const bool privateMember = (method->GetFlags() & managed::kMethodAccessMask) == managed::kMethodPrivate;
            if (method->IsInstance() && name == method->GetName() && !(inherited && privateMember))
            {
                found = method;
                break;
            }
        }
    }
    if (found == nullptr)
        return -1;
    // The method's own attributes, then (for an override) those of the base
    // methods it overrides, nearest first.
    const managed::Class* attributeClass = managed::ClassOf<GUITargetAttribute>::Get();
    for (const managed::Method* method = found; method != nullptr;)
    {
        for (const managed::CustomAttribute& attribute : method->GetAttributes())
        {
            if (attribute.attributeClass == attributeClass)
                return attribute.text != nullptr ? static_cast<int32_t>(std::strtol(attribute.text, nullptr, 10)) : 0;
        }
        const managed::Method* overridden = nullptr;
        if ((method->GetFlags() & managed::kMethodVirtual) != 0)
        {
            for (const managed::Class* c = method->GetClass()->GetParent(); c != nullptr && overridden == nullptr; c = c->GetParent())
                for (const managed::Method* candidate : c->GetMethods())
                    if (candidate->IsInstance() && (candidate->GetFlags() & managed::kMethodVirtual) != 0 && name == candidate->GetName())
                    {
                        overridden = candidate;
                        break;
                    }
        }
        method = overridden;
    }
    return -1;
}

void GUIExitSignal::Describe(managed::ClassBuilder<GUIExitSignal>& d)
{
    d.Name("VeltoEngine", "GUIExitSignal", kIMGUIModuleAssembly);
}
MANAGED_CLASS_DEFINE(GUIExitSignal)
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::FocusType>::Describe(ClassBuilder<VeltoEngine::FocusType>& d)
{
    d.Name("VeltoEngine", "FocusType", VeltoEngine::kIMGUIModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::FocusType)
