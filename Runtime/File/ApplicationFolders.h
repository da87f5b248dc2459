#pragma once

#include "Runtime/Utilities/CoreString.h"

// The application's two per-device folders, made to exist before they are
// handed out: the persistent data folder (the platform's documents folder),
// for files that must survive, and the temporary cache folder (the platform's
// caches folder). Each answers the folder as the platform gives it, or an
// empty string when the platform gives none or it cannot be created.
namespace Application
{
core::string GetPersistentDataPath();
core::string GetTemporaryCachePath();
} // namespace Application
