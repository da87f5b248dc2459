/*
 * Looks up shaders, property ids and compute kernels by managed name. Property and kernel calls
 * share one name-to-id helper, and a kernel look-up then goes through the installed compute-shader
 * service.
 */
#include "Runtime/Export/Shader.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

int32_t ShaderBindingsPropertyID(ScriptingStringPtr name)
{
    // Null is passed on as null, so it is not mistaken for an empty name.
    if (name == nullptr)
        return PropertyNameTextToID(nullptr);
    const core::string text = ScriptingStringToString(name);
    return PropertyNameTextToID(text.c_str());
}
} // namespace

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
    return ShaderBindingsPropertyID(name);
}

int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The receiver is resolved first, so a bad one raises before the name is read.
    Object& shader = *ScriptingObjectToNativeOrThrow(&self);
    ScriptingExceptionRef exception;
    int32_t kernel = -1;
    {
        const core::string text = ScriptingStringToString(name);
        const int32_t nameID = ShaderBindingsPropertyID(name);
        if (GetComputeShaderKernelServices().findKernel != nullptr)
            kernel = GetComputeShaderKernelServices().findKernel(shader, nameID, text.c_str());
        else
            ErrorStringObject(Format("Kernel '%s' not found", text.c_str()).c_str(), shader.GetInstanceID());
        if (kernel < 0)
            exception = CreateArgumentException("Kernel '%s' not found.", text.c_str());
    }
    // Raised outside the block, after the name's text is destroyed; the exception keeps its own
    // formatted message.
    if (exception)
        RaiseManagedException(exception.Get());
    return kernel;
}
