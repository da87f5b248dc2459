#include "Runtime/Misc/ScriptingWhiteTexture.h"

namespace
{
BuiltinWhiteTextureGetter s_BuiltinWhiteTextureGetter = nullptr;
} // namespace

void SetBuiltinWhiteTextureGetter(BuiltinWhiteTextureGetter getter)
{
    s_BuiltinWhiteTextureGetter = getter;
}

Texture2D* GetBuiltinWhiteTextureForScripts()
{
    return s_BuiltinWhiteTextureGetter != nullptr ? s_BuiltinWhiteTextureGetter() : nullptr;
}
