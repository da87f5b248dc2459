#pragma once

#include "Runtime/Utilities/Seam.h"

class Texture2D;

// The engine's built-in white texture as scripts read it
// (Texture2D.whiteTexture). The module that makes the built-in textures
// installs its getter; until then, and before graphics start-up, scripts
// read null. Null puts the empty default back.
//
// Threads: main thread.
using BuiltinWhiteTextureGetter = Texture2D* (*)();

struct ScriptingWhiteTextureServices
{
    BuiltinWhiteTextureGetter whiteTexture = nullptr;
};
VELTO_SEAM(ScriptingWhiteTextureServices, GetScriptingWhiteTextureServices, "")

Texture2D* GetBuiltinWhiteTextureForScripts();
