#include "Modules/IMGUI/GUIStyle.h"

#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

template <class TransferFunction> void GUIStyle::Transfer(TransferFunction& transfer)
{
    // The byte flags are stored as "bool".
    auto transferFlag = [&transfer](uint8_t& flag, const char* name) {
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
    GUIStyle style = nativeStyle ? *static_cast<const GUIStyle*>(nativeStyle) : GUIStyle();
    style.Transfer(writer);
}

void BuildGUIStyleTree(TypeTreeBuilder& builder, const char* name, FieldMetaFlags metaFlags)
{
    GUIStyle style;
    builder.TransferWithTypeString(style, name, GUIStyle::GetTypeString(), metaFlags);
}
} // namespace

void InstallGUIStyleSerialization()
{
    GUIStyleSerializationHooks hooks;
    hooks.styleClass = &GUIStyleClass;
    hooks.read = &ReadGUIStyle;
    hooks.write = &WriteGUIStyle;
    hooks.typeTree = &BuildGUIStyleTree;
    SetGUIStyleSerializationHooks(&hooks);
}

void RemoveGUIStyleSerialization()
{
    SetGUIStyleSerializationHooks(nullptr);
}
