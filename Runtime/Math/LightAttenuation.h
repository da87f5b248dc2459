#pragma once

// The light attenuation curve over x = d^2 / range^2: 1 / (1 + 25x), faded
// linearly to 0 between x = 0.64 and x = 1, and 0 beyond.
float LightAttenuationFalloff(float x);
