#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

// A device's form of a vertex layout, made once per distinct layout by the
// device's declaration cache and kept until the cache goes.
class VertexDeclaration
{
public:
    static constexpr int kStreamCount = 4;

    // The stream flags: stream s is used when a present channel names it.
    explicit VertexDeclaration(const VertexChannelsInfo& channels);
    virtual ~VertexDeclaration() = default;
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    bool IsStreamUsed(int stream) const { return stream >= 0 && stream < kStreamCount && m_StreamUsed[stream] != 0; }
    // Whether a channel with a dimension reads the stream (a draw then has
    // to give it).
    bool IsStreamRead(int stream) const { return stream >= 0 && stream < kStreamCount && m_StreamRead[stream] != 0; }
    // Unique to this declaration among all made in the process (from 1): a
    // declaration is never changed, so what was derived from one serial
    // holds for it until it goes, and no later one at its address shares it.
    uint64_t GetSerial() const { return m_Serial; }

private:
    uint64_t m_Serial;
    VertexChannelsInfo m_Channels;
    uint8_t m_StreamUsed[kStreamCount];
    uint8_t m_StreamRead[kStreamCount];
};

// The declarations of one device by layout (all 56 bytes compared). With a
// threaded device (threading modes 2 to 5, as it was when the cache was
// made) any thread may ask, and hits are lock-free; otherwise only the
// device's thread asks and an unlocked ordered map serves. A back end
// creates and destroys its own declaration type; its destructor calls
// Clear.
class VertexDeclarationCache
{
public:
    // The path from the current threading mode.
    VertexDeclarationCache();
    explicit VertexDeclarationCache(int threadingMode);
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The layout's declaration, created on first use (null when creation
    // fails; the lock-free path then keeps answering null for that layout).
    VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    // Destroys every declaration. No other thread may be asking.
    void Clear();
    size_t Count() const;
    bool UsesLockFreePath() const { return m_LockFree; }

protected:
    virtual VertexDeclaration* CreateVertexDecl(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDecl(VertexDeclaration* declaration) = 0;

private:
    struct LayoutLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
    };
    std::map<VertexChannelsInfo, VertexDeclaration*, LayoutLess> m_Declarations;
    bool m_LockFree;
    GfxDoubleCache<VertexChannelsInfo, VertexDeclaration*> m_Cache;
    // What the lock-free path made, for Clear.
    mutable Mutex m_CreatedMutex;
    dynamic_array<VertexDeclaration*> m_Created{kMemGfxDevice};
};
