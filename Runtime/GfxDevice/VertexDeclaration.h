#pragma once

#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A device's form of a vertex layout, made once per distinct layout by the
// device's declaration cache and kept until the cache goes.
class VertexDeclaration
{
public:
    explicit VertexDeclaration(const VertexChannelsInfo& channels) : m_Channels(channels) {}
    virtual ~VertexDeclaration() = default;
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }

private:
    VertexChannelsInfo m_Channels;
};

// The declarations of one device by layout (all 56 bytes compared). A back
// end creates and destroys its own declaration type; its destructor calls
// Clear.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The layout's declaration, created on first use (null when creation fails).
    VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    // Destroys every declaration.
    void Clear();
    size_t Count() const { return m_Declarations.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDecl(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDecl(VertexDeclaration* declaration) = 0;

private:
    struct LayoutLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
    };
    std::map<VertexChannelsInfo, VertexDeclaration*, LayoutLess> m_Declarations;
};
