/*
 * Guards the kernel lookup by type: a compute shader searches by property id, while another object
 * gets an error that quotes the text.
 */
#include "Runtime/Shaders/ComputeScripting/ComputeShaderScripting.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Utilities/StringFormat.h"

int32_t FindComputeShaderKernel(Object& computeShader, int32_t nameID, const char* name)
{
    if (!computeShader.IsDerivedFrom<ComputeShader>())
    {
        ErrorStringObject(Format("Kernel '%s' not found", name != nullptr ? name : "").c_str(), computeShader.GetInstanceID());
        return -1;
    }
    // The type check above makes this downcast valid.
    return static_cast<ComputeShader&>(computeShader).FindKernel(nameID);
}
