/*
 * Moves a GUIStyle in and out of storage, either as a serialized stream or as a plain
 * GUIStyleRecord. One templated Transfer names the stored fields in order and serves reading,
 * writing and tolerant reading alike, while the record functions copy the same fields by hand.
 * InstallGUIStyleSerialization hands these functions to the serialization code as hooks that take
 * the style as an untyped pointer. The clip offset isn't stored, so the paths that overwrite an
 * existing style take care to keep its value.
 */
#include "Modules/IMGUI/GUIStyle.h"

#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// The order of the calls is the binary layout: swapping two of them, or adding one in the middle,
// shifts everything a StreamBinaryReader reads after it. A new stored field also has to be added
// to GUIStyleToRecord and GUIStyleFromRecord, or it is lost on the record path.
template <class TransferFunction> void GUIStyle::Transfer(TransferFunction& transfer)
{
    // The byte flags are stored as "bool".
    auto transferFlag = [&transfer](uint8_t& flag, const char* name) {
        // Goes through a real bool in both directions. A read overwrites value before it is stored
        // back; a write stores back what was there, with any nonzero flag reduced to 1.
        bool value = flag != 0;
        transfer.Transfer(value, name);
        flag = value ? 1 : 0;
    };
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Normal, "m_Normal");
    transfer.Transfer(m_Hover, "m_Hover");
    transfer.Transfer(m_Active, "m_Active");
    transfer.Transfer(m_Focused, "m_Focused");
    transfer.Transfer(m_OnNormal, "m_OnNormal");
    transfer.Transfer(m_OnHover, "m_OnHover");
    transfer.Transfer(m_OnActive, "m_OnActive");
    transfer.Transfer(m_OnFocused, "m_OnFocused");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transferFlag(m_WordWrap, "m_WordWrap");
    transferFlag(m_RichText, "m_RichText");
    // The flags come in pairs smaller than the alignment, so padding must follow each pair before
    // the next wider field.
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", static_cast<FieldMetaFlags>(0x200000));
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transferFlag(m_StretchWidth, "m_StretchWidth");
    transferFlag(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}

namespace
{
ScriptingClass GUIStyleClass()
{
    IIMGUIModule* module = GetIMGUIInterface();
    return module ? module->GetGUIStyleClass() : nullptr;
}

void ReadGUIStyle(StreamBinaryReader& reader, void* nativeStyle)
{
    // Reads into a local first, so the stream advances past the style even when there is no target
    // to receive it.
    GUIStyle style;
    style.Transfer(reader);
    if (GUIStyle* target = static_cast<GUIStyle*>(nativeStyle))
    {
        // The clip offset is the style's own, not the record's.
        style.m_ClipOffset = target->m_ClipOffset;
        *target = style;
    }
}

void WriteGUIStyle(StreamBinaryWriter& writer, const void* nativeStyle)
{
    // Transfer isn't const and stores the flags back, so it works on a copy. A null style is
    // written as a default one, which keeps the stream's layout intact.
    GUIStyle style = nativeStyle ? *static_cast<const GUIStyle*>(nativeStyle) : GUIStyle();
    style.Transfer(writer);
}

void GUIStyleFromRecord(const GUIStyleRecord& record, void* nativeStyle);

// What a stored style starts as before a converting read fills it: children
// missing from the data keep these values.
GUIStyle StoredFormDefault()
{
    GUIStyle style;
    GUIStyleFromRecord(MakeStoredGUIStyleDefault(), &style);
    return style;
}

void ReplaceStoredPart(const GUIStyle& read, void* nativeStyle)
{
    if (GUIStyle* target = static_cast<GUIStyle*>(nativeStyle))
    {
        GUIStyle style = read;
        style.m_ClipOffset = target->m_ClipOffset;
        *target = style;
    }
}

// If the field is absent, returns false and leaves the target untouched. Once it is entered, the
// matching leave has to follow before the reader can go on to a sibling field. A null target still
// counts as a successful read; the result is just dropped.
bool SafeReadGUIStyle(SafeReader& reader, const char* name, void* nativeStyle)
{
    if (SafeReadEnterField(reader, name, GUIStyle::GetTypeString(), nullptr, kSafeReadAcceptAnyType) == kSafeReadNotFound)
        return false;
    GUIStyle style = StoredFormDefault();
    style.Transfer(reader);
    SafeReadLeaveField(reader);
    ReplaceStoredPart(style, nativeStyle);
    return true;
}

template <class T> void RemapReference(PPtrRemapTransfer& transfer, PPtr<T>& pointer)
{
    pointer = PPtr<T>::FromInstanceID(transfer.RemapInstanceID(pointer.GetInstanceID()));
}

// Rewrites in place each object reference the style stores: the backgrounds of its eight states
// and the font. The pointer must not be null here, unlike in the read and write hooks.
void RemapGUIStyle(PPtrRemapTransfer& transfer, void* nativeStyle)
{
    GUIStyle& style = *static_cast<GUIStyle*>(nativeStyle);
    for (GUIStyleState* state : {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused, &style.m_OnNormal, &style.m_OnHover,
                                 &style.m_OnActive, &style.m_OnFocused})
        RemapReference(transfer, state->m_Background);
    RemapReference(transfer, style.m_Font);
}

// The stored part as the serialization's plain record, and back.
void GUIStyleToRecord(const void* nativeStyle, GUIStyleRecord& record)
{
    const GUIStyle style = nativeStyle ? *static_cast<const GUIStyle*>(nativeStyle) : GUIStyle();
    // The position in this array is the state's index in the record, and GUIStyleFromRecord lists
    // the states in the same order. Index 4, for example, is m_OnNormal both ways; a change to
    // just one list would swap looks on a round trip.
    const GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                     &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    // The braces assign by position, so they depend on GUIStyleRecordOffset declaring left, right,
    // top, bottom in this order.
    auto offset = [](const RectOffset& from, GUIStyleRecordOffset& to) { to = {from.left, from.right, from.top, from.bottom}; };
    record.name = style.m_Name;
    for (int i = 0; i < GUIStyleRecord::kStateCount; ++i)
        record.states[i] = {states[i]->m_Background.GetInstanceID(), states[i]->m_TextColor};
    offset(style.m_Border, record.border);
    offset(style.m_Margin, record.margin);
    offset(style.m_Padding, record.padding);
    offset(style.m_Overflow, record.overflow);
    record.font = style.m_Font.GetInstanceID();
    record.fontSize = style.m_FontSize;
    record.fontStyle = style.m_FontStyle;
    record.alignment = style.m_Alignment;
    record.wordWrap = style.m_WordWrap != 0;
    record.richText = style.m_RichText != 0;
    record.textClipping = style.m_TextClipping;
    record.imagePosition = style.m_ImagePosition;
    record.contentOffset = style.m_ContentOffset;
    record.fixedWidth = style.m_FixedWidth;
    record.fixedHeight = style.m_FixedHeight;
    record.stretchWidth = style.m_StretchWidth != 0;
    record.stretchHeight = style.m_StretchHeight != 0;
}

// Writes field by field into the existing style, so the clip offset, which the record lacks,
// survives without being saved first. A null style is ignored.
void GUIStyleFromRecord(const GUIStyleRecord& record, void* nativeStyle)
{
    GUIStyle* style = static_cast<GUIStyle*>(nativeStyle);
    if (style == nullptr)
        return;
    GUIStyleState* states[] = {&style->m_Normal,   &style->m_Hover,   &style->m_Active,   &style->m_Focused,
                               &style->m_OnNormal, &style->m_OnHover, &style->m_OnActive, &style->m_OnFocused};
    auto offset = [](const GUIStyleRecordOffset& from, RectOffset& to)
    {
        to.left = from.left;
        to.right = from.right;
        to.top = from.top;
        to.bottom = from.bottom;
    };
    style->m_Name = record.name;
    for (int i = 0; i < GUIStyleRecord::kStateCount; ++i)
    {
        states[i]->m_Background = PPtr<Texture2D>::FromInstanceID(record.states[i].background);
        states[i]->m_TextColor = record.states[i].textColor;
    }
    offset(record.border, style->m_Border);
    offset(record.margin, style->m_Margin);
    offset(record.padding, style->m_Padding);
    offset(record.overflow, style->m_Overflow);
    style->m_Font = PPtr<TextRendering::Font>::FromInstanceID(record.font);
    style->m_FontSize = record.fontSize;
    style->m_FontStyle = record.fontStyle;
    style->m_Alignment = record.alignment;
    style->m_WordWrap = record.wordWrap ? 1 : 0;
    style->m_RichText = record.richText ? 1 : 0;
    style->m_TextClipping = record.textClipping;
    style->m_ImagePosition = record.imagePosition;
    style->m_ContentOffset = record.contentOffset;
    style->m_FixedWidth = record.fixedWidth;
    style->m_FixedHeight = record.fixedHeight;
    style->m_StretchWidth = record.stretchWidth ? 1 : 0;
    style->m_StretchHeight = record.stretchHeight ? 1 : 0;
}

void BuildGUIStyleTree(TypeTreeBuilder& builder, const char* name, FieldMetaFlags metaFlags)
{
    // A default-constructed style is enough here, since the tree describes fields and not a
    // particular style's values.
    GUIStyle style;
    builder.TransferWithTypeString(style, name, GUIStyle::GetTypeString(), metaFlags);
}
} // namespace

void InstallGUIStyleSerialization()
{
    GUIStyleSerializationServices hooks;
    hooks.styleClass = &GUIStyleClass;
    hooks.read = &ReadGUIStyle;
    hooks.write = &WriteGUIStyle;
    hooks.typeTree = &BuildGUIStyleTree;
    hooks.safeRead = &SafeReadGUIStyle;
    hooks.remap = &RemapGUIStyle;
    hooks.toRecord = &GUIStyleToRecord;
    hooks.fromRecord = &GUIStyleFromRecord;
    Seam<GUIStyleSerializationServices>::Install(hooks);
}

// Installs null in place of the hook table, undoing InstallGUIStyleSerialization.
void RemoveGUIStyleSerialization()
{
    Seam<GUIStyleSerializationServices>::Install(nullptr);
}
