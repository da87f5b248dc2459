#pragma once

#include <cstdint>
#include <string>

#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/TextField.h"
#include "Host/iOS/TextView.h"
#include "Host/iOS/Toolbar.h"

// How on-screen editing ended, as scripts read it.
enum KeyboardEditStatus : int32_t
{
    kKeyboardStatusEditing = 0,
    kKeyboardStatusDone = 1,
    kKeyboardStatusCancelled = 2,
    kKeyboardStatusLostFocus = 3,
};

// One show request, in the platform's terms. The texts belong to the caller
// for the call only.
struct KeyboardShowParam
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    bool multiline = false;
    bool secure = false;
    int32_t characterLimit = 0;
};

// The on-screen keyboard's controller: the input field above the system
// keyboard (a one-line field in a toolbar with Done and Cancel, or a
// multi-line view with that toolbar as its accessory), the text, selection,
// character limit and emoji filter, and the status scripts read. One for the
// process, made at launch (Initialize).
//
// Threads: main thread only.
class KeyboardDelegate : public ios::Object, public ios::TextFieldDelegate, public ios::TextViewDelegate
{
public:
    static void Initialize();
    // The controller, made when absent.
    static KeyboardDelegate* Instance();
    static bool Exists();
    // Around an interface rotation: the system keyboard's hide notifications
    // are ignored between the two.
    static void StartReorientation();
    static void FinishReorientation();
    // Forgets the controller and the requested hide-input flag (tests).
    static void DestroyForTests();

    KeyboardDelegate();
    ~KeyboardDelegate() override;

    void SetKeyboardParams(const KeyboardShowParam& param);
    void SetTextInputTraits(ios::TextInputView& input, const KeyboardShowParam& param, int64_t capitalization);
    void Show();
    void Hide();
    void ShowUI();
    void HideUI();
    void HideUIDelayed();
    void SystemHideKeyboard();
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    // The keyboard's rectangle in the main view, its left edge and top.
    void PositionInput(const ios::Rect& keyboard, double x, double y);

    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();
    void BecomeFirstResponder();

    void KeyboardWillShow(const ios::Notification& notification);
    void KeyboardDidShow(const ios::Notification& notification);
    void KeyboardWillHide(const ios::Notification& notification);
    void KeyboardDidChangeFrame(const ios::Notification& notification);

    // The initial text after a cancel, else the input's text.
    std::string GetText() const;
    void SetText(const std::string& text);
    // (start, length) of the input's selection in UTF-16 units.
    ios::TextRange QuerySelection() const;
    // Changes nothing when the range does not lie within the text.
    void AssignSelection(ios::TextRange range);
    // The keyboard's area united with the edit view's frame while that shows;
    // zero while the keyboard is hidden.
    ios::Rect QueryArea() const;

    bool Active() const { return m_Active; }
    int32_t Status() const { return m_Status; }
    int32_t CharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int32_t limit) { m_CharacterLimit = limit; }
    bool CanGetSelection() const { return m_CanGetSelection; }
    bool InputHidden() const { return m_InputHidden; }

    ios::TextField* GetTextField() const { return m_TextField.Get(); }
    ios::TextView* GetTextView() const { return m_TextView.Get(); }
    ios::Toolbar* FieldToolbar() const { return m_FieldToolbar.Get(); }
    ios::Toolbar* ViewToolbar() const { return m_ViewToolbar.Get(); }
    ios::View* EditView() const { return m_EditView.Get(); }
    ios::TextInputView* InputView() const { return m_InputView.Get(); }
    ios::LayoutConstraint* WidthConstraint() const { return m_WidthConstraint.Get(); }

    // The edit filter of both inputs.
    bool ShouldChangeCharacters(ios::TextField& field, ios::TextRange range, const std::u16string& replacement) override;
    bool ShouldChangeText(ios::TextView& view, ios::TextRange range, const std::u16string& replacement) override;
    bool ShouldReturn(ios::TextField& field) override;
    bool ShouldBeginEditing(ios::TextView& view) override;

private:
    ios::Ref<ios::Toolbar> CreateToolbarWithView(ios::View* view);
    ios::TextInputView* ActiveInput() const;
    bool FilterChange(ios::TextInputView& input, ios::TextRange range, const std::u16string& replacement);
    bool CurrentTextShouldChangeInRange(ios::TextInputView& input, ios::TextRange range, const std::u16string& replacement);

    ios::Ref<ios::TextView> m_TextView;
    ios::Ref<ios::TextField> m_TextField;
    ios::Ref<ios::LayoutConstraint> m_WidthConstraint;
    ios::Ref<ios::Toolbar> m_ViewToolbar;
    ios::Ref<ios::Toolbar> m_FieldToolbar;
    ios::Ref<ios::TextInputView> m_InputView;
    ios::Ref<ios::View> m_EditView;
    KeyboardShowParam m_CachedKeyboardParam;
    std::string m_InitialText;
    ios::Rect m_Area;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Rotating = false;
    bool m_CanGetSelection = false;
    int32_t m_Status = kKeyboardStatusEditing;
    int32_t m_CharacterLimit = 0;
};

// Whether the text holds an emoji: a composed character whose first unit is
// a high surrogate of a code point from U+1D000 to U+1F9FF, whose second unit
// is U+20E3, or whose first unit is one of the symbols that show as emoji.
bool ContainsKeyboardEmoji(const std::u16string& text);

// The multi-line view's height at a screen density: 75 points above 300
// dots per inch, else 100.
double KeyboardEditViewHeight(float dpi);

// The main view the keyboard's input sits in: the engine view, or the one a
// test set (null: the engine view again).
ios::View* KeyboardMainView();
void SetKeyboardMainViewForTests(ios::View* view);

// The engine's entries (ShellKeyboard, PlatformServices.h). Keyboard types are
// the engine's 0 to 11; another type opens the default keyboard (logged once).
void KeyboardCreate(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                    int32_t characterLimit);
void KeyboardShow();
void KeyboardHide();
// Null sets the empty text.
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsActive();
int KeyboardStatus();
void KeyboardSetInputHidden(bool hidden);
void KeyboardSetCharacterLimit(int32_t limit);
void KeyboardGetSelection(int32_t* location, int32_t* length);
void KeyboardSetSelection(int32_t location, int32_t length);
// The request as KeyboardCreate makes it from the engine's values (pure).
KeyboardShowParam KeyboardParamFromEngine(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                                          const char* placeholder, int32_t characterLimit);
// Installs the functions above as the engine's ShellKeyboard.
void InstallShellKeyboard();
