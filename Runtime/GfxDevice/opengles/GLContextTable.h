#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"

class GfxDeviceGLES;

// What the device keeps per native GL context: framebuffer objects and vertex
// arrays are not shared between contexts.
struct GLContextEntry
{
    GLContextEntry(uintptr_t handle, GLApi& api, GfxDeviceGLES& device);

    // The context's default vertex array; when the caps use vertex array
    // objects it is made again if GL no longer knows it.
    GLContextObject GetVertexArray();

    uintptr_t nativeHandle;
    GLApi* api;
    FramebufferCacheGLES framebuffers;
    GLContextObject vertexArray = {0, static_cast<uintptr_t>(-1)};
};

// The native contexts the device has worked in, by handle. The first one made
// current is the master and stays so; entries live until the device goes.
class GLContextTable
{
public:
    explicit GLContextTable(GfxDeviceGLES& device) : m_Device(device) {}
    GLContextTable(const GLContextTable&) = delete;
    GLContextTable& operator=(const GLContextTable&) = delete;

    // Handle 1 is the context current on this thread (the master entry once
    // there is one).
    GLContextEntry* MakeCurrent(GLApi& api, uintptr_t handle);
    // Deletes every entry's framebuffers and vertex array and forgets the
    // current context (a lost context).
    void ReleaseAllObjects();

    GLContextEntry* GetCurrent() const { return m_Current; }
    GLContextEntry* GetMaster() const { return m_Master; }
    uintptr_t GetCurrentHandle() const { return m_CurrentHandle; }
    uintptr_t GetMasterHandle() const { return m_MasterHandle; }
    size_t GetEntryCount() const { return m_Entries.size(); }
    template <class Function> void ForEachEntry(Function function)
    {
        for (auto& entry : m_Entries)
            function(*entry.second);
    }

private:
    GfxDeviceGLES& m_Device;
    std::map<uintptr_t, std::unique_ptr<GLContextEntry>> m_Entries;
    uintptr_t m_CurrentHandle = kNoGLContextHandle;
    GLContextEntry* m_Current = nullptr;
    uintptr_t m_MasterHandle = kNoGLContextHandle;
    GLContextEntry* m_Master = nullptr;
};
