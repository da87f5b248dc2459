/*
 * Keeps the text field's selection as two character indices, m_CaretPosition for the fixed end and
 * m_CaretSelectPosition for the moving end, and turns them into what is seen on screen. Pointer,
 * drag and keyboard-style moves change the indices; UpdateLabel then lays out the full text, picks
 * the window m_DrawStart to m_DrawEnd that keeps the moving end in view, and gives that slice to
 * the text component. Two layouts are therefore in play: get_cachedInputTextGenerator() describes
 * the full text, while the text component's own generator describes the slice, so indices from the
 * latter are offset by m_DrawStart. Visual changes go through MarkCaretDirty, and the later
 * Rebuild call redraws the caret or selection mesh on a separate child-like object beside the
 * text.
 */
#include <algorithm>
#include <cmath>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/UI/DisplayPointerUtility.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

// The selection positions and their moves, and what the text graphic shows.
namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Asks the engine object's own bool conversion instead of comparing the pointer with null, so
// object references in these methods are tested in one consistent way.
bool CaretIsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

UILineInfo LineAt(TextGenerator* gen, int32_t line)
{
    return gen->get_lines()->GetItem(line);
}
} // namespace

// Created on first use and then kept. UpdateLabel fills it with the full text, and the scrolling
// and up/down moves read it, so their answers are as recent as the last UpdateLabel that had text
// to lay out.
Ref<TextGenerator> InputField::get_cachedInputTextGenerator()
{
    if (!m_InputTextCache)
        m_InputTextCache = TextGenerator::Create();
    return m_InputTextCache;
}

int32_t InputField::LineOfCharacter(int32_t charPos, TextGenerator* gen)
{
    const int32_t count = gen->get_lineCount();
    for (int32_t i = 0; i < count - 1; ++i)
        if (LineAt(gen, i + 1).startCharIdx > charPos)
            return i;
    return std::max(0, count - 1);
}

// The line is clamped into the layout, which needs at least one line for the clamp range to be
// valid. ScrollVisibleRangeToCaret returns early on an empty layout before it gets here.
int32_t InputField::LineStartIndex(TextGenerator* gen, int32_t line)
{
    line = std::clamp(line, 0, gen->get_lineCount() - 1);
    return LineAt(gen, line).startCharIdx;
}

int32_t InputField::LineEndIndex(TextGenerator* gen, int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < gen->get_lineCount())
        return LineAt(gen, line + 1).startCharIdx - 1;
    return gen->get_characterCountVisible();
}

// Moves up by column: takes the x of the character at position and returns the first character of
// the previous line at or right of that x. If that line is shorter, its last index is returned. On
// the first line, goToFirstChar decides between jumping to 0 and staying put.
int32_t InputField::CharacterAboveIndex(int32_t position, bool goToFirstChar)
{
    Ref<TextGenerator> gen = get_cachedInputTextGenerator();
    if (position >= gen->get_characterCount())
        return 0;
    const UICharInfo origin = gen->get_characters()->GetItem(position);
    const int32_t line = LineOfCharacter(position, gen.Get());
    if (line <= 0)
        return goToFirstChar ? 0 : position;
    // One before the current line's start is the last character of the line above. With starts 0
    // and 5, the loop tries 0 to 3 and falls back to 4.
    const int32_t end = LineAt(gen.Get(), line).startCharIdx - 1;
    for (int32_t i = LineAt(gen.Get(), line - 1).startCharIdx; i < end; ++i)
        if (gen->get_characters()->GetItem(i).cursorPos.x >= origin.cursorPos.x)
            return i;
    return end;
}

// Mirrors CharacterAboveIndex for the next line. A position at or past the visible characters goes
// to the end of the text, as does one on the last line when goToLastChar is set.
int32_t InputField::CharacterBelowIndex(int32_t position, bool goToLastChar)
{
    Ref<TextGenerator> gen = get_cachedInputTextGenerator();
    if (position >= gen->get_characterCountVisible())
        return m_Text->GetLength();
    const UICharInfo origin = gen->get_characters()->GetItem(position);
    const int32_t line = LineOfCharacter(position, gen.Get());
    if (line + 1 >= gen->get_lineCount())
        return goToLastChar ? m_Text->GetLength() : position;
    const int32_t end = LineEndIndex(gen.Get(), line + 1);
    for (int32_t i = LineAt(gen.Get(), line + 1).startCharIdx; i < end; ++i)
        if (gen->get_characters()->GetItem(i).cursorPos.x >= origin.cursorPos.x)
            return i;
    return end;
}

// Chooses the slice of the full text to display so that pos stays in view, moving the window no
// further than needed. It reads the full-text layout, so that layout must be populated first.
// Multi-line fields scroll by whole lines and single-line fields by characters.
void InputField::ScrollVisibleRangeToCaret(int32_t pos)
{
    Ref<TextGenerator> gen = get_cachedInputTextGenerator();
    const int32_t lineCount = gen->get_lineCount();
    if (lineCount <= 0)
        return;
    const Vector2 extents = gen->get_rectExtents().get_size();
    // The bottom of a line; the last one also takes its leading.
    auto bottomOf = [&](int32_t line) {
        const UILineInfo info = LineAt(gen.Get(), line);
        // Y grows upward, so a positive leading raises the last line's bottom. A top of -40,
        // height 20 and leading 4 give -56 for the last line but -60 for any other.
        return info.topY - static_cast<float>(info.height) + (line == lineCount - 1 ? info.leading : 0.0f);
    };
    if (get_multiLine())
    {
        const int32_t caretLine = LineOfCharacter(pos, gen.Get());
        if (pos > m_DrawEnd)
        {
            m_DrawEnd = LineEndIndex(gen.Get(), caretLine);
            const float bottom = bottomOf(caretLine);
            int32_t startLine = caretLine;
            while (startLine > 0 && LineAt(gen.Get(), startLine - 1).topY - bottom <= extents.y)
                --startLine;
            m_DrawStart = LineStartIndex(gen.Get(), startLine);
            return;
        }
        // A caret above the window makes its own line the new top; otherwise the current top line
        // is kept and the end is worked out again below, since the text or the box may have
        // changed.
        if (pos < m_DrawStart)
            m_DrawStart = LineStartIndex(gen.Get(), caretLine);
        int32_t startLine = LineOfCharacter(m_DrawStart, gen.Get());
        const float top = LineAt(gen.Get(), startLine).topY;
        int32_t endLine = startLine;
        float bottom = bottomOf(endLine);
        while (endLine < lineCount - 1)
        {
            bottom = bottomOf(endLine + 1);
            if (top - bottom > extents.y)
                break;
            ++endLine;
        }
        m_DrawEnd = LineEndIndex(gen.Get(), endLine);
        // Adds lines above when the walk down reached the last line with room to spare, for
        // instance after text was deleted. If the walk stopped on a line that did not fit, bottom
        // already belongs to that line, and the lines above are further away still, so nothing is
        // added.
        while (startLine > 0 && LineAt(gen.Get(), startLine - 1).topY - bottom <= extents.y)
            --startLine;
        m_DrawStart = LineStartIndex(gen.Get(), startLine);
        return;
    }

    Ref<managed::Collections::Generic::List<UICharInfo>> characters = gen->get_characters();
    const int32_t visible = gen->get_characterCountVisible();
    // The stored end may exceed the current text after a deletion, so it is limited to the visible
    // count before being compared with pos.
    const int32_t e = std::min(m_DrawEnd, visible);
    float width = 0.0f;
    if (pos > e || (pos == e && m_DrawStart > 0))
    {
        // The caret is at or past the right end, so it becomes the end and the start is found by
        // walking left until the box is full. With a box of 100, characters 30 wide and pos 10,
        // characters 9, 8 and 7 fit and 6 would make 120, so the start is 7.
        m_DrawEnd = pos;
        for (m_DrawStart = pos - 1; m_DrawStart >= 0; --m_DrawStart)
        {
            const float w = characters->GetItem(m_DrawStart).charWidth;
            if (width + w > extents.x)
                break;
            width += w;
        }
        // The loop stops one step too far, either on the character that did not fit or at -1, so
        // the start moves back by one.
        ++m_DrawStart;
    }
    else
    {
        if (pos < m_DrawStart)
            m_DrawStart = pos;
        // Here the start is fixed and width is still 0, so the end is collapsed onto the start and
        // the loop below measures the window again from scratch.
        m_DrawEnd = m_DrawStart;
    }
    // Fills what room is left on the right. In the first case width already holds the characters
    // found by walking left, so the window widens just when later characters still fit.
    while (m_DrawEnd < visible)
    {
        width += characters->GetItem(m_DrawEnd).charWidth;
        if (width > extents.x)
            break;
        ++m_DrawEnd;
    }
}

int32_t InputField::LineAtLocalY(Vector2 localPoint, TextGenerator* gen) const
{
    if (!get_multiLine())
        return 0;
    // Line tops and heights are in generator pixels, so the local point is scaled up to match
    // them.
    const float y = localPoint.y * m_TextComponent->get_pixelsPerUnit();
    float lastBottomY = 0.0f;
    const int32_t count = gen->get_lineCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const UILineInfo line = LineAt(gen, i);
        const float topY = line.topY;
        const float bottomY = topY - static_cast<float>(line.height);
        // Above this line: the upper half of the gap belongs to the line
        // before.
        if (y > topY)
            return y > topY - 0.5f * (topY - lastBottomY) ? i - 1 : i;
        if (y > bottomY)
            return i;
        lastBottomY = bottomY;
    }
    return count;
}

// The result counts from the start of the displayed slice, so callers add m_DrawStart to get an
// index into the full text. Points above the text give 0 and points below it give the visible
// character count.
int32_t InputField::CharacterIndexAtLocalPoint(Vector2 localPoint)
{
    Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
    if (!gen || gen->get_lineCount() == 0)
        return 0;
    const int32_t line = LineAtLocalY(localPoint, gen.Get());
    if (line < 0)
        return 0;
    const int32_t visible = gen->get_characterCountVisible();
    if (line >= gen->get_lineCount())
        return visible;
    const float pixelsPerUnit = m_TextComponent->get_pixelsPerUnit();
    const int32_t end = LineEndIndex(gen.Get(), line);
    for (int32_t i = LineAt(gen.Get(), line).startCharIdx; i < end && i < visible; ++i)
    {
        const UICharInfo info = gen->get_characters()->GetItem(i);
        const float x = info.cursorPos.x / pixelsPerUnit;
        // Both the position and the width are divided by pixelsPerUnit to compare with the local
        // point. For a character at x 10 with width 8, a point at 13 is 3 from the left and 5 from
        // the right, so the index before it is returned; at 14 or beyond, the search moves on.
        const float width = info.charWidth / pixelsPerUnit;
        // The nearer boundary: before the character in its left half.
        if (localPoint.x - x < x + width - localPoint.x)
            return i;
    }
    return end;
}

// Shared gate for the pointer handlers. While an on-screen keyboard exists, they act on the text
// just when the mobile input is hidden.
bool InputField::CanDragSelect(UIEvents::PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == UIEvents::PointerEventData::InputButton::Left &&
           CaretIsLive(m_TextComponent.Get()) && (!m_Keyboard || m_HideMobileInput);
}

void InputField::OnPointerDown(UIEvents::PointerEventData* eventData)
{
    if (!CanDragSelect(eventData))
        return;
    if (Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current(); CaretIsLive(system.Get()))
        system->SetSelectedGameObject(get_gameObject().Get(), eventData);
    // Read before the base handler runs, since that handler may itself change the focus state.
    const bool hadFocus = get_isFocused();
    Selectable::OnPointerDown(eventData);
    // With a keyboard that is missing or inactive, the press is passed to OnSelect and ends there:
    // no caret is placed and the event is not marked as used.
    if (HasOnScreenKeyboard() && (!m_Keyboard || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    // A press that gives focus leaves the caret where focusing put it.
    if (hadFocus)
    {
        Vector2 localPoint;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextComponent->get_rectTransform().Get(), eventData->pointerPressRaycast.screenPosition,
                                                                 eventData->get_pressEventCamera().Get(), localPoint);
        // Both ends get the same index, which drops any previous selection. A later drag then
        // moves just the focus end.
        m_CaretPosition = m_CaretSelectPosition = CharacterIndexAtLocalPoint(localPoint) + m_DrawStart;
        ClampIndex(m_CaretPosition);
        ClampIndex(m_CaretSelectPosition);
    }
    UpdateLabel();
    eventData->Use();
}

void InputField::OnBeginDrag(UIEvents::PointerEventData* eventData)
{
    if (CanDragSelect(eventData))
        m_UpdateDrag = true;
}

void InputField::OnEndDrag(UIEvents::PointerEventData* eventData)
{
    if (CanDragSelect(eventData))
        m_UpdateDrag = false;
}

// Moves the focus end and leaves the anchor where the press put it, so the selection grows from
// there. Leaving the text rectangle starts one scroll routine; m_DragCoroutine prevents a second
// one while the first still runs.
void InputField::OnDrag(UIEvents::PointerEventData* eventData)
{
    if (!CanDragSelect(eventData))
        return;
    Vector2 position;
    if (!DisplayPointerUtility::GetRelativePointerPositionForDrag(eventData, position))
        return;
    Ref<RectTransform> textRect = m_TextComponent->get_rectTransform();
    Ref<Camera> camera = eventData->get_pressEventCamera();
    Vector2 localPoint;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect.Get(), position, camera.Get(), localPoint);
    m_CaretSelectPosition = CharacterIndexAtLocalPoint(localPoint) + m_DrawStart;
    ClampIndex(m_CaretSelectPosition);
    MarkCaretDirty();
    m_DragPositionOutOfBounds = !RectTransformUtility::RectangleContainsScreenPoint(textRect.Get(), eventData->position, camera.Get());
    if (m_DragPositionOutOfBounds && !m_DragCoroutine)
        m_DragCoroutine = StartCoroutine(DragScrollRoutine(eventData).Get());
    eventData->Use();
}

// Keeps extending the selection while the pointer is held outside the text, even when no new drag
// events arrive. It ends when OnEndDrag clears m_UpdateDrag or OnDrag finds the pointer back
// inside.
Ref<managed::IEnumerator> InputField::DragScrollRoutine(UIEvents::PointerEventData* eventData)
{
    // The routine outlives the call that started it, so it holds its own reference to the event
    // across the yields.
    const Ref<UIEvents::PointerEventData> pointer(eventData);
    while (m_UpdateDrag && m_DragPositionOutOfBounds)
    {
        Vector2 position;
        if (!DisplayPointerUtility::GetRelativePointerPositionForDrag(pointer.Get(), position))
            break;
        Ref<RectTransform> textRect = m_TextComponent->get_rectTransform();
        Vector2 localPoint;
        RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect.Get(), position, pointer->get_pressEventCamera().Get(), localPoint);
        const Rect rect = textRect->get_rect();
        if (get_multiLine())
        {
            if (localPoint.y > rect.get_yMax())
                MoveUp(true, true);
            else if (localPoint.y < rect.get_yMin())
                MoveDown(true, true);
        }
        else
        {
            if (localPoint.x < rect.get_xMin())
                MoveLeft(true, false);
            else if (localPoint.x > rect.get_xMax())
                MoveRight(true, false);
        }
        // The Move methods change the indices without refreshing the display, so this call is what
        // scrolls the text to the new focus position.
        UpdateLabel();
        // One step per wait: at most about ten lines a second, or twenty characters in a
        // single-line field. The wait object is created once and reused with the current delay.
        const float delay = get_multiLine() ? 0.1f : 0.05f;
        if (!m_WaitForSecondsRealtime)
            m_WaitForSecondsRealtime = managed::New<WaitForRealtimeSeconds>(delay);
        else
            m_WaitForSecondsRealtime->set_waitTime(delay);
        co_yield m_WaitForSecondsRealtime;
    }
    m_DragCoroutine = Ref<Coroutine>();
}

void InputField::set_caretPosition(int32_t value)
{
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

// Ignored while an input composition is in progress, as is the focus setter, so the composed text
// keeps its place in the string.
void InputField::set_selectionAnchorPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretPosition = value;
    ClampIndex(m_CaretPosition);
}

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_CaretSelectPosition = value;
    ClampIndex(m_CaretSelectPosition);
}

// The anchor goes to the end and the focus to 0, so a later UpdateLabel scrolls to the start of
// the text. The display is not refreshed here.
void InputField::SelectAll()
{
    m_CaretPosition = m_Text->GetLength();
    m_CaretSelectPosition = 0;
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
}

// With shift, the anchor stays and the text from it to the end is selected; without shift, both
// ends move and the selection collapses.
void InputField::MoveToTextEnd(bool shift)
{
    const int32_t position = m_Text->GetLength();
    if (shift)
        m_CaretSelectPosition = position;
    else
    {
        m_CaretPosition = position;
        m_CaretSelectPosition = get_selectionAnchorPosition();
    }
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
    UpdateLabel();
}

void InputField::MoveToTextStart(bool shift)
{
    if (shift)
        m_CaretSelectPosition = 0;
    else
    {
        m_CaretPosition = 0;
        m_CaretSelectPosition = get_selectionAnchorPosition();
    }
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
    UpdateLabel();
}

// Returns the index just after the next separator, or the text length if there is none. If a space
// is a separator, "ab cd" with the focus at 0 finds the one at 2 and returns 3.
int32_t InputField::NextWordStart() const
{
    const std::u16string_view text = TextView();
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t from = get_selectionFocusPosition() + 1;
    if (from >= length)
        return length;
    const size_t found = text.find_first_of(std::u16string_view(kSeparators, std::size(kSeparators)), static_cast<size_t>(from));
    return found == std::u16string_view::npos ? length : static_cast<int32_t>(found) + 1;
}

// Starts two characters back so that a separator directly before the focus is skipped. In "ab cd",
// with a space as separator, focus 5 returns 3, and focus 3 then searches from 1 and returns 0.
int32_t InputField::PreviousWordStart() const
{
    const int32_t from = get_selectionFocusPosition() - 2;
    // Must come before the cast below: a negative start would become a huge unsigned one and the
    // search would begin at the end of the text.
    if (from < 0)
        return 0;
    const std::u16string_view text = TextView();
    const size_t found = text.find_last_of(std::u16string_view(kSeparators, std::size(kSeparators)), static_cast<size_t>(from));
    return found == std::u16string_view::npos ? 0 : static_cast<int32_t>(found) + 1;
}

// Without shift, an existing selection collapses to its lower end and the move stops there,
// whichever end is the anchor. Otherwise the focus moves by one character or one word, and the
// anchor follows unless shift is held. Callers refresh the display.
void InputField::MoveLeft(bool shift, bool ctrl)
{
    if (get_hasSelection() && !shift)
    {
        m_CaretPosition = m_CaretSelectPosition = std::min(get_selectionAnchorPosition(), get_selectionFocusPosition());
        ClampIndex(m_CaretPosition);
        ClampIndex(m_CaretSelectPosition);
        return;
    }
    // The target can be out of range, as focus 0 gives -1, so both indices go through ClampIndex
    // after being stored.
    const int32_t target = ctrl ? PreviousWordStart() : get_selectionFocusPosition() - 1;
    m_CaretSelectPosition = target;
    if (!shift)
        m_CaretPosition = target;
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    if (get_hasSelection() && !shift)
    {
        m_CaretPosition = m_CaretSelectPosition = std::max(get_selectionAnchorPosition(), get_selectionFocusPosition());
        ClampIndex(m_CaretPosition);
        ClampIndex(m_CaretSelectPosition);
        return;
    }
    const int32_t target = ctrl ? NextWordStart() : get_selectionFocusPosition() + 1;
    m_CaretSelectPosition = target;
    if (!shift)
        m_CaretPosition = target;
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
}

// Unlike MoveLeft, collapsing a selection does not end the move: the ends first meet at the lower
// index, and the line step then starts from there.
void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    if (get_hasSelection() && !shift)
        m_CaretPosition = m_CaretSelectPosition = std::min(get_selectionAnchorPosition(), get_selectionFocusPosition());
    // Lines of a multi-line text are walked over the laid-out text, which
    // the display side provides; a single line goes to its start.
    const int32_t target = get_multiLine() ? CharacterAboveIndex(get_selectionFocusPosition(), goToFirstChar) : 0;
    m_CaretSelectPosition = target;
    if (!shift)
        m_CaretPosition = target;
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
}

// Collapses to the higher index first and steps down from there; a single-line field goes to the
// end of its text.
void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (get_hasSelection() && !shift)
        m_CaretPosition = m_CaretSelectPosition = std::max(get_selectionAnchorPosition(), get_selectionFocusPosition());
    const int32_t target = get_multiLine() ? CharacterBelowIndex(get_selectionFocusPosition(), goToLastChar) : m_Text->GetLength();
    m_CaretSelectPosition = target;
    if (!shift)
        m_CaretPosition = target;
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
}

// Measures all of m_Text, not the displayed slice, so scrolling does not change the result. The
// layout generator is used, and the pixel result is divided back into local units.
float InputField::get_preferredWidth()
{
    if (!CaretIsLive(m_TextComponent.Get()))
        return 0.0f;
    const TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(0.0f, 0.0f));
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text.Get(), settings) / m_TextComponent->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!CaretIsLive(m_TextComponent.Get()))
        return 0.0f;
    // Height depends on wrapping, so the current width of the text rectangle is given as the limit
    // while the height is left at 0.
    const float width = m_TextComponent->get_rectTransform()->get_rect().get_width();
    const TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(width, 0.0f));
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text.Get(), settings) / m_TextComponent->get_pixelsPerUnit();
}

// MarkCaretDirty requests this pass. Acting on one stage means the caret mesh is built once per
// rebuild rather than at each stage.
void InputField::Rebuild(CanvasUpdate update)
{
    if (update == CanvasUpdate::LatePreRender)
        UpdateCaretGeometry();
}

// Creates the caret object when none is alive, then refills and resubmits its mesh. The object is
// built again if its renderer has been destroyed, as long as the text component is alive.
void InputField::UpdateCaretGeometry()
{
    const int32_t platform = Platform();
    if ((platform == 8 || platform == 11 || platform == 31) && !m_HideMobileInput)
        return;
    if (!CaretIsLive(m_CachedInputRenderer.Get()) && CaretIsLive(m_TextComponent.Get()))
    {
        Ref<managed::String> name =
            managed::Strings::Concat(get_transform()->get_name().Get(), managed::String::Create(kCaretSuffix).Get());
        Ref<GameObject> caret = GameObject::Create(name.Get());
        caret->set_hideFlags(HideFlags::DontSave);
        Ref<Transform> caretTransform = managed::As<Transform>(caret->get_transform().Get());
        Ref<Transform> textTransform = managed::As<Transform>(m_TextComponent->get_transform().Get());
        // The caret object shares the text's parent and is placed first among the siblings, so
        // that it can copy the text's local transform values directly.
        caretTransform->SetParent(textTransform->get_parent().Get(), true);
        caretTransform->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRectTrans = caret->AddComponent<RectTransform>();
        m_CachedInputRenderer = caret->AddComponent<CanvasRenderer>();
        // Runs after the renderer is stored, because UpdateCaretMaterial returns early without
        // one.
        UpdateCaretMaterial();
        // Keeps a layout group on the parent from giving the caret object a slot of its own.
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        SyncCaretRectTransform();
    }
    if (!CaretIsLive(m_CachedInputRenderer.Get()))
        return;
    if (!m_Mesh)
        m_Mesh = Mesh::Create();
    FillCaretMesh(m_Mesh.Get());
    m_CachedInputRenderer->SetMesh(m_Mesh.Get());
}

// Copies the text's placement so that vertices computed in the text's local space land in the same
// spot on the caret object. If all eight values already match, nothing is written, which avoids
// needless transform changes.
void InputField::SyncCaretRectTransform()
{
    if (!CaretIsLive(m_TextComponent.Get()) || !CaretIsLive(caretRectTrans.Get()))
        return;
    Ref<RectTransform> text = m_TextComponent->get_rectTransform();
    RectTransform* caret = caretRectTrans.Get();
    if (Vector3::op_Equality(caret->get_localPosition(), text->get_localPosition()) &&
        Quaternion::op_Equality(caret->get_localRotation(), text->get_localRotation()) &&
        Vector3::op_Equality(caret->get_localScale(), text->get_localScale()) && Vector2::op_Equality(caret->get_anchorMin(), text->get_anchorMin()) &&
        Vector2::op_Equality(caret->get_anchorMax(), text->get_anchorMax()) &&
        Vector2::op_Equality(caret->get_anchoredPosition(), text->get_anchoredPosition()) &&
        Vector2::op_Equality(caret->get_sizeDelta(), text->get_sizeDelta()) && Vector2::op_Equality(caret->get_pivot(), text->get_pivot()))
        return;
    caret->set_localPosition(text->get_localPosition());
    caret->set_localRotation(text->get_localRotation());
    caret->set_localScale(text->get_localScale());
    caret->set_anchorMin(text->get_anchorMin());
    caret->set_anchorMax(text->get_anchorMax());
    caret->set_anchoredPosition(text->get_anchoredPosition());
    caret->set_sizeDelta(text->get_sizeDelta());
    caret->set_pivot(text->get_pivot());
}

void InputField::UpdateCaretMaterial()
{
    if (!CaretIsLive(m_TextComponent.Get()) || !CaretIsLive(m_CachedInputRenderer.Get()))
        return;
    Ref<Material> material = m_TextComponent->GetModifiedMaterial(Graphic::get_defaultGraphicMaterial().Get());
    m_CachedInputRenderer->SetMaterial(material.Get(), Texture2D::get_whiteTexture().Get());
}

// Unfocused fields add no quads, yet FillMesh still runs, so the mesh is refilled with nothing in
// it. The helper is disposed on both the normal and the exception path.
void InputField::FillCaretMesh(Mesh* mesh)
{
    Ref<VertexHelper> helper = managed::New<VertexHelper>();
    try
    {
        if (get_isFocused())
        {
            const Vector2 roundingOffset = m_TextComponent->PixelAdjustPoint(Vector2(0.0f, 0.0f));
            if (!get_hasSelection())
                BuildCaretQuad(helper.Get(), roundingOffset);
            else
                BuildSelectionQuads(helper.Get(), roundingOffset);
        }
        helper->FillMesh(mesh);
    }
    catch (...)
    {
        helper->Dispose();
        throw;
    }
    helper->Dispose();
}

// These four vertices are allocated once and reused. BuildCaretQuad overwrites their colour and
// position each time, while the texture coordinate set here stays.
void InputField::CreateCaretVertices()
{
    m_CursorVerts = managed::NewArray<UIVertex>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex vertex = UIVertex::DefaultVertex();
        vertex.uv0 = Vector2(0.0f, 0.0f);
        m_CursorVerts->Data()[i] = vertex;
    }
}

void InputField::BuildCaretQuad(VertexHelper* vbo, Vector2 roundingOffset)
{
    if (!m_CaretVisible)
        return;
    if (!m_CursorVerts)
        CreateCaretVertices();
    // The component's layout starts at m_DrawStart, so the index is shifted: position 12 in a
    // slice starting at 8 is character 4. A position before the slice is held at 0.
    const int32_t i = std::max(0, get_selectionAnchorPosition() - m_DrawStart);
    Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
    if (!gen || gen->get_lineCount() == 0)
        return;
    const float pixelsPerUnit = m_TextComponent->get_pixelsPerUnit();
    float x = i < gen->get_characterCount() ? gen->get_characters()->GetItem(i).cursorPos.x : 0.0f;
    x /= pixelsPerUnit;
    const float xMax = m_TextComponent->get_rectTransform()->get_rect().get_xMax();
    // Holds the left edge of the caret at the right side of the text rectangle when the character
    // lies beyond it.
    if (x > xMax)
        x = xMax;
    const UILineInfo line = LineAt(gen.Get(), LineOfCharacter(i, gen.Get()));
    const float top = line.topY / pixelsPerUnit;
    const float height = static_cast<float>(line.height) / pixelsPerUnit;
    const Color32 color = Color32::op_ImplicitFromColor(get_caretColor());
    const float width = static_cast<float>(m_CaretWidth);
    const Vector2 corners[4] = {{x, top - height}, {x + width, top - height}, {x + width, top}, {x, top}};
    const bool offset = roundingOffset.x != 0.0f || roundingOffset.y != 0.0f;
    for (int32_t v = 0; v < 4; ++v)
    {
        UIVertex& vertex = m_CursorVerts->Data()[v];
        vertex.color = color;
        vertex.position = Vector3(corners[v].x + (offset ? roundingOffset.x : 0.0f), corners[v].y + (offset ? roundingOffset.y : 0.0f), 0.0f);
    }
    vbo->AddQuad(m_CursorVerts.Get());
    if (Ref<UIEvents::BaseInput> source = get_inputSource())
    {
        ScreenQueries& screen = GetScreenQueries();
        int32_t screenHeight = screen.ScreenHeight();
        Ref<Canvas> canvas = m_TextComponent->get_canvas();
        // Display 0, a dead canvas or an index outside the display count keeps the main screen
        // height. Another valid display supplies its own rendering height for the composition
        // position.
        const int32_t display = CaretIsLive(canvas.Get()) ? canvas->get_targetDisplay() : 0;
        if (display > 0 && display < screen.DisplayCount())
        {
            int32_t width = 0;
            screen.DisplayRenderingSize(display, width, screenHeight);
        }
        source->set_compositionCursorPos(Vector2(x, static_cast<float>(screenHeight) - top));
    }
}

// Draws one rectangle per line touched by the selection. The ends are first made relative to the
// slice and put in order, so selecting backwards gives the same result.
void InputField::BuildSelectionQuads(VertexHelper* vbo, Vector2 roundingOffset)
{
    int32_t start = std::max(0, get_selectionAnchorPosition() - m_DrawStart);
    int32_t end = std::max(0, get_selectionFocusPosition() - m_DrawStart);
    if (start > end)
        std::swap(start, end);
    // Makes the end inclusive. Positions 2 and 9 cover characters 2 to 8; if the second line
    // starts at 6, the loop emits one quad for 2 to 5 and one for 6 to 8.
    --end;
    Ref<TextGenerator> gen = m_TextComponent->get_cachedTextGenerator();
    if (gen->get_lineCount() <= 0)
        return;
    const float pixelsPerUnit = m_TextComponent->get_pixelsPerUnit();
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    int32_t line = LineOfCharacter(start, gen.Get());
    int32_t lineEnd = LineEndIndex(gen.Get(), line);
    UIVertex vertex = UIVertex::DefaultVertex();
    vertex.uv0 = Vector2(0.0f, 0.0f);
    vertex.color = Color32::op_ImplicitFromColor(m_SelectionColor);
    const int32_t characterCount = gen->get_characterCount();
    for (int32_t c = start; c <= end && c < characterCount; ++c)
    {
        if (c != lineEnd && c != end)
            continue;
        const UICharInfo startChar = gen->get_characters()->GetItem(start);
        const UICharInfo endChar = gen->get_characters()->GetItem(c);
        const UILineInfo info = LineAt(gen.Get(), line);
        const float left = startChar.cursorPos.x / pixelsPerUnit;
        const float top = info.topY / pixelsPerUnit;
        float right = (endChar.cursorPos.x + endChar.charWidth) / pixelsPerUnit;
        const float bottom = top - static_cast<float>(info.height) / pixelsPerUnit;
        // A right edge outside the rectangle on either side is moved to its right border, so that
        // line's highlight runs to the edge.
        if (right > rect.get_xMax() || right < rect.get_xMin())
            right = rect.get_xMax();
        const int32_t first = vbo->get_vertexCount();
        const Vector2 corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const Vector2& corner : corners)
        {
            vertex.position = Vector3(corner.x + roundingOffset.x, corner.y + roundingOffset.y, 0.0f);
            vbo->AddVertex(vertex);
        }
        vbo->AddTriangle(first, first + 1, first + 2);
        vbo->AddTriangle(first + 2, first + 3, first);
        // The next quad begins after the character just covered, and the line and its end advance
        // together with it.
        start = c + 1;
        ++line;
        lineEnd = LineEndIndex(gen.Get(), line);
    }
}

// Queues a canvas rebuild instead of building geometry at once, so several changes in a row can
// share one pass.
void InputField::MarkCaretDirty()
{
    if (!IsActive())
        return;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
}

// A running blink routine reads the rate on each step, so it picks up a new one by itself.
// StartCaretBlink covers a routine that has ended, and a rate of 0 makes the caret steadily
// visible.
void InputField::set_caretBlinkRate(float value)
{
    if (SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && get_isFocused())
        StartCaretBlink();
}

void InputField::set_caretWidth(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_CaretWidth, value))
        MarkCaretDirty();
}

// Follows the text colour unless a custom colour is set; without a live text component, the stored
// colour is used.
Color InputField::get_caretColor()
{
    if (m_CustomCaretColor || !CaretIsLive(m_TextComponent.Get()))
        return m_CaretColor;
    return m_TextComponent->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_CaretColor, value))
        MarkCaretDirty();
}

void InputField::set_customCaretColor(bool value)
{
    if (m_CustomCaretColor == value)
        return;
    m_CustomCaretColor = value;
    MarkCaretDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_SelectionColor, value))
        MarkCaretDirty();
}

// Moves the start of the blink cycle to now, so the caret shows for the first half period after an
// update instead of possibly being hidden.
void InputField::RestartCaretBlink()
{
    if (!get_isFocused())
        return;
    m_CaretVisible = true;
    m_BlinkStartTime = Time::get_unscaledTime();
    StartCaretBlink();
}

void InputField::StartCaretBlink()
{
    if (!get_isFocused())
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        if (!m_BlinkCoroutine)
            m_BlinkCoroutine = StartCoroutine(CaretBlinkRoutine().Get());
    }
    else
        m_CaretVisible = true;
}

// Derives visibility from elapsed time, not from a counter, so uneven frames cause no drift. At a
// rate of 2 the period is 0.5 s: 0.6 s leaves 0.1 and shows the caret, 0.8 s leaves 0.3 and hides
// it. Unscaled time keeps it blinking while game time is paused.
Ref<managed::IEnumerator> InputField::CaretBlinkRoutine()
{
    m_CaretVisible = true;
    co_yield Ref<managed::Object>();
    while (get_isFocused() && m_CaretBlinkRate > 0.0f)
    {
        const float period = 1.0f / m_CaretBlinkRate;
        const bool visible = std::fmod(Time::get_unscaledTime() - m_BlinkStartTime, period) < period * 0.5f;
        if (m_CaretVisible != visible)
        {
            m_CaretVisible = visible;
            // Selection quads do not depend on m_CaretVisible, so no redraw is needed while a
            // selection is shown.
            if (!get_hasSelection())
                MarkCaretDirty();
        }
        co_yield Ref<managed::Object>();
    }
    // StartCaretBlink starts a routine only when this handle is empty, so without the reset the
    // caret could not blink again after the routine ends.
    m_BlinkCoroutine = Ref<Coroutine>();
}

// Brings the displayed text in line with the string, the composition and the selection. The order
// matters: the full text is laid out first, the window is chosen from that layout, and the slice
// is cut last.
void InputField::UpdateLabel()
{
    if (!CaretIsLive(m_TextComponent.Get()) || !CaretIsLive(m_TextComponent->get_font().Get()) || m_PreventFontCallback)
        return;
    // Turns away nested calls that arrive while the text component is being updated below; it is
    // cleared on the last line.
    m_PreventFontCallback = true;

    std::u16string fullText(TextView());
    if (Ref<managed::String> composition = get_compositionString(); composition && composition->GetLength() > 0)
    {
        const size_t at = static_cast<size_t>(std::clamp(m_CaretPosition, 0, static_cast<int32_t>(fullText.size())));
        // The unfinished composition is shown at the anchor without being stored in m_Text: "abc"
        // with the anchor at 1 and "xy" being composed displays "axybc".
        fullText.insert(at, composition->GetChars(), static_cast<size_t>(composition->GetLength()));
    }
    // The mask has one character for each original one, so selection and window indices mean the
    // same in both strings.
    std::u16string processed = m_InputType == InputType::Password ? std::u16string(fullText.size(), m_AsteriskChar) : fullText;

    if (CaretIsLive(m_Placeholder.Get()))
        m_Placeholder->set_enabled(fullText.empty());
    // Without focus the window is first reset to the whole text, so an earlier scroll position is
    // not carried over.
    if (!get_isFocused())
    {
        m_DrawStart = 0;
        m_DrawEnd = m_Text->GetLength();
    }
    if (!fullText.empty())
    {
        const Vector2 extents = m_TextComponent->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(extents);
        // Characters beyond the rectangle must be laid out too, because scrolling needs the
        // position and width of text that is not yet on display.
        settings.generateOutOfBounds = true;
        get_cachedInputTextGenerator()->PopulateWithErrors(
            managed::String::CreateFromUTF16(processed.data(), static_cast<int32_t>(processed.size())).Get(), settings, get_gameObject().Get());
        ScrollVisibleRangeToCaret(get_selectionFocusPosition());
        const int32_t length = static_cast<int32_t>(processed.size());
        const int32_t start = std::clamp(m_DrawStart, 0, length);
        // The end is limited to the text length and never falls below the start, so the slice
        // length cannot be negative. A window of 4 to 9 over 7 characters yields 4 to 7.
        const int32_t end = std::clamp(std::min(m_DrawEnd, length), start, length);
        processed = processed.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        RestartCaretBlink();
    }
    m_TextComponent->set_text(managed::String::CreateFromUTF16(processed.data(), static_cast<int32_t>(processed.size())).Get());
    MarkCaretDirty();
    m_PreventFontCallback = false;
}
} // namespace VeltoEngine::UI
