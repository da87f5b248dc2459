#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"
#include "ScriptingApi/TextRendering/TextGenerator.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/ImmediateGUI.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/Selectable.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UI/VertexHelper.h"
#include "ScriptingApi/UIModule/Canvas.h"

// The text-entry control: a text of its own shown through a separate text
// graphic, edited in place from the immediate-mode GUI's key events and its
// system copy buffer (GUIUtility.systemCopyBuffer), or through the on-screen keyboard on platforms that have one.
// Every typed or received character passes the field's validation or its
// callback; changes raise the value-changed event, the end of an edit the
// end-edit event. InputField.cpp holds the text, keys and editing,
// InputFieldCaret.cpp the selection moves and what the text graphic shows.
namespace VeltoEngine::UI
{
class Text;
class InputField;

namespace delegate_tags
{
struct ValidateInputCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class InputFieldEndEditEvent final : public Events::VeltoEvent<managed::String*>
{
    MANAGED_CLASS(InputFieldEndEditEvent, Events::VeltoEvent<managed::String*>)
};

class InputFieldValueChangedEvent final : public Events::VeltoEvent<managed::String*>
{
    MANAGED_CLASS(InputFieldValueChangedEvent, Events::VeltoEvent<managed::String*>)
};

class InputField : public Selectable,
                   public UIEvents::IUpdateSelectedHandler,
                   public UIEvents::IPointerClickHandler,
                   public UIEvents::IBeginDragHandler,
                   public UIEvents::IDragHandler,
                   public UIEvents::IEndDragHandler,
                   public UIEvents::ISubmitHandler,
                   public ICanvasElement,
                   public ILayoutElement
{
    MANAGED_CLASS(InputField, Selectable)

public:
    enum class ContentType : int32_t
    {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9,
    };
    enum class InputType : int32_t
    {
        Standard = 0,
        AutoCorrect = 1,
        Password = 2,
    };
    enum class CharacterValidation : int32_t
    {
        None = 0,
        Integer = 1,
        Decimal = 2,
        Alphanumeric = 3,
        Name = 4,
        EmailAddress = 5,
    };
    enum class LineType : int32_t
    {
        SingleLine = 0,
        MultiLineSubmit = 1,
        MultiLineNewline = 2,
    };
    enum class EditState : int32_t
    {
        Continue = 0,
        Finish = 1,
    };
    using EndEditEvent = InputFieldEndEditEvent;
    using ValueChangedEvent = InputFieldValueChangedEvent;
    // (current text, insertion index, character) -> the character to insert,
    // 0 to refuse it.
    using ValidateInputCallback = managed::DelegateOf<delegate_tags::ValidateInputCallbackTag, char16_t(managed::String*, int32_t, char16_t)>;

    // The platform code (Application.platform) and the operating-system
    // family (SystemInfo.operatingSystemFamily) the fields see; null sources
    // ask the engine.
    using PlatformSource = int32_t (*)();

    // Typing never makes a text longer than this.
    static constexpr int32_t kMaxTypedLength = 16382;

    InputField();

    // ---- Properties ----
    managed::Ref<managed::String> get_text() const { return m_Text; }
    void set_text(managed::String* value) { SetText(value); }
    bool get_isFocused() const { return m_AllowInput; }
    managed::Ref<Text> get_textComponent() const { return m_TextComponent; }
    void set_textComponent(Text* value);
    managed::Ref<Graphic> get_placeholder() const { return m_Placeholder; }
    void set_placeholder(Graphic* value);
    ContentType get_contentType() const { return m_ContentType; }
    void set_contentType(ContentType value);
    LineType get_lineType() const { return m_LineType; }
    void set_lineType(LineType value);
    InputType get_inputType() const { return m_InputType; }
    void set_inputType(InputType value);
    TouchScreenKeyboardType get_keyboardType() const { return m_KeyboardType; }
    void set_keyboardType(TouchScreenKeyboardType value);
    CharacterValidation get_characterValidation() const { return m_CharacterValidation; }
    void set_characterValidation(CharacterValidation value);
    int32_t get_characterLimit() const { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    char16_t get_asteriskChar() const { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    bool get_readOnly() const { return m_ReadOnly; }
    void set_readOnly(bool value) { m_ReadOnly = value; }
    bool get_multiLine() const { return m_LineType == LineType::MultiLineSubmit || m_LineType == LineType::MultiLineNewline; }
    managed::Ref<EndEditEvent> get_onEndEdit() const { return m_OnEndEdit; }
    void set_onEndEdit(EndEditEvent* value) { SetPropertyUtility::SetClass(m_OnEndEdit, value); }
    managed::Ref<ValueChangedEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(ValueChangedEvent* value) { SetPropertyUtility::SetClass(m_OnValueChanged, value); }
    // Obsolete: "onValueChange has been renamed to onValueChanged".
    managed::Ref<ValueChangedEvent> get_onValueChange() const { return get_onValueChanged(); }
    void set_onValueChange(ValueChangedEvent* value) { set_onValueChanged(value); }
    managed::Ref<ValidateInputCallback> get_onValidateInput() const { return m_OnValidateInput; }
    void set_onValidateInput(ValidateInputCallback* value) { SetPropertyUtility::SetClass(m_OnValidateInput, value); }
    bool get_wasCanceled() const { return m_WasCanceled; }
    managed::Ref<TouchScreenKeyboard> get_touchScreenKeyboard() const { return m_Keyboard; }
    bool get_shouldHideMobileInput() const;
    void set_shouldHideMobileInput(bool value) { SetPropertyUtility::SetStruct(m_HideMobileInput, value); }
    bool get_shouldActivateOnSelect() const;
    managed::Ref<UIEvents::BaseInput> get_inputSource() const;
    managed::Ref<managed::String> get_compositionString() const;
    static managed::Ref<managed::String> get_clipboard();
    static void set_clipboard(managed::String* value);

    // Selection positions (the stored index plus the composition length).
    int32_t get_caretPosition() const { return get_selectionFocusPosition(); }
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition() const { return m_CaretPosition + CompositionLength(); }
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition() const { return m_CaretSelectPosition + CompositionLength(); }
    void set_selectionFocusPosition(int32_t value);

    float get_caretBlinkRate() const { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() const { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_customCaretColor() const { return m_CustomCaretColor; }
    void set_customCaretColor(bool value);
    Color get_selectionColor() const { return m_SelectionColor; }
    void set_selectionColor(Color value);

    // ---- Operations ----
    void SetText(managed::String* value);
    void RequestActivation();
    void EndEditing();
    void ProcessEvent(const GUIEvent& e) { HandleKeyDown(e); }
    // In slot order.
    virtual void AppendText(managed::String* input);
    virtual void AppendChar(char16_t input);

    void SelectAll();
    void MoveToTextStart(bool shift);
    void MoveToTextEnd(bool shift);
    void ForceLabelUpdate() { UpdateLabel(); }
    // Lays out the whole shown text for the visible range and line moves.
    managed::Ref<TextGenerator> get_cachedInputTextGenerator();

    void OnSelect(UIEvents::BaseEventData* eventData) override;
    void OnDeselect(UIEvents::BaseEventData* eventData) override;
    void OnPointerClick(UIEvents::PointerEventData* eventData) override;
    void OnPointerDown(UIEvents::PointerEventData* eventData) override;
    void OnBeginDrag(UIEvents::PointerEventData* eventData) override;
    void OnDrag(UIEvents::PointerEventData* eventData) override;
    void OnEndDrag(UIEvents::PointerEventData* eventData) override;
    void OnSubmit(UIEvents::BaseEventData* eventData) override;
    void OnUpdateSelected(UIEvents::BaseEventData* eventData) override;
    void DoStateTransition(SelectionState state, bool instant) override;

    // The caret and selection are drawn at the late pre-render stage.
    void Rebuild(CanvasUpdate update) override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    managed::Ref<Transform> get_transform() override;
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }

    // Layout sizes: the text graphic's measure of the real text (never the
    // masked or composed one).
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 1; }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate();

    // ---- Persistent fields ----
    managed::Ref<Text> m_TextComponent;
    managed::Ref<Graphic> m_Placeholder;
    ContentType m_ContentType = ContentType::Standard;
    InputType m_InputType = InputType::Standard;
    char16_t m_AsteriskChar = u'*';
    TouchScreenKeyboardType m_KeyboardType = TouchScreenKeyboardType::Default;
    LineType m_LineType = LineType::SingleLine;
    bool m_HideMobileInput = false;
    CharacterValidation m_CharacterValidation = CharacterValidation::None;
    int32_t m_CharacterLimit = 0;
    managed::Ref<EndEditEvent> m_OnEndEdit;
    managed::Ref<ValueChangedEvent> m_OnValueChanged;
    managed::Ref<ValidateInputCallback> m_OnValidateInput;
    Color m_CaretColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    bool m_CustomCaretColor = false;
    Color m_SelectionColor{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    managed::Ref<managed::String> m_Text;
    float m_CaretBlinkRate = 0.85f;
    int32_t m_CaretWidth = 1;
    bool m_ReadOnly = false;

    // ---- Run-time state ----
    managed::Ref<TouchScreenKeyboard> m_Keyboard;
    int32_t m_CaretPosition = 0;
    int32_t m_CaretSelectPosition = 0;
    int32_t m_DrawStart = 0;
    int32_t m_DrawEnd = 0;
    bool m_AllowInput = false;
    bool m_ShouldActivateNextUpdate = false;
    managed::Ref<managed::String> m_OriginalText;
    bool m_WasCanceled = false;
    bool m_HasDoneFocusTransition = false;
    GUIEvent m_ProcessingEvent;
    bool m_CaretVisible = false;
    float m_BlinkStartTime = 0.0f;
    bool m_PreventFontCallback = false;
    managed::Ref<TextGenerator> m_InputTextCache;
    managed::Ref<Coroutine> m_BlinkCoroutine;
    bool m_UpdateDrag = false;
    bool m_DragPositionOutOfBounds = false;
    managed::Ref<Coroutine> m_DragCoroutine;
    managed::Ref<WaitForRealtimeSeconds> m_WaitForSecondsRealtime;
    managed::Ref<RectTransform> caretRectTrans;
    managed::Ref<CanvasRenderer> m_CachedInputRenderer;
    managed::Ref<Mesh> m_Mesh;
    managed::Ref<managed::Array<UIVertex>> m_CursorVerts;

    // The caret object's name is the field's transform's with this appended.
    static constexpr const char* kCaretSuffix = " Caret";

    // The six characters a word move stops after.
    static constexpr char16_t kSeparators[6] = {u' ', u'\t', u'\n', u'\r', u',', u';'};

protected:
    // The platform code and whether that platform edits through the
    // on-screen keyboard.
    static int32_t Platform();
    static bool HasOnScreenKeyboard();
    bool EditsInPlace() const { return !HasOnScreenKeyboard(); }
    bool get_hasSelection() const { return get_selectionAnchorPosition() != get_selectionFocusPosition(); }
    int32_t CompositionLength() const;
    std::u16string_view TextView() const;
    void StoreText(std::u16string_view text);
    void ClampIndex(int32_t& index) const;

    void ApplyContentType();
    void ApplyTextOverflow();
    void SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed);
    char16_t ValidateChar(std::u16string_view text, int32_t pos, char16_t ch);
    char16_t Validate(managed::String* text, int32_t pos, char16_t ch);
    void InsertChar(char16_t c);
    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    std::u16string GetSelectedText() const;
    bool IsDisplayableChar(char16_t c);
    EditState HandleKeyDown(const GUIEvent& e);
    void SendValueChanged();
    void SendEndEdit();
    void BeginEditing();
    void OnFocus() { SelectAll(); }
    void SyncCaretFromKeyboard();
    void KeyboardExchange();
    void AttachTextCallbacks();
    void DetachTextCallbacks();

    // Caret and display.
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift, bool goToLastChar);
    static int32_t LineOfCharacter(int32_t charPos, TextGenerator* gen);
    static int32_t LineStartIndex(TextGenerator* gen, int32_t line);
    static int32_t LineEndIndex(TextGenerator* gen, int32_t line);
    int32_t CharacterAboveIndex(int32_t position, bool goToFirstChar);
    int32_t CharacterBelowIndex(int32_t position, bool goToLastChar);
    void ScrollVisibleRangeToCaret(int32_t pos);
    // Hit-testing over what the text graphic shows, in its local space;
    // indices count from m_DrawStart.
    int32_t LineAtLocalY(Vector2 localPoint, TextGenerator* gen) const;
    int32_t CharacterIndexAtLocalPoint(Vector2 localPoint);
    bool CanDragSelect(UIEvents::PointerEventData* eventData);
    // Extends the selection a character (single line) or a line at a time
    // while a drag stays outside the text, in real time.
    managed::Ref<managed::IEnumerator> DragScrollRoutine(UIEvents::PointerEventData* eventData);
    int32_t NextWordStart() const;
    int32_t PreviousWordStart() const;
    void UpdateLabel();
    void MarkCaretDirty();
    void UpdateCaretMaterial();
    void UpdateCaretGeometry();
    void SyncCaretRectTransform();
    void FillCaretMesh(Mesh* mesh);
    void CreateCaretVertices();
    void BuildCaretQuad(VertexHelper* vbo, Vector2 roundingOffset);
    void BuildSelectionQuads(VertexHelper* vbo, Vector2 roundingOffset);
    void RestartCaretBlink();
    void StartCaretBlink();
    // Flips the caret's visibility by the blink phase of unscaled time, a
    // frame at a time, while the field is focused and the rate positive.
    managed::Ref<managed::IEnumerator> CaretBlinkRoutine();

private:
    managed::Ref<Graphic::Callback> m_MarkCaretDirtyCallback;
    managed::Ref<Graphic::Callback> m_UpdateLabelCallback;
    managed::Ref<Graphic::Callback> m_UpdateCaretMaterialCallback;
};

// The seam the sources above are installed through (null: the default stated
// there).
struct InputFieldPlatformServices
{
    InputField::PlatformSource platform = nullptr;
    InputField::PlatformSource operatingSystemFamily = nullptr;
};
VELTO_SEAM(InputFieldPlatformServices, GetInputFieldPlatformServices, "(tests)")

template <class R, class... A, class Builder> void delegate_tags::ValidateInputCallbackTag::Describe(Builder& d)
{
    d.Name(kUINamespace, "ValidateInputCallback", kUIAssembly).template NestedIn<InputField>();
}
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::InputField::ContentType)
MANAGED_ENUM(VeltoEngine::UI::InputField::InputType)
MANAGED_ENUM(VeltoEngine::UI::InputField::CharacterValidation)
MANAGED_ENUM(VeltoEngine::UI::InputField::LineType)
MANAGED_ENUM(VeltoEngine::UI::InputField::EditState)
