#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Export/RegisterInternalCalls.h"

// The native functions and the generated list of the test manifest
// (InternalCallTestManifest.txt).
namespace internalcalltest
{
int32_t AnimationPlay(void* self, void* name);
void AudioSourcePlay(void* self);
bool BehaviourGetEnabled(void* self);
void WebCamTexturePlay(void* self);

const InternalCallManifestEntry* GetInternalCallManifest(size_t& count);
void RegisterAllNativeCalls();
} // namespace internalcalltest
