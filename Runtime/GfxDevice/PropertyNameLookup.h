#pragma once

#include <cstdint>

// The property name id of text that an internal call received as a managed
// string ("VeltoEngine.Shader::PropertyToID", and the kernel look-up of
// "VeltoEngine.ComputeShader::FindKernel"). The caller converts the managed
// string afresh on every call and passes null for a null string.
//
// Null gives -1 and registers nothing; any other text, the empty one
// included, goes to the shader module's property-name registration
// (GfxDeviceServices::registerShaderPropertyName: "<noninit>" is -1, a
// registered name keeps its id, a new one is registered), -1 while no shader
// module is installed.
int32_t PropertyNameTextToID(const char* utf8Text);
