#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A program for MesaCoverageTarget: positions are clip space, every fragment
// is white.
inline constexpr char kMesaCoverageProgram[] = "#version 300 es\n"
                                               "#ifdef VERTEX\n"
                                               "in highp vec4 in_POSITION0;\n"
                                               "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                                               "#endif\n"
                                               "#ifdef FRAGMENT\n"
                                               "precision mediump float;\n"
                                               "out vec4 fragColor;\n"
                                               "void main() { fragColor = vec4(1.0); }\n"
                                               "#endif\n";

// The square from pixel (x0, y0) up to but not including (x1, y1) of a size x
// size target, rows from the bottom, as four corners in clip space
// (counter-clockwise from the bottom left).
inline void MesaCoverageSquare(int size, int x0, int y0, int x1, int y1, Vector3f corners[4])
{
    auto clip = [size](int pixel) { return static_cast<float>(pixel) * 2.0f / static_cast<float>(size) - 1.0f; };
    corners[0] = Vector3f(clip(x0), clip(y0), 0.0f);
    corners[1] = Vector3f(clip(x1), clip(y0), 0.0f);
    corners[2] = Vector3f(clip(x1), clip(y1), 0.0f);
    corners[3] = Vector3f(clip(x0), clip(y1), 0.0f);
}

// Draws on the OpenGL ES device whose result is the set of pixels they
// cover: a size x size RGBA8 target, no blending, depth or culling, and one
// GLSL program (a white fragment everywhere it draws) bound as the vertex
// and fragment stages.
class MesaCoverageTarget
{
public:
    // Adds a failure and returns false when the program does not build.
    bool Begin(GfxDeviceGLES& device, int size, const char* source, size_t sourceSize, const char* shaderName)
    {
        m_Device = &device;
        m_Size = size;
        GLESConsoleCapture console;
        m_Color = device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = m_Color;
        binding.colorCount = 1;
        device.SetRenderTargets(binding);
        device.SetViewport(RectInt(0, 0, size, size));
        device.SetBlendState(nullptr);
        device.SetDepthState(device.CreateDepthState(GfxDepthState{0, 8}));
        device.SetRasterState(device.CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));

        GpuProgramCreationRecord creation;
        creation.shaderName = shaderName;
        m_Program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(source), sourceSize, creation);
        if (m_Program == nullptr || !m_Program->IsSupported())
        {
            ADD_FAILURE() << "the program did not build: " << console.text;
            return false;
        }
        m_Parameters = *creation.outParameters;
        delete creation.outParameters;
        m_Parameters.WriteValues(&m_Sheet, nullptr, m_Values, 0, nullptr, nullptr);
        GpuProgram* programs[6] = {nullptr, m_Program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* blocks[6] = {nullptr, &m_Parameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* valueBuffers[6] = {nullptr, m_Values.data(), nullptr, nullptr, nullptr, nullptr};
        device.SetShadersThreadable(programs, blocks, valueBuffers);
        return true;
    }

    void End()
    {
        if (m_Device == nullptr)
            return;
        if (m_Program != nullptr)
            m_Device->DestroyGpuProgram(m_Program);
        if (m_Color != nullptr)
            m_Device->DestroyRenderSurface(m_Color);
        m_Program = nullptr;
        m_Color = nullptr;
        m_Device = nullptr;
    }

    void Clear() { m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); }

    // The pixels drawn since the last clear, as "x,y" (rows from the bottom).
    std::vector<std::string> CoveredPixels()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(m_Size) * m_Size * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, m_Size, m_Size, pixels.data()));
        std::vector<std::string> covered;
        for (int y = 0; y < m_Size; ++y)
            for (int x = 0; x < m_Size; ++x)
                if (pixels[(static_cast<size_t>(y) * m_Size + x) * 4] > 127)
                    covered.push_back(std::to_string(x) + "," + std::to_string(y));
        return covered;
    }

    // Every pixel from (x0, y0) up to but not including (x1, y1), in the
    // order CoveredPixels lists them.
    static std::vector<std::string> SquarePixels(int x0, int y0, int x1, int y1)
    {
        std::vector<std::string> pixels;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pixels.push_back(std::to_string(x) + "," + std::to_string(y));
        return pixels;
    }

private:
    GfxDeviceGLES* m_Device = nullptr;
    int m_Size = 0;
    RenderSurfaceBase* m_Color = nullptr;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Parameters;
    ShaderPropertySheet m_Sheet{kMemShader};
    dynamic_array<uint8_t> m_Values{kMemTempAlloc};
};
