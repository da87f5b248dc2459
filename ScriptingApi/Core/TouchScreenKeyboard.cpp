/*
 * Binds the on-screen keyboard class to the engine and describes it to the managed runtime. Both
 * Open overloads end in Construct, which packs its options into an argument struct and stores the
 * pointer-sized handle the engine returns. Destroy gives that handle back, whether a caller or the
 * finalizer gets there first. The text, activity, status and limit calls pass the object itself to
 * the engine, while the hide-input and selection calls pass none. A new selection is first checked
 * here against the current text.
 */
#include "ScriptingApi/Core/TouchScreenKeyboard.h"

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;
using KeyboardPtr = TouchScreenKeyboard*;
using StringPtr = managed::String*;

// Each slot pairs a C++ signature with the managed signature it is called by, so the two must
// change together. A managed by-reference parameter, written with & in the string, is a pointer on
// the C++ side.
InternalCallSlot<intptr_t(Arguments*, StringPtr, StringPtr)> s_KeyboardConstructorHelper(
    "VeltoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
    "VeltoEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
InternalCallSlot<void(intptr_t)> s_KeyboardInternalDestroy("VeltoEngine.TouchScreenKeyboard::Internal_Destroy(System.IntPtr)");
InternalCallSlot<Ref<managed::String>(KeyboardPtr)> s_KeyboardGetText("VeltoEngine.TouchScreenKeyboard::get_text()");
InternalCallSlot<void(KeyboardPtr, StringPtr)> s_KeyboardSetText("VeltoEngine.TouchScreenKeyboard::set_text(System.String)");
InternalCallSlot<bool(KeyboardPtr)> s_KeyboardGetActive("VeltoEngine.TouchScreenKeyboard::get_active()");
InternalCallSlot<void(KeyboardPtr, bool)> s_KeyboardSetActive("VeltoEngine.TouchScreenKeyboard::set_active(System.Boolean)");
InternalCallSlot<TouchScreenKeyboard::Status(KeyboardPtr)> s_KeyboardGetStatus("VeltoEngine.TouchScreenKeyboard::get_status()");
InternalCallSlot<void(KeyboardPtr, int32_t)>
    s_KeyboardSetCharacterLimit("VeltoEngine.TouchScreenKeyboard::set_characterLimit(System.Int32)");
InternalCallSlot<void(bool)> s_KeyboardSetHideInput("VeltoEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");
// Neither selection slot has a keyboard parameter, so the calls act on no particular object even
// though the class offers them as instance methods.
InternalCallSlot<void(int32_t*, int32_t*)>
    s_KeyboardGetSelection("VeltoEngine.TouchScreenKeyboard::GetSelection(System.Int32&,System.Int32&)");
InternalCallSlot<void(int32_t, int32_t)> s_KeyboardSetSelection("VeltoEngine.TouchScreenKeyboard::SetSelection(System.Int32,System.Int32)");
} // namespace

void TouchScreenKeyboard_InternalConstructorHelperArguments::Describe(
    managed::ClassBuilder<TouchScreenKeyboard_InternalConstructorHelperArguments>& d)
{
    using namespace managed;
    using Self = TouchScreenKeyboard_InternalConstructorHelperArguments;
    // The six fields are 4 bytes each, 24 in all, the size the header asserts. A member added to
    // the struct needs a Field line here and a new asserted size.
    d.Name("VeltoEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments", kCoreModuleAssembly);
    d.Field("keyboardType", &Self::keyboardType, kFieldPublic);
    d.Field("autocorrection", &Self::autocorrection, kFieldPublic);
    d.Field("multiline", &Self::multiline, kFieldPublic);
    d.Field("secure", &Self::secure, kFieldPublic);
    d.Field("alert", &Self::alert, kFieldPublic);
    d.Field("characterLimit", &Self::characterLimit, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TouchScreenKeyboard_InternalConstructorHelperArguments)

void TouchScreenKeyboard::Describe(managed::ClassBuilder<TouchScreenKeyboard>& d)
{
    using namespace managed;
    // Flag sets shared by the static methods below: kStatic for those open to managed callers,
    // kPrivateStatic for the two raw engine calls.
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    using OpenAll = Ref<TouchScreenKeyboard>(String*, TouchScreenKeyboardType, bool, bool, bool, bool, String*, int32_t);
    using OpenShort = Ref<TouchScreenKeyboard>(String*, TouchScreenKeyboardType, bool, bool, bool);
    d.Name("VeltoEngine", "TouchScreenKeyboard", kCoreModuleAssembly).Flags(kTypeSealed);
    // All three fields are public in C++ but private to managed code, which reaches the selection
    // flags through their getters.
    d.Field("nativeKeyboard", &TouchScreenKeyboard::nativeKeyboard, kFieldPrivate);
    d.Field("selectionReadable", &TouchScreenKeyboard::selectionReadable, kFieldPrivate);
    d.Field("selectionWritable", &TouchScreenKeyboard::selectionWritable, kFieldPrivate);
    d.Method<&TouchScreenKeyboard::Construct>(".ctor", kMethodPublic)
        .Params({"text", "keyboardType", "autocorrection", "multiline", "secure", "alert", "textPlaceholder", "characterLimit"});
    // Open is overloaded, so its bare address is ambiguous. The explicit function type picks the
    // overload, and both are registered under one managed name.
    d.Method<OpenAll, &TouchScreenKeyboard::Open>("Open", kStatic)
        .Params({"text", "keyboardType", "autocorrection", "multiline", "secure", "alert", "textPlaceholder", "characterLimit"});
    d.Method<OpenShort, &TouchScreenKeyboard::Open>("Open", kStatic).Params({"text", "keyboardType", "autocorrection", "multiline", "secure"});
    d.Method<&TouchScreenKeyboard::IsOnScreenKeyboardPlatform>("IsOnScreenKeyboardPlatform", kStatic);
    // Managed code sees this method as private, though C++ callers can reach it.
    d.Method<&TouchScreenKeyboard::Destroy>("Destroy", kMethodPrivate);
    d.Method<&TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper>("TouchScreenKeyboard_InternalConstructorHelper",
                                                                                   kPrivateStatic)
        .Params({"arguments", "text", "textPlaceholder"});
    d.Method<&TouchScreenKeyboard::Internal_Destroy>("Internal_Destroy", kPrivateStatic).Params({"ptr"});
    d.Method<&TouchScreenKeyboard::get_text>("get_text");
    d.Method<&TouchScreenKeyboard::set_text>("set_text").Params({"value"});
    d.Method<&TouchScreenKeyboard::get_active>("get_active");
    d.Method<&TouchScreenKeyboard::set_active>("set_active").Params({"value"});
    d.Method<&TouchScreenKeyboard::get_status>("get_status");
    d.Method<&TouchScreenKeyboard::set_characterLimit>("set_characterLimit").Params({"value"});
    d.Method<&TouchScreenKeyboard::set_hideInput>("set_hideInput", kStatic).Params({"value"});
    d.Method<&TouchScreenKeyboard::get_selection>("get_selection");
    d.Method<&TouchScreenKeyboard::set_selection>("set_selection").Params({"value"});
    d.Method<&TouchScreenKeyboard::get_selectionReadable>("get_selectionReadable");
    d.Method<&TouchScreenKeyboard::get_selectionWritable>("get_selectionWritable");
}
MANAGED_CLASS_DEFINE(TouchScreenKeyboard)

void TouchScreenKeyboard::Construct(managed::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                                    bool secure, bool alert, managed::String* textPlaceholder, int32_t characterLimit)
{
    // The braces zero the struct before it is filled. It lives on this stack frame, so the pointer
    // given to the helper is good for the length of that call and no longer.
    Arguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    // The struct holds flags as 32-bit values, so each bool is widened to exactly 1 or 0.
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    arguments.characterLimit = characterLimit;
    // The field is assigned after the helper has returned. On a newly made object it is still 0
    // until then, and Destroy would find nothing to release.
    nativeKeyboard = TouchScreenKeyboard_InternalConstructorHelper(&arguments, text, textPlaceholder);
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(managed::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                   bool multiline, bool secure, bool alert, managed::String* textPlaceholder,
                                                   int32_t characterLimit)
{
    // Allocation and construction are separate steps: New makes the object with a zero handle, and
    // Construct then asks the engine for the record. The Ref holds the object in between.
    Ref<TouchScreenKeyboard> keyboard = managed::New<TouchScreenKeyboard>();
    keyboard->Construct(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit);
    return keyboard;
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(managed::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                   bool multiline, bool secure)
{
    // The temporary Ref returned by Create lives until the end of this full expression, so the raw
    // pointer taken from it stays held throughout the inner Open call.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, managed::String::Create("").Get(), 0);
}

bool TouchScreenKeyboard::IsOnScreenKeyboardPlatform()
{
    // The test works on the numeric platform code, hence the cast. Code 8 or 11, for instance,
    // gives true and code 0 gives false.
    return HasOnScreenKeyboard(static_cast<int32_t>(Application::get_platform()));
}

void TouchScreenKeyboard::Destroy()
{
    // The finalizer comes here too and then finds the record gone.
    if (nativeKeyboard == 0)
        return;
    // The handle is copied and the field cleared before the engine call. Should that call raise or
    // lead back here, the field already reads 0 and the same handle is not released twice.
    const intptr_t keyboard = nativeKeyboard;
    nativeKeyboard = 0;
    Internal_Destroy(keyboard);
}

// Covers keyboards that were never destroyed explicitly. After an explicit Destroy the handle is 0
// and this does nothing.
void TouchScreenKeyboard::Finalize()
{
    Destroy();
}

intptr_t TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(Arguments* arguments, managed::String* text,
                                                                            managed::String* textPlaceholder)
{
    return s_KeyboardConstructorHelper(arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::Internal_Destroy(intptr_t keyboard)
{
    s_KeyboardInternalDestroy(keyboard);
}

// The result can be null, which is why set_selection tests it before asking for its length.
Ref<managed::String> TouchScreenKeyboard::get_text()
{
    return s_KeyboardGetText(this);
}

void TouchScreenKeyboard::set_text(managed::String* value)
{
    s_KeyboardSetText(this, value);
}

bool TouchScreenKeyboard::get_active()
{
    return s_KeyboardGetActive(this);
}

void TouchScreenKeyboard::set_active(bool value)
{
    s_KeyboardSetActive(this, value);
}

TouchScreenKeyboard::Status TouchScreenKeyboard::get_status()
{
    return s_KeyboardGetStatus(this);
}

void TouchScreenKeyboard::set_characterLimit(int32_t value)
{
    s_KeyboardSetCharacterLimit(this, value);
}

// Static, so the setting goes to the engine without naming a keyboard and can be made before one
// is opened.
void TouchScreenKeyboard::set_hideInput(bool value)
{
    s_KeyboardSetHideInput(value);
}

RangeInt TouchScreenKeyboard::get_selection()
{
    // The engine writes straight into the two members through their addresses. Starting from (0,
    // 0) gives both a defined value even if nothing is written.
    RangeInt selection(0, 0);
    s_KeyboardGetSelection(&selection.start, &selection.length);
    return selection;
}

// The range is checked against this object's text, so the text is fetched from the engine on each
// call. A failed check raises before the engine's selection is touched.
void TouchScreenKeyboard::set_selection(RangeInt value)
{
    Ref<managed::String> text = get_text();
    if (text.Get() == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    // The sum is taken in 64 bits because two large int32 values would overflow: start 2147483647
    // with length 1 gives 2147483648 and is refused. For a text of length 5, start 5 with length 0
    // passes as an empty range at the end, while start 5 with length 1 gives 6 and raises.
    if (value.start < 0 || value.length < 0 || int64_t{value.start} + value.length > text->GetLength())
        managed::RaiseArgumentOutOfRangeException("selection", "Selection is out of range.");
    s_KeyboardSetSelection(value.start, value.length);
}
} // namespace VeltoEngine

// An enum cannot carry a Describe member of its own, so its managed name is given through this
// ClassOf specialization.
void managed::ClassOf<VeltoEngine::TouchScreenKeyboardType>::Describe(ClassBuilder<VeltoEngine::TouchScreenKeyboardType>& d)
{
    d.Name("VeltoEngine", "TouchScreenKeyboardType", VeltoEngine::kCoreModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TouchScreenKeyboardType)

void managed::ClassOf<VeltoEngine::TouchScreenKeyboard::Status>::Describe(ClassBuilder<VeltoEngine::TouchScreenKeyboard::Status>& d)
{
    // NestedIn ties the short name Status to the keyboard class, matching the nesting in C++.
    d.Name("VeltoEngine", "Status", VeltoEngine::kCoreModuleAssembly).NestedIn<VeltoEngine::TouchScreenKeyboard>();
}
MANAGED_ENUM_DEFINE(VeltoEngine::TouchScreenKeyboard::Status)
