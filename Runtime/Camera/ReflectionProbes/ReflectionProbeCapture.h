#pragma once

#include <cstdint>

class ReflectionProbe;
class RenderTexture;

// The capture of a real-time probe through the probes manager's hidden
// camera: the camera set up from the probe's settings, then the six faces
// of a cube probe (or the one face of a card probe, "m_Type" 1) rendered
// into the texture; other types render nothing. The current quality level's
// shadow distance is the probe's for the capture and put back afterwards;
// the camera keeps the last probe's settings.
//
// Threads: main thread only.
void RenderReflectionProbe(RenderTexture& texture, ReflectionProbe* probe, uint32_t faceMask, bool useOcclusionCulling);

// The mip filtering of a probe texture with its convolution texture, when it
// has more than one level; the result of ConvolveCubemapMips, else 0.
int ConvolveReflectionProbe(RenderTexture& texture, RenderTexture& convolution, uint32_t faceMask, int firstMip, int lastMip,
                            bool fullFilter);

// The count of probe captures running now (nested captures count each).
int GetReflectionProbeRendersInProgress();
