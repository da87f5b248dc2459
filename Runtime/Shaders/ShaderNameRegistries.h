#pragma once

// Start-up and shut-down of the shader module's name registries, also
// registered as one initialise and clean-up callback pair of order -1: the
// keyword registry first, then the tag registry; clean-up in the same order.
// The property-name registry has its own pair (ShaderPropertyNames.h).
void InitShaderNameRegistries();
void CleanupShaderNameRegistries();
