/*
 * Returns the texture from the installed getter, or null without one.
 */
#include "Runtime/Misc/ScriptingWhiteTexture.h"

Texture2D* GetBuiltinWhiteTextureForScripts()
{
    return GetScriptingWhiteTextureServices().whiteTexture != nullptr ? GetScriptingWhiteTextureServices().whiteTexture() : nullptr;
}
