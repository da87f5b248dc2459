#pragma once

// Start-up and shut-down of the shader module's name registries, also
// registered as one initialise and clean-up callback pair of order -1: the
// keyword registry first, then the tag registry; clean-up in the same order.
// The property-name registry has its own pair (ShaderPropertyNames.h). The
// pairs are registered by this library's static initialisers: a player links
// ShaderPropertyNames.cpp and ShaderNameRegistries.cpp (any use of
// FastPropertyName or the tags does).
void InitShaderNameRegistries();
void CleanupShaderNameRegistries();
