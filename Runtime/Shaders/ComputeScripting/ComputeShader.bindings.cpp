/*
 * Answers a script's kernel lookup: the object and name become native, the name's property id is
 * searched for, and a negative index becomes a managed exception.
 */
#include "Runtime/Shaders/ComputeScripting/ComputeShader.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/ComputeScripting/ComputeShaderScripting.h"
#include "Runtime/Shaders/Shader.bindings.h"

int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object& shader = *ScriptingObjectToNativeOrThrow(&self);
    ScriptingExceptionRef exception;
    int32_t kernel = -1;
    {
        const core::string text = ScriptingStringToString(name);
        kernel = FindComputeShaderKernel(shader, Shader_PropertyToID(name), text.c_str());
        if (kernel < 0)
            exception = CreateArgumentException("Kernel '%s' not found.", text.c_str());
    }
    // Raised only here, after the block above has ended the text's life; the exception itself is
    // held by the outer reference.
    if (exception)
        RaiseManagedException(exception.Get());
    return kernel;
}
