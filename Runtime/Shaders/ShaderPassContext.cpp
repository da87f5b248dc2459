/*
 * Owns the one global pass context through a file-level pointer that is null before creation and
 * after destruction. Creation also hooks a callback into the graphics device services, through
 * which texture ids are cleared from the global sheet. Destruction undoes both.
 */
#include "Runtime/Shaders/ShaderPassContext.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"

namespace
{
ShaderPassContext* s_GlobalShaderPassContext = nullptr;

void ClearTextureFromGlobalShaderProperties(TextureID texture)
{
    if (s_GlobalShaderPassContext != nullptr)
        s_GlobalShaderPassContext->properties.ClearTextureReferences(texture.m_ID);
}
} // namespace

ShaderPassContext::ShaderPassContext(MemLabelId label) : properties(label)
{
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& other)
{
    if (&other == this)
        return;
    renderLoopWord = other.renderLoopWord;
    keywords = other.keywords;
    properties.CopyFrom(other.properties);
    applyStencil = other.applyStencil;
}

ShaderPassContext* GetGlobalShaderPassContext()
{
    return s_GlobalShaderPassContext;
}

ShaderPropertySheet* GetGlobalShaderProperties()
{
    return s_GlobalShaderPassContext != nullptr ? &s_GlobalShaderPassContext->properties : nullptr;
}

void CreateGlobalShaderPassContext()
{
    if (s_GlobalShaderPassContext != nullptr)
        return;
    // Raw memory plus placement new is matched in DestroyGlobalShaderPassContext by an explicit
    // destructor call and FreeMemory under the same label.
    void* block = AllocateMemory(sizeof(ShaderPassContext), 8, kMemShader, kAllocateOptionNone, __FILE__, __LINE__);
    s_GlobalShaderPassContext = new (block) ShaderPassContext(kMemShader);
    GetGfxDeviceServices().clearGlobalShaderTextureID = &ClearTextureFromGlobalShaderProperties;
}

void DestroyGlobalShaderPassContext()
{
    if (s_GlobalShaderPassContext == nullptr)
        return;
    GfxDeviceServices& services = GetGfxDeviceServices();
    // A callback that someone else has installed since is left in place.
    if (services.clearGlobalShaderTextureID == &ClearTextureFromGlobalShaderProperties)
        services.clearGlobalShaderTextureID = nullptr;
    ShaderPassContext* context = s_GlobalShaderPassContext;
    // The pointer is cleared first, so the getters and the texture callback cannot reach a context
    // that is being destroyed.
    s_GlobalShaderPassContext = nullptr;
    context->~ShaderPassContext();
    FreeMemory(context, kMemShader, __FILE__, __LINE__);
}
