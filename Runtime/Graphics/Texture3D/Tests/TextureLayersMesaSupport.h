#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"

// Draws a width x height picture with a fragment shader that samples one
// texture (unit 0, uniform "t", integer uniform "layer") over the whole
// target, and reads it back as RGBA bytes; and reads one layer of a level of
// a 3D or array texture through a framebuffer over it. Raw GL beside the
// device, for the tests of the textures with layers on Mesa.
class LayerProbe
{
public:
    // fragmentBody: GLSL ES after the version line (`version`, "300 es" by
    // default), declaring `t`, `layer` and the output `color`.
    bool Create(GfxDeviceGLES& device, const std::string& fragmentBody, const std::string& version = "300 es")
    {
        m_Api = &device.GetApi();
        GLApi& api = *m_Api;
        const std::string vertex = "#version " + version +
                                   "\n"
                                   "void main() {\n"
                                   "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                                   "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                                   "}\n";
        const std::string fragment = "#version " + version + "\n" + fragmentBody;
        const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
        if (vs == 0 || fs == 0)
            return false;
        m_Program = api.glCreateProgram();
        api.glAttachShader(m_Program, vs);
        api.glAttachShader(m_Program, fs);
        api.glLinkProgram(m_Program);
        api.glDeleteShader(vs);
        api.glDeleteShader(fs);
        GLint linked = 0;
        api.glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        EXPECT_NE(linked, 0) << "the probe program did not link";
        api.glGenVertexArrays(1, &m_VertexArray);
        return linked != 0;
    }
    void Release()
    {
        if (m_Api == nullptr)
            return;
        m_Api->glDeleteProgram(m_Program);
        m_Api->glDeleteVertexArrays(1, &m_VertexArray);
        m_Api = nullptr;
    }
    std::vector<uint8_t> Draw(GLenum target, GLuint texture, int layer, int width, int height)
    {
        GLApi& api = *m_Api;
        GLuint color = 0;
        api.glGenTextures(1, &color);
        api.glBindTexture(GL_TEXTURE_2D, color);
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        api.BindFramebuffer(0, GLContextObject{framebuffer, api.GetContextHandle()});
        api.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        api.BindFramebuffer(1, GLContextObject{framebuffer, api.GetContextHandle()});
        api.glViewport(0, 0, width, height);
        api.glDisable(GL_BLEND);
        api.glDisable(GL_DEPTH_TEST);
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_SCISSOR_TEST);
        api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        api.glUseProgram(m_Program);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(target, texture);
        api.glUniform1i(api.glGetUniformLocation(m_Program, "t"), 0);
        api.glUniform1i(api.glGetUniformLocation(m_Program, "layer"), layer);
        api.glBindVertexArray(m_VertexArray);
        api.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.glBindVertexArray(0);
        api.glBindTexture(target, 0);
        api.glUseProgram(0);
        api.BindFramebuffer(0, GLContextObject{0, api.GetContextHandle()});
        api.BindFramebuffer(1, GLContextObject{0, api.GetContextHandle()});
        api.glDeleteFramebuffers(1, &framebuffer);
        api.glDeleteTextures(1, &color);
        return pixels;
    }

private:
    GLuint Compile(GLenum kind, const std::string& source)
    {
        GLApi& api = *m_Api;
        const GLuint shader = api.glCreateShader(kind);
        const char* text = source.c_str();
        api.glShaderSource(shader, 1, &text, nullptr);
        api.glCompileShader(shader);
        GLint compiled = 0;
        api.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == 0)
        {
            char log[1024] = {};
            api.glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            ADD_FAILURE() << "the probe shader did not compile: " << log;
            api.glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLApi* m_Api = nullptr;
    GLuint m_Program = 0;
    GLuint m_VertexArray = 0;
};

// RGBA bytes of one layer (a 3D texture's slice, an array's element, a cube
// array's face) of a level, read through a framebuffer over it.
inline std::vector<uint8_t> ReadGLTextureLayer(GfxDeviceGLES& device, TextureID id, int level, int layer, int width, int height)
{
    GLApi& api = device.GetApi();
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(1, GLContextObject{framebuffer, api.GetContextHandle()});
    api.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GetTextureRecord(id)->glName, level, layer);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.BindFramebuffer(1, GLContextObject{0, api.GetContextHandle()});
    api.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// An OpenGL ES device suite whose objects (made with NewObject) are destroyed
// and whose probe is released before the device stops.
template <class Suite> class LayerTextureMesaSuite : public GLESDeviceSuite<Suite>
{
protected:
    void TearDown() override
    {
        for (Object* object : objects)
            Object::DeleteInstance(object);
        objects.clear();
        probe.Release();
        GLESDeviceSuite<Suite>::TearDown();
    }
    template <class T> T* NewObject()
    {
        T* object = CreateObjectFromCode<T>();
        objects.push_back(object);
        return object;
    }

    std::vector<Object*> objects;
    LayerProbe probe;
};
