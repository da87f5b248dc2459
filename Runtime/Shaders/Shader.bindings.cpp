/*
 * Serves script calls by turning managed strings into engine lookups, one yielding a shader's
 * scripting wrapper and the other a property id.
 */
#include "Runtime/Shaders/Shader.bindings.h"

#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

ScriptingObjectRef Shader_Find(ScriptingStringPtr name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;
    Shader* shader = mapper->FindShader(ScriptingStringToString(name));
    return shader != nullptr ? GetOrCreateScriptingWrapper(shader) : nullptr;
}

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    // Null is passed on as a null pointer, which keeps it distinct from an empty name.
    if (name == nullptr)
        return PropertyNameTextToID(nullptr);
    const core::string text = ScriptingStringToString(name);
    return PropertyNameTextToID(text.c_str());
}
