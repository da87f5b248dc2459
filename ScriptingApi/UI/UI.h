#pragma once

// The UI toolkit's assembly, "VeltoEngine.UI.dll", and its registration list.
#include "ScriptingApi/UI/Events/UIAssembly.h"
