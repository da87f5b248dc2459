#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// The context every pass is applied in: the keyword set program selection
// uses, the sheet of global values that every value look-up reads after the
// material's, a word the render loops keep for themselves and the flag byte
// (non-zero: a pass sets its stencil state; zero: only its reference).
//
// Threads: main thread (the thread that records rendering).
class ShaderPassContext
{
public:
    explicit ShaderPassContext(MemLabelId label);
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    // The word, the keywords, the sheet (assigned) and the flag byte.
    void CopyFrom(const ShaderPassContext& other);

    uint32_t renderLoopWord = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    uint8_t applyStencil = 1;
};

// Adds keywords to a context's set for the life of the scope; the set is put
// back as it was on every way out (return or unwinding).
class PassContextKeywordScope
{
public:
    PassContextKeywordScope(ShaderPassContext& context, const ShaderKeywordSet& added) : m_Context(context), m_Saved(context.keywords)
    {
        for (int word = 0; word < 4; ++word)
            m_Context.keywords.words[word] |= added.words[word];
    }
    ~PassContextKeywordScope() { m_Context.keywords = m_Saved; }
    PassContextKeywordScope(const PassContextKeywordScope&) = delete;
    PassContextKeywordScope& operator=(const PassContextKeywordScope&) = delete;

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

// The engine's context, from graphics start-up (CreateGlobalShaderPassContext)
// to graphics clean-up (DestroyGlobalShaderPassContext); null outside.
ShaderPassContext* GetGlobalShaderPassContext();
// Its sheet, or null while there is none.
ShaderPropertySheet* GetGlobalShaderProperties();
// Made under the label "Shader"; nothing when it exists. While it exists a
// destroyed texture's id is cleared from its sheet (the device's service
// table reaches it).
void CreateGlobalShaderPassContext();
void DestroyGlobalShaderPassContext();
