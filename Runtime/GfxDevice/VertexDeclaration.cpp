#include "Runtime/GfxDevice/VertexDeclaration.h"

#include <cstring>

bool VertexDeclarationCache::LayoutLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) < 0;
}

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    auto found = m_Declarations.find(channels);
    if (found != m_Declarations.end())
        return found->second;
    VertexDeclaration* declaration = CreateVertexDecl(channels);
    if (declaration != nullptr)
        m_Declarations.emplace(channels, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (auto& entry : m_Declarations)
        DestroyVertexDecl(entry.second);
    m_Declarations.clear();
}
