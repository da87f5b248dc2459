/*
 * Keeps one entry of framebuffers and a vertex array per native GL context and switches between
 * entries as contexts become current. MakeCurrent gives the handle to the api, finds or builds the
 * entry and remembers it as current; the first entry built also becomes the master. An entry's
 * vertex array is checked on request, and ReleaseAllObjects empties the entries without removing
 * them.
 */
#include "Runtime/GfxDevice/opengles/GLContextTable.h"

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

GLContextEntry::GLContextEntry(uintptr_t handle, GLApi& glApi, GfxDeviceGLES& device)
    : nativeHandle(handle), api(&glApi), framebuffers(*this, glApi, device)
{
    if (glApi.GetCaps().gles.usesVertexArrayObjects)
        vertexArray = glApi.GenVertexArray();
}

GLContextObject GLContextEntry::GetVertexArray()
{
    if (api->GetCaps().gles.usesVertexArrayObjects && !api->IsVertexArray(vertexArray))
    {
        // A name never bound is not yet a vertex array to GL: it goes too.
        if (vertexArray.name != 0 && vertexArray.context == api->GetContextHandle() && api->glDeleteVertexArrays != nullptr)
            api->glDeleteVertexArrays(1, &vertexArray.name);
        vertexArray = api->GenVertexArray();
        // Binding turns the generated name into a vertex array for GL, so the IsVertexArray test
        // passes on the next call and the name is kept.
        api->BindVertexArray(vertexArray);
    }
    return vertexArray;
}

GLContextEntry* GLContextTable::MakeCurrent(GLApi& api, uintptr_t handle)
{
    if (handle == 1)
    {
        const uintptr_t native = GetCurrentGLContextHandle();
        api.SetContextHandle(native);
        // With a master, handle 1 ends here: the api holds the real native handle, while the
        // table's current entry is the master.
        if (m_Master != nullptr)
        {
            m_CurrentHandle = m_MasterHandle;
            m_Current = m_Master;
            return m_Current;
        }
        handle = native;
    }
    else
    {
        api.SetContextHandle(handle);
    }
    if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        auto found = m_Entries.find(handle);
        if (found == m_Entries.end())
        {
            found = m_Entries.emplace(handle, std::unique_ptr<GLContextEntry>(new GLContextEntry(handle, api, m_Device))).first;
            if (m_Master == nullptr)
            {
                m_Master = found->second.get();
                m_MasterHandle = handle;
            }
        }
        m_CurrentHandle = handle;
        m_Current = found->second.get();
        m_Current->framebuffers.ProcessDeferredDeletions();
    }
    return m_Current;
}

void GLContextTable::ReleaseAllObjects()
{
    for (auto& entry : m_Entries)
    {
        entry.second->framebuffers.ReleaseAllObjects();
        entry.second->vertexArray = GLContextObject{0, static_cast<uintptr_t>(-1)};
    }
    m_CurrentHandle = kNoGLContextHandle;
    m_Current = nullptr;
}
