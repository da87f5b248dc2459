#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"

// The platform's on-screen keyboard for text entry. Each keyboard object owns
// one native record (its first field, 0 once destroyed) made by the engine
// when the object is made; the text, activity, status and selection are the
// shell's one keyboard's. Instance members of a keyboard whose record is 0
// raise System.ArgumentNullException.
namespace VeltoEngine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    Social = 9,
    Search = 10,
    DecimalPad = 11,
};

// What the native constructor takes, by reference; every flag as 0 or 1.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    MANAGED_STRUCT(TouchScreenKeyboard_InternalConstructorHelperArguments)

    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    int32_t characterLimit;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 24);

class TouchScreenKeyboard final : public managed::Object
{
    MANAGED_CLASS(TouchScreenKeyboard, managed::Object)

public:
    // 2 (cancelled) also when no keyboard exists.
    enum class Status : int32_t
    {
        Visible = 0,
        Done = 1,
        Canceled = 2,
        LostFocus = 3,
    };

    // `new TouchScreenKeyboard(...)`: managed::New then Construct.
    void Construct(managed::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                   managed::String* textPlaceholder, int32_t characterLimit);
    static managed::Ref<TouchScreenKeyboard> Open(managed::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                  bool multiline, bool secure, bool alert, managed::String* textPlaceholder,
                                                  int32_t characterLimit);
    // No alert, an empty placeholder, no character limit.
    static managed::Ref<TouchScreenKeyboard> Open(managed::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                  bool multiline, bool secure);
    // True on the platforms with an on-screen keyboard (this one's among them).
    static bool IsOnScreenKeyboardPlatform();
    // Whether the platform of that application platform code has one.
    static bool HasOnScreenKeyboard(int32_t platform) { return platform == 8 || platform == 11 || platform == 31 || platform == 32; }

    // Frees the native record once; later calls do nothing.
    void Destroy();
    void Finalize() override;

    static intptr_t TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                                                                  managed::String* text, managed::String* textPlaceholder);
    static void Internal_Destroy(intptr_t keyboard);

    managed::Ref<managed::String> get_text();
    void set_text(managed::String* value);
    bool get_active();
    void set_active(bool value);
    Status get_status();
    void set_characterLimit(int32_t value);
    static void set_hideInput(bool value);
    // The shell keyboard's selection: (0, 0) without one.
    RangeInt get_selection();
    // System.ArgumentOutOfRangeException (parameter "selection") for a
    // negative start or length or a range past the end of the text;
    // System.NullReferenceException while there is no text.
    void set_selection(RangeInt value);
    bool get_selectionReadable() const { return selectionReadable; }
    bool get_selectionWritable() const { return selectionWritable; }

    intptr_t nativeKeyboard = 0;
    bool selectionReadable = false;
    bool selectionWritable = false;
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::TouchScreenKeyboardType)
MANAGED_ENUM(VeltoEngine::TouchScreenKeyboard::Status)
