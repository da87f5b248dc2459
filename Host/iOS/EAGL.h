#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host/iOS/Layer.h"
#include "Host/iOS/Value.h"

namespace ios
{

enum EAGLRenderingAPI : int
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

extern const char* const kEAGLDrawablePropertyRetainedBacking;
extern const char* const kEAGLDrawablePropertyColorFormat;
extern const char* const kEAGLColorFormatRGBA8;

class EAGLContext;

// Contexts made with the same sharegroup share textures, buffers, programs
// and renderbuffers.
class EAGLSharegroup : public Object
{
private:
    friend class EAGLContext;
    std::vector<EAGLContext*> m_Members;
};

// A layer whose pixels a GL renderbuffer holds: its pixel size is its bounds
// times its contents scale, rounded.
class EAGLLayer : public Layer
{
public:
    EAGLLayer();
    ~EAGLLayer() override;

    const Ref<Dictionary>& DrawableProperties() const { return m_DrawableProperties; }
    void SetDrawableProperties(const Ref<Dictionary>& properties) { m_DrawableProperties = properties; }
    int PixelWidth() const;
    int PixelHeight() const;

    // The renderbuffer that holds the layer's pixels (0 when none) and its size.
    uint32_t StorageRenderbuffer() const { return m_Renderbuffer; }
    int StorageWidth() const { return m_StorageWidth; }
    int StorageHeight() const { return m_StorageHeight; }

private:
    friend class EAGLContext;
    Ref<Dictionary> m_DrawableProperties;
    EAGLSharegroup* m_StorageSharegroup = nullptr;
    uint32_t m_Renderbuffer = 0;
    int m_StorageWidth = 0;
    int m_StorageHeight = 0;
};

// An OpenGL ES context over a real Mesa context on the process's EGL display
// (GLPlatform). Current per thread. Presenting a layer's renderbuffer blits
// it into the window (windowed) and hands it to the frame sink (which keeps a
// copy headless).
class EAGLContext : public Object
{
public:
    // API 2 or 3, optionally sharing a sharegroup. Null when the context cannot
    // be made (unknown API, no EGL display, the driver refuses).
    static Ref<EAGLContext> Create(int api, EAGLSharegroup* sharegroup = nullptr);
    ~EAGLContext() override;

    int Api() const { return m_Api; }
    EAGLSharegroup* Sharegroup() const { return m_Sharegroup.Get(); }

    // Makes the context current on the calling thread (null: none); false
    // when the driver refuses.
    static bool SetCurrent(EAGLContext* context);
    static EAGLContext* Current();

    // Gives the renderbuffer bound to target (GL_RENDERBUFFER) in this context
    // RGBA8 storage of the layer's pixel size, or detaches it with a null layer.
    bool RenderbufferStorageFromDrawable(uint32_t target, EAGLLayer* layer);
    // Presents the renderbuffer bound to target, which must hold a layer's storage.
    bool PresentRenderbuffer(uint32_t target);

    // The EGL context (untyped).
    void* NativeContext() const { return m_Context; }

private:
    EAGLContext() = default;

    int m_Api = 0;
    void* m_Context = nullptr;
    Ref<EAGLSharegroup> m_Sharegroup;
};

// Whether the calling thread's current context names the extension in its
// extension string (false without a current context).
bool CurrentContextHasExtension(const char* name);

} // namespace ios
