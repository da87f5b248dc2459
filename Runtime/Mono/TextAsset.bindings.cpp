/*
 * Gives managed code the content of a text asset, resolving the managed receiver to its native
 * object or throwing first.
 */
#include "Runtime/Mono/TextAsset.bindings.h"

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

ScriptingStringRef TextAsset_get_text(ScriptingObjectPtr self)
{
    // The length goes along with the pointer, so zero bytes do not end the string.
    const core::string& text = ScriptingObjectToNativeOrThrow<TextAsset>(&self)->GetText();
    return NewScriptingStringFromUTF8Length(text.data(), text.size());
}

ScriptingArrayRef TextAsset_get_bytes(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<TextAsset>(&self)->GetBytes();
}
