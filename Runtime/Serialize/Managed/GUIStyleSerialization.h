#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class JsonTransferReader;
class JsonTransferWriter;
class PPtrRemapTransfer;
class SafeReader;
class StreamBinaryReader;
class StreamBinaryWriter;
class TypeTreeBuilder;

// A style's stored part, field for field, without the GUI module's types:
// references as instance ids (0 for none).
struct GUIStyleRecordState
{
    int32_t background = 0;
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
};
struct GUIStyleRecordOffset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};
struct GUIStyleRecord
{
    // The states in stored order: normal, hover, active, focused, then the
    // four on-states.
    static constexpr int kStateCount = 8;
    core::string name;
    GUIStyleRecordState states[kStateCount];
    GUIStyleRecordOffset border, margin, padding, overflow;
    int32_t font = 0;
    int32_t fontSize = 0, fontStyle = 0, alignment = 0;
    bool wordWrap = false, richText = false;
    int32_t textClipping = 0, imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f, fixedHeight = 0.0f;
    bool stretchWidth = false, stretchHeight = false;
};
// What a stored style starts as before a converting or JSON read fills it
// (children missing from the data keep these): an empty name, opaque black
// text colours, rich text and stretch width on, everything else 0.
GUIStyleRecord MakeStoredGUIStyleDefault();
// The JSON form: the record's stored names; references as an object with
// "instanceID" whatever the transfer flags (a present reference without it
// reads 0). Reading takes the reader's current node (an object).
void ReadGUIStyleRecordJson(JsonTransferReader& reader, GUIStyleRecord& record);
void WriteGUIStyleRecordJson(JsonTransferWriter& writer, const GUIStyleRecord& record);

// What the managed serialization needs of the immediate-mode GUI module to
// store a "GUIStyle" field: the module's managed class and its native style
// record's transfers. The module installs them at start-up and removes them
// at clean-up; without them no executor has the style row.
struct GUIStyleSerializationServices
{
    // The managed "GUIStyle" class (null before the managed classes load).
    ScriptingClass (*styleClass)() = nullptr;
    // Reads one record into a temporary style and copies it into the native
    // style.
    void (*read)(StreamBinaryReader& reader, void* nativeStyle) = nullptr;
    // Writes the native style's record (a default style's for null).
    void (*write)(StreamBinaryWriter& writer, const void* nativeStyle) = nullptr;
    // Adds the record's node under the name.
    void (*typeTree)(TypeTreeBuilder& builder, const char* name, FieldMetaFlags metaFlags) = nullptr;
    // The converting read of the stored field of that name (type
    // "GUIStyle"): its children are read by name into a style that starts as
    // the stored form's default (empty name, opaque black text colours, rich
    // text and stretch width on, all else 0), which then replaces the native
    // style's stored part. False, the style untouched, when not stored.
    bool (*safeRead)(SafeReader& reader, const char* name, void* nativeStyle) = nullptr;
    // Hands the style's nine references to the transfer (the eight states'
    // backgrounds in order, then the font), each replaced by its answer.
    void (*remap)(PPtrRemapTransfer& transfer, void* nativeStyle) = nullptr;
    // The style's stored part as a plain record (a default style's for null),
    // and back into the native style (its other parts kept); the JSON forms
    // go through it.
    void (*toRecord)(const void* nativeStyle, struct GUIStyleRecord& record) = nullptr;
    void (*fromRecord)(const struct GUIStyleRecord& record, void* nativeStyle) = nullptr;
};
VELTO_SEAM(GUIStyleSerializationServices, GetGUIStyleSerializationServices, "")

// Appends the style row (holds references: its backgrounds and font) with the
// callbacks when the GUI module is present and its class is loaded; nothing
// otherwise.
void AppendGUIStyleTypeEntry(SerializationExecutor& executor, SerializationCallback scalar, SerializationCallback array);
