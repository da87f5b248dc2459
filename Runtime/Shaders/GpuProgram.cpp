/*
 * Chooses how a compiled shader program is made for a device and hands the work to the factory
 * registered for its back end. Creation and the skip test decide by the same type ranges and the
 * same device list, so a change to one has to be matched in the other. The factory table is shared
 * state read at each creation, so a factory has to be registered before the first program that
 * needs it. Creation and release reach the device code as function pointers in its service table.
 */
#include "Runtime/Shaders/GpuProgram.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/PassApplication.h"

namespace
{
GpuProgramFactory s_GpuProgramFactories[kGpuProgramBackendCount] = {nullptr, nullptr};

bool IsOpenGLESRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

bool DeviceListsProgramType(int32_t programType)
{
    const GLCapsSection& gles = GetGraphicsCaps().gles;
    // The count is capped at the array's capacity, so a larger reported count cannot lead the loop
    // past it; zero or less finds nothing.
    const int32_t count = gles.shaderProgramKindCount < GLCapsSection::kMaxShaderProgramKinds ? gles.shaderProgramKindCount
                                                                                              : GLCapsSection::kMaxShaderProgramKinds;
    for (int32_t i = 0; i < count; ++i)
        if (gles.shaderProgramKinds[i] == programType)
            return true;
    return false;
}

bool IsUnrecognisedProgramType(int32_t programType)
{
    // Types 13 and 14 lie inside the known range but are refused here. ShouldSkipGpuProgramType
    // skips them on a real device, so their warning needs the null renderer or a call without that
    // test.
    return programType == 0 || programType == 13 || programType == 14 || programType >= kGpuProgramTypeFirstUnrecognised || programType < 0;
}

GpuProgram* CreateGpuProgramForDevice(int renderer, int programType, const uint8_t* source, uint32_t sourceSize, GpuProgramCreationRecord* record)
{
    return CreateGpuProgramForType(renderer, programType, source, sourceSize, record);
}

void ReleaseGpuProgramObject(GpuProgram* program)
{
    // The destructor is virtual, so deleting through the base pointer also destroys a back end's
    // derived part.
    delete program;
}

void ReleaseGpuProgramParametersObject(GpuProgramParameters* parameters)
{
    delete parameters;
}
} // namespace

GpuProgram::GpuProgram()
{
    // The array has no initialiser of its own; without this loop an unset location would hold an
    // arbitrary value.
    for (int32_t& location : m_VertexInputLocations)
        location = -1;
}

GpuProgramCreationRecord::GpuProgramCreationRecord()
{
    for (int32_t& location : vertexInputLocations)
        location = -1;
}

void SetGpuProgramFactory(GpuProgramBackend backend, GpuProgramFactory factory)
{
    // An index outside the table, kGpuProgramBackendCount included, is ignored.
    if (backend >= 0 && backend < kGpuProgramBackendCount)
        s_GpuProgramFactories[backend] = factory;
}

GpuProgramFactory GetGpuProgramFactory(GpuProgramBackend backend)
{
    return backend >= 0 && backend < kGpuProgramBackendCount ? s_GpuProgramFactories[backend] : nullptr;
}

GpuProgram* CreateGpuProgramForType(int32_t renderer, int32_t programType, const uint8_t* code, uint32_t codeSize,
                                    GpuProgramCreationRecord* record)
{
    if (IsUnrecognisedProgramType(programType))
    {
        WarningString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old "
                      "Velto version.");
        return nullptr;
    }
    // Factories take the record by reference, so a caller that passes none gets a default one for
    // the length of the call.
    GpuProgramCreationRecord fallbackRecord;
    GpuProgramCreationRecord& creation = record != nullptr ? *record : fallbackRecord;
    if (programType >= kGpuProgramTypeGLESFirst && programType <= kGpuProgramTypeGLESLast)
    {
        GpuProgramFactory factory = s_GpuProgramFactories[kGpuProgramBackendGLES];
        // Failing one of these conditions gives null without a message, unlike an unrecognised
        // type.
        if (!IsOpenGLESRenderer(renderer) || !DeviceListsProgramType(programType) || factory == nullptr)
            return nullptr;
        return factory(programType, code, codeSize, creation);
    }
    if ((programType == kGpuProgramTypeMetalVertex || programType == kGpuProgramTypeMetalFragment) && renderer == kGfxRendererMetal)
    {
        GpuProgram* program = nullptr;
        // The dummy needs no factory, so an empty vertex program is made even with no Metal back
        // end registered. An empty fragment program still goes to the factory.
        if (programType == kGpuProgramTypeMetalVertex && codeSize == 0)
            program = new GpuProgramDummyMetal();
        else if (GpuProgramFactory factory = s_GpuProgramFactories[kGpuProgramBackendMetal])
            program = factory(programType, code, codeSize, creation);
        if (program != nullptr)
        {
            // Copied after the factory has run, so that channel data the back end wrote into the
            // record reaches the program.
            program->m_SourceChannelMask = creation.sourceChannelMask;
            std::memcpy(program->m_VertexInputLocations, creation.vertexInputLocations, sizeof(program->m_VertexInputLocations));
        }
        return program;
    }
    return nullptr;
}

bool ShouldSkipGpuProgramType(int32_t renderer, int32_t programType)
{
    if (renderer == kGfxRendererNull)
        return false;
    // Creation tests the same two conditions but also needs a factory: a listed type 5 is not
    // skipped on an OpenGL ES device, yet creates nothing until one is registered.
    if (programType >= kGpuProgramTypeGLESFirst && programType <= kGpuProgramTypeGLESLast)
        return !(IsOpenGLESRenderer(renderer) && DeviceListsProgramType(programType));
    if (programType == kGpuProgramTypeMetalVertex || programType == kGpuProgramTypeMetalFragment)
        return renderer != kGfxRendererMetal;
    if (programType == 0 || programType >= kGpuProgramTypeFirstUnrecognised || programType < 0)
        return false;
    // 1, 9 to 22 and 25: programs of devices this build has no back end for.
    return true;
}

bool ShouldSkipGpuProgramType(int32_t programType)
{
    return ShouldSkipGpuProgramType(GetCurrentGfxRenderer(), programType);
}

int32_t GetCurrentGfxRenderer()
{
    return HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

int32_t GetBackendGfxRenderer()
{
    GfxDevice* backend = GetBackendGfxDevice();
    return backend != nullptr ? backend->GetRenderer() : kGfxRendererNull;
}

void InstallGpuProgramDeviceServices()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    services.createGpuProgramForRenderer = &CreateGpuProgramForDevice;
    services.releaseGpuProgram = &ReleaseGpuProgramObject;
    services.releaseGpuProgramParameters = &ReleaseGpuProgramParametersObject;
    InstallShaderStageDeviceServices();
}
