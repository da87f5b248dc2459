#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/SerializeTraits.h"

class StreamBinaryReader;
class StreamBinaryWriter;
class TypeTreeBuilder;

// What the managed serialization needs of the immediate-mode GUI module to
// store a "GUIStyle" field: the module's managed class and its native style
// record's transfers. The module installs them at start-up and removes them
// at clean-up; without them no executor has the style row.
struct GUIStyleSerializationHooks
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
};
// The hooks are copied; null removes them.
void SetGUIStyleSerializationHooks(const GUIStyleSerializationHooks* hooks);
// Null while no GUI module has installed them.
const GUIStyleSerializationHooks* GetGUIStyleSerializationHooks();

// Appends the style row (holds references: its backgrounds and font) with the
// callbacks when the GUI module is present and its class is loaded; nothing
// otherwise.
void AppendGUIStyleTypeEntry(SerializationExecutor& executor, SerializationCallback scalar, SerializationCallback array);
