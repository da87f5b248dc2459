/*
 * Moves a GUI style's plain record to and from JSON, and adds the style row to a serialization
 * executor. One template lists the record's members for both directions, so a change there alters
 * reading and writing together. The after-load call is separate from the record transfer, so a
 * reader must make it itself once the native style has been filled.
 */
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"

#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"

void AppendGUIStyleTypeEntry(SerializationExecutor& executor, SerializationCallback scalar, SerializationCallback array)
{
    const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices();
    // The class is asked for at the moment of setup, so an executor set up before the style class
    // loads lacks the row until it is set up again.
    if (hooks.styleClass == nullptr)
        return;
    ScriptingClass klass = hooks.styleClass();
    if (klass == nullptr)
        return;
    BuiltinTypeEntry entry;
    entry.klass = klass;
    entry.scalar = scalar;
    entry.array = array;
    entry.holdsReferences = 1;
    executor.typeEntries.push_back(entry);
}

// Looks the method up by name, with no parameters, on the object's own class. A null style or a
// class without the method is skipped, so callers may pass array elements unchecked.
void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethod method = TryFindScriptingMethod(GetScriptingObjectClass(style), "InternalOnAfterDeserialize", 0);
    if (method == nullptr)
        return;
    ScriptingMethodCall call;
    call.InitForObjectMethod(style, method);
    call.Invoke();
}

GUIStyleRecord MakeStoredGUIStyleDefault()
{
    // The record's own initializers already give zeros and opaque black text, so only the two
    // members that differ are set here; a new member with a nonzero stored default needs its own
    // line.
    GUIStyleRecord record;
    record.richText = true;
    record.stretchWidth = true;
    return record;
}

namespace
{
// Index i names record.states[i], so states[5] is "m_OnHover". Reordering these strings moves data
// between states, and renaming one stops existing text from matching.
const char* const kGUIStyleStateNames[GUIStyleRecord::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                                      "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

template <class Json, class Record> void TransferGUIStyleRecordJson(Json& json, Record& record)
{
    constexpr bool reading = Json::kIsReading;
    // In a read, an empty object clears the id while an absent member keeps it: with font at 42,
    // "m_Font": {} gives 0 and text without "m_Font" leaves 42.
    auto reference = [&json](auto& id, const char* name, const char* typeName)
    {
        if constexpr (reading)
            json.TransferWith(name, kNoFieldMetaFlags, typeName,
                              [&]
                              {
                                  int32_t instanceID = 0;
                                  json.Transfer(instanceID, "instanceID");
                                  id = instanceID;
                              });
        else
            json.TransferWith(name, kNoFieldMetaFlags, [&] { json.Transfer(id, "instanceID"); });
    };
    // The reader's TransferWith also takes a type name and the writer's does not, so the call is
    // chosen at compile time.
    auto member = [&json](const char* name, const char* typeName, auto&& body)
    {
        if constexpr (reading)
            json.TransferWith(name, kNoFieldMetaFlags, typeName, body);
        else
            json.TransferWith(name, kNoFieldMetaFlags, body);
    };
    auto offset = [&](auto& value, const char* name)
    {
        member(name, "RectOffset",
               [&]
               {
                   json.Transfer(value.left, "m_Left");
                   json.Transfer(value.right, "m_Right");
                   json.Transfer(value.top, "m_Top");
                   json.Transfer(value.bottom, "m_Bottom");
               });
    };
    json.Transfer(record.name, "m_Name");
    for (int i = 0; i < GUIStyleRecord::kStateCount; ++i)
        member(kGUIStyleStateNames[i], "GUIStyleState",
               [&]
               {
                   reference(record.states[i].background, "m_Background", "PPtr<Texture2D>");
                   json.Transfer(record.states[i].textColor, "m_TextColor");
               });
    offset(record.border, "m_Border");
    offset(record.margin, "m_Margin");
    offset(record.padding, "m_Padding");
    offset(record.overflow, "m_Overflow");
    reference(record.font, "m_Font", "PPtr<Font>");
    json.Transfer(record.fontSize, "m_FontSize");
    json.Transfer(record.fontStyle, "m_FontStyle");
    json.Transfer(record.alignment, "m_Alignment");
    json.Transfer(record.wordWrap, "m_WordWrap");
    json.Transfer(record.richText, "m_RichText");
    json.Transfer(record.textClipping, "m_TextClipping");
    json.Transfer(record.imagePosition, "m_ImagePosition");
    json.Transfer(record.contentOffset, "m_ContentOffset");
    json.Transfer(record.fixedWidth, "m_FixedWidth");
    json.Transfer(record.fixedHeight, "m_FixedHeight");
    json.Transfer(record.stretchWidth, "m_StretchWidth");
    json.Transfer(record.stretchHeight, "m_StretchHeight");
}
} // namespace

// Members absent from the text keep what the record already holds, so callers pass a fresh
// default, not a record used before.
void ReadGUIStyleRecordJson(JsonTransferReader& reader, GUIStyleRecord& record)
{
    TransferGUIStyleRecordJson(reader, record);
}

void WriteGUIStyleRecordJson(JsonTransferWriter& writer, const GUIStyleRecord& record)
{
    TransferGUIStyleRecordJson(writer, record);
}
