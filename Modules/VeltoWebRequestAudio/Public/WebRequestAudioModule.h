#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class DownloadHandler;
class ModuleRegistration;

// The managed wrapper of the audio clip that
// WebRequestWWW::InternalCreateAudioClipUsingDH makes, or null when it makes
// none.
ScriptingObjectRef CreateWebRequestAudioClip(DownloadHandler* handler, const char* url, bool streamWhileDownloading, bool compressed, int32_t audioType);

// The module's start-up: the managed request classes' audio clips of
// downloads (WebRequestAudioClipCreation).
void RegisterVeltoWebRequestAudioModule(ModuleRegistration& registration);
