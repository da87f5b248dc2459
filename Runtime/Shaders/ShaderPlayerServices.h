#pragma once

// Makes the player's graphics start-up create the global shader pass context
// and its graphics clean-up destroy it, and sets the built-in time values
// when the player asks. Called by the platform layer before the engine
// starts.
void InstallPlayerShaderServices();
