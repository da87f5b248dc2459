/*
 * Gives the managed GUI classes their native entry points for style states, styles and the cursor
 * blink. A call resolves the managed self to its native record; drawing and measuring calls also
 * fetch the current display's GUIState and turn the managed content into a native GUIContent
 * before handing over to GUIStyle. Records travel to managed code as integers holding their
 * addresses, and they stay alive until the matching clean-up or destroy call. Vectors, rects and
 * colours pass through pointers, with results written to the ret argument.
 */
#include "Modules/IMGUI/GUIStyle.bindings.h"

#include <atomic>
#include <new>

#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// Only a tally that orders no other memory access, so relaxed atomic operations are enough.
std::atomic<uint64_t> s_GUIStyleStateFrees{0};

GUIStyle& SelfStyle(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<GUIStyle>(self);
}

GUIStyleState& SelfState(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<GUIStyleState>(self);
}

// Without the GUI's states (the module not started) the call raises
// System.NullReferenceException.
GUIState& StyleCallState()
{
    // Looked up anew on each call, because the current display follows the display stack. The
    // dereference below relies on the raise not returning.
    GUIState* state = GetCurrentGUIState();
    if (state == nullptr)
        RaiseEmptyNullReferenceException();
    return *state;
}

// The managed content's three fields, where the class proxy found them, else
// where the managed class lays them out (right after the header, in order).
template <class T> T ReadGUIContentField(ScriptingObjectPtr content, const ScriptingFieldAccessor& accessor, int32_t fallbackOffset)
{
    // A negative accessor offset means that the proxy did not find the field. The fallbacks 16, 24
    // and 32 fit three 8-byte references after a 16-byte header, so they depend on the order of
    // the managed fields.
    const int32_t offset = accessor.offset >= 0 ? accessor.offset : fallbackOffset;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(content) + offset);
}

void AssignScriptingText(UTF16String& target, ScriptingStringPtr text)
{
    // A null managed string has to clear the target, since the target may be a temporary that
    // still holds the text of an earlier conversion.
    if (text == nullptr)
    {
        target.Clear();
        return;
    }
    target.Assign(reinterpret_cast<const uint16_t*>(GetScriptingStringChars(text)), GetScriptingStringLength(text));
}

ScriptingStringRef NewStyleNameString(const core::string& text)
{
    return NewScriptingStringFromUTF8(text.c_str());
}
} // namespace

// Text, image and tooltip are all overwritten, so nothing from an earlier use of the temporary
// shows through in them. The image is kept as an instance id and not as a pointer. The caller gets
// a reference it does not own and must not free.
GUIContent& ConvertGUIContentArgument(ScriptingObjectPtr content)
{
    if (content == nullptr)
        return GUIContentFromNull();
    const GUIContentFieldAccessors& fields = GetGUIContentFieldAccessors();
    GUIContent& converted = NextGUIContentTemporary();
    AssignScriptingText(converted.m_Text, ReadGUIContentField<ScriptingStringPtr>(content, fields.text, 16));
    converted.m_Image = GetInstanceIDFromScriptingObject(ReadGUIContentField<ScriptingObjectPtr>(content, fields.image, 24));
    AssignScriptingText(converted.m_Tooltip, ReadGUIContentField<ScriptingStringPtr>(content, fields.tooltip, 32));
    return converted;
}

// ---- States ----

intptr_t GUIStyleState_Init()
{
    return reinterpret_cast<intptr_t>(new GUIStyleState());
}

// Meant for states allocated by GUIStyleState_Init. An address from GUIStyle_GetStyleStatePtr lies
// inside a style and must not be deleted on its own.
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    delete &SelfState(self);
    s_GUIStyleStateFrees.fetch_add(1, std::memory_order_relaxed);
}

void GUIStyleState_set_background(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Stores the texture's instance id, so the state holds a reference by id and not the address
    // of the texture.
    SelfState(self).m_Background = PPtr<Texture2D>::FromInstanceID(GetInstanceIDFromScriptingObject(texture));
}

void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    SelfState(self).m_TextColor = *value;
}

uint64_t GetGUIStyleStateFreeCount()
{
    return s_GUIStyleStateFrees.load(std::memory_order_relaxed);
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 2.0f;
}

// ---- Styles ----

intptr_t GUIStyle_Internal_Create(ScriptingObjectPtr)
{
    // The managed object is not touched here; the caller has to keep the returned address and give
    // it to GUIStyle_Internal_Destroy in the end.
    return reinterpret_cast<intptr_t>(new GUIStyle());
}

intptr_t GUIStyle_Internal_Copy(ScriptingObjectPtr, ScriptingObjectPtr other)
{
    // Makes a separate record through the copy constructor, so the copy needs its own destroy
    // call.
    return reinterpret_cast<intptr_t>(new GUIStyle(SelfStyle(other)));
}

void GUIStyle_Internal_Destroy(intptr_t record)
{
    // Takes the address itself and not the managed object, so no self has to be resolved. Zero
    // does nothing, as delete accepts null.
    delete reinterpret_cast<GUIStyle*>(record);
}

// Treats m_Normal as the start of a run of states: index 0 is m_Normal, index 1 the state stored
// right after it. The managed indices therefore depend on the order in which GUIStyle declares its
// states, and nothing else may be placed between them. The address points into the style and
// becomes invalid when the style is destroyed.
intptr_t GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    return reinterpret_cast<intptr_t>(&(&SelfStyle(self).m_Normal)[index]);
}

// The same scheme for the rect offsets, counted from m_Border, so their declaration order matters
// in the same way.
intptr_t GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    return reinterpret_cast<intptr_t>(&(&SelfStyle(self).m_Border)[index]);
}

ScriptingStringRef GUIStyle_get_name(ScriptingObjectPtr self)
{
    return NewStyleNameString(SelfStyle(self).m_Name);
}

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GUIStyle& style = SelfStyle(self);
    style.m_Name = ScriptingStringToString(value);
}

ScriptingObjectRef GUIStyle_get_font(ScriptingObjectPtr self)
{
    // The reference is resolved on each call; a style without a font, or one whose font cannot be
    // resolved, gives managed code null.
    TextRendering::Font* font = SelfStyle(self).m_Font.Get();
    return font != nullptr ? GetOrCreateScriptingWrapper(font) : nullptr;
}

int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_ImagePosition;
}

void GUIStyle_set_alignment(ScriptingObjectPtr self, int32_t value)
{
    SelfStyle(self).m_Alignment = value;
}

// The flag is stored as a number, so it is compared with 0 and any non-zero value reads as true.
bool GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_WordWrap != 0;
}

void GUIStyle_get_contentOffset_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    *ret = SelfStyle(self).m_ContentOffset;
}

void GUIStyle_set_contentOffset_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    SelfStyle(self).m_ContentOffset = *value;
}

float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_FixedWidth;
}

void GUIStyle_set_fixedWidth(ScriptingObjectPtr self, float value)
{
    SelfStyle(self).m_FixedWidth = value;
}

float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_FixedHeight;
}

bool GUIStyle_get_stretchWidth(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_StretchWidth != 0;
}

void GUIStyle_set_stretchWidth(ScriptingObjectPtr self, bool value)
{
    // Normalised to exactly 1 or 0, the form in which the stretch flags are stored.
    SelfStyle(self).m_StretchWidth = value ? 1 : 0;
}

bool GUIStyle_get_stretchHeight(ScriptingObjectPtr self)
{
    return SelfStyle(self).m_StretchHeight != 0;
}

void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, bool value)
{
    SelfStyle(self).m_StretchHeight = value ? 1 : 0;
}

void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t value)
{
    SelfStyle(self).m_FontSize = value;
}

void GUIStyle_set_Internal_clipOffset_Injected(ScriptingObjectPtr self, const Vector2f* value)
{
    SelfStyle(self).m_ClipOffset = *value;
}

// Works from the record address alone, and needs neither the managed object nor a current GUI
// state.
float GUIStyle_Internal_GetLineHeight(intptr_t record)
{
    return reinterpret_cast<const GUIStyle*>(record)->GetLineHeight();
}

void GUIStyle_Internal_Draw_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus)
{
    // Resolving the style in a statement of its own makes it happen before the state lookup and
    // the content conversion. Those two are arguments of one call, and C++ does not fix the order
    // between them. The other drawing and measuring calls follow the same pattern.
    const GUIStyle& style = SelfStyle(self);
    style.Draw(StyleCallState(), *position, ConvertGUIContentArgument(content), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle_Internal_Draw2_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content, int32_t controlID,
                                      bool on)
{
    const GUIStyle& style = SelfStyle(self);
    style.DrawWithControlID(StyleCallState(), *position, ConvertGUIContentArgument(content), controlID, on);
}

void GUIStyle_Internal_DrawCursor_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content, int32_t pos,
                                           const ColorRGBAf* cursorColor)
{
    const GUIStyle& style = SelfStyle(self);
    style.DrawCursor(StyleCallState(), *position, ConvertGUIContentArgument(content), pos, *cursorColor);
}

void GUIStyle_Internal_DrawWithTextSelection_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content,
                                                      bool isHover, bool isActive, bool on, bool hasKeyboardFocus,
                                                      bool drawSelectionAsComposition, int32_t first, int32_t last,
                                                      const ColorRGBAf* cursorColor, const ColorRGBAf* selectionColor)
{
    const GUIStyle& style = SelfStyle(self);
    style.DrawWithTextSelection(StyleCallState(), *position, ConvertGUIContentArgument(content), isHover, isActive, on, hasKeyboardFocus,
                                drawSelectionAsComposition, first, last, *cursorColor, *selectionColor);
}

void GUIStyle_Internal_GetCursorPixelPosition_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content,
                                                       int32_t cursorStringIndex, Vector2f* ret)
{
    const GUIStyle& style = SelfStyle(self);
    *ret = style.GetCursorPixelPosition(StyleCallState(), *position, ConvertGUIContentArgument(content), cursorStringIndex);
}

int32_t GUIStyle_Internal_GetCursorStringIndex_Injected(ScriptingObjectPtr self, const Rectf* position, ScriptingObjectPtr content,
                                                        const Vector2f* cursorPixelPosition)
{
    const GUIStyle& style = SelfStyle(self);
    // The inverse direction of the call above: a pixel position goes in and a string index comes
    // out.
    return style.GetCursorStringIndex(StyleCallState(), *position, ConvertGUIContentArgument(content), *cursorPixelPosition);
}

void GUIStyle_Internal_CalcSize_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* ret)
{
    const GUIStyle& style = SelfStyle(self);
    *ret = style.CalcSize(StyleCallState(), ConvertGUIContentArgument(content));
}

void GUIStyle_Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, const Vector2f* maxSize,
                                                        Vector2f* ret)
{
    // The limit is passed by value from the caller's vector, and the result goes to a separate
    // one.
    const GUIStyle& style = SelfStyle(self);
    *ret = style.CalcSizeWithConstraints(StyleCallState(), ConvertGUIContentArgument(content), *maxSize);
}

float GUIStyle_Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width)
{
    const GUIStyle& style = SelfStyle(self);
    return style.CalcHeight(StyleCallState(), ConvertGUIContentArgument(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* ret)
{
    const GUIStyle& style = SelfStyle(self);
    *ret = style.CalcMinMaxWidth(StyleCallState(), ConvertGUIContentArgument(content));
}

// The rect is accepted for the managed signature but not used. A null tooltip is stored as an
// empty text and does not remove the tooltip; GUIState::EndOnGUI does that.
void GUIStyle_SetMouseTooltip_Injected(ScriptingStringPtr tooltip, const Rectf*)
{
    UTF16String text(kMemUTF16String);
    AssignScriptingText(text, tooltip);
    // The state makes its own copy of the text, so the local string may go out of scope here.
    StyleCallState().SetMouseTooltip(text);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    // The blink counts from the current display's last press, release or key.
    const GUIState* state = GetCurrentGUIState();
    const GUIManager* manager = GetGUIManagerIfExists();
    // Unlike the drawing calls, this one answers 0 and does not raise when the GUI is not running.
    // The range check protects the manager's array of 8 times, whose last valid index is 7.
    if (state == nullptr || manager == nullptr || state->m_DisplayIndex < 0 || state->m_DisplayIndex >= kGUIDisplayCount)
        return 0.0f;
    return manager->GetLastInputTime(state->m_DisplayIndex);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // The dynamic_cast yields null both for a null native pointer and for an object that is not a
    // Font, so in these cases SetDefaultFont receives null and not a pointer of the wrong type.
    GUIStyle::SetDefaultFont(dynamic_cast<TextRendering::Font*>(GetCachedNativePointer(font)));
}
