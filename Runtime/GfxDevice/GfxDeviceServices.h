#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramPatchList.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class ComputeBuffer;
class Matrix4x4f;
class Texture;

// What the device's base behaviour needs of other engine modules, as one table
// of functions that those modules install at start-up. An entry that is not
// installed is null and the device skips that part of its work (the defaults
// say what it then does). Tests install their own entries and restore the
// table afterwards.
struct GfxDeviceServices
{
    // Shaders: the property id of a shader property name (-1 when none is
    // installed).
    int32_t (*registerShaderPropertyName)(const char* name) = nullptr;
    // Shaders: a back-end GPU program for the renderer (null when none).
    GpuProgram* (*createGpuProgramForRenderer)(int renderer, int programType, const uint8_t* source, uint32_t sourceSize,
                                               GpuProgramCreationRecord* record) = nullptr;
    // Shaders: releases a GPU program.
    void (*releaseGpuProgram)(GpuProgram* program) = nullptr;
    // Shaders: deletes a program parameter block. The threaded client
    // deletes through it the blocks handed to its DestroyGpuProgramParameters,
    // after every command recorded before that names them.
    void (*releaseGpuProgramParameters)(GpuProgramParameters* parameters) = nullptr;
    // Shaders: a property sheet's number of properties, the size of its flat
    // form and the flat form written at the destination; the threaded
    // client copies sheets into its stream through them.
    int32_t (*shaderPropertySheetCount)(const ShaderPropertySheet* sheet) = nullptr;
    size_t (*flattenedShaderPropertySheetSize)(const ShaderPropertySheet* sheet) = nullptr;
    void (*writeFlattenedShaderPropertySheet)(const ShaderPropertySheet* sheet, void* destination) = nullptr;
    // Shaders: the device's ApplyShaderProperties with a sheet read from a
    // flat form for the call.
    void (*applyFlattenedShaderProperties)(GfxDevice& device, const void* bytes, size_t size) = nullptr;
    // Shaders: the program of stage `stage` of SetShadersMainThread's stage
    // entries, its parameter block and its program kind (false, nulls, for a
    // stage without a program); the threaded client takes the stages apart
    // through it. Without it no stage has a program.
    bool (*getShaderStageProgram)(const GfxShaderStageEntry* entries, int stage, GpuProgram** outProgram,
                                  GpuProgramParameters** outParameters, int32_t* outKind) = nullptr;
    // Shaders: appends the parameter values of one stage of the entries, read
    // from the caller's sheet and the stage's own, in the form the back end's
    // SetShadersThreadable reads. With a patch list (a display list being
    // recorded) it also appends there where each value that did not come from
    // the caller's sheet sits (the values' positions plus patchBase), and sets
    // notReplayable when the values cannot be replayed. Nothing while none is
    // installed.
    void (*writeShaderStageValues)(const GfxShaderStageEntry* entries, int stage, const ShaderPropertySheet* properties,
                                   dynamic_array<uint8_t>& buffer, uint64_t patchBase, GpuProgramPatchList* patches,
                                   bool* notReplayable) = nullptr;
    // Shaders: what a display list's patching reads of the caller's sheet:
    // the property of a patch kind (GpuProgramPatchKind) named nameID, its
    // value's byte offset and its array size (at least 1), false when the
    // sheet (which may be null) has none; the sheet's value bytes and their
    // size (null and 0 for a null sheet); and the 16-byte texture binding
    // that a texture value (a sheet's texture record or a built-in texture
    // entry, their first six words) gives a unit and a sampler. Without them
    // no name is found, no sheet has values and the binding is the unit, the
    // sampler, the value's multisampled word and its texture id.
    bool (*findShaderSheetProperty)(const ShaderPropertySheet* sheet, int32_t kind, int32_t nameID, int32_t* outOffset,
                                    int32_t* outArraySize) = nullptr;
    const uint8_t* (*shaderSheetValueBytes)(const ShaderPropertySheet* sheet, size_t* outSize) = nullptr;
    void (*buildShaderTextureBinding)(const void* texture, int32_t unit, int32_t sampler, void* destination) = nullptr;

    // Meshes: creates and destroys a device's dynamic vertex and index buffer.
    DynamicVBO* (*createDynamicVBO)(GfxDevice& device, MemLabelId label) = nullptr;
    void (*destroyDynamicVBO)(DynamicVBO* vbo, MemLabelId label) = nullptr;
    // Meshes: makes room for count x stride bytes of the kind in the calling
    // thread's geometry buffer (AcquireGeometryMemory). Nothing while none is
    // installed.
    void (*reserveThreadGeometry)(GfxDevice& device, uint32_t kind, uint64_t count, uint64_t stride) = nullptr;
    // Meshes: a reference of flag kGeometryReferenceRenderThread as the
    // calling thread's current chunk of its kind (buffer and write offset);
    // an empty reference of the kind when the thread holds no such chunk.
    // The threaded client's replay resolves such references through it;
    // while none is installed they resolve to empty references.
    GeometryBufferReference (*resolveThreadGeometry)(const GeometryBufferReference& reference) = nullptr;
    // Meshes: the declaration of the 88-byte immediate-mode vertex for a
    // channel mask (null while none is installed).
    VertexDeclaration* (*immediateVertexDeclaration)(GfxDevice& device, uint32_t channelMask) = nullptr;
    // Meshes: writes vertexCount vertices from the source (starting at
    // firstVertex, laid out as the streams say) transformed by the matrix into
    // the destination, with the channels of the mask. Without it dynamic
    // batching drops every mesh.
    void (*transformBatchVertexData)(const uint8_t* source, uint32_t firstVertex, uint32_t vertexCount, const VertexStreamsLayout& layout,
                                     const Matrix4x4f& matrix, uint32_t channelMask, uint8_t* destination) = nullptr;
    // Shaders: copies size bytes into a compute buffer (what a compute
    // geometry job wrote). Nothing while none is installed.
    void (*setComputeBufferData)(ComputeBuffer* buffer, const void* data, uint32_t size) = nullptr;
    // Meshes and textures: drop one reference of shared data; the last one
    // destroys and frees it.
    void (*releaseSharedMeshData)(SharedMeshData* data) = nullptr;
    void (*releaseSharedTextureData)(SharedTextureData* data) = nullptr;

    // Shaders: sets the contents of the named constant buffer (the stereo
    // eye-index buffers). Nothing while none is installed.
    void (*setConstantBufferData)(GfxDevice& device, int32_t nameID, const void* data, uint32_t size) = nullptr;
    // Native plug-ins: calls every loaded plug-in's device-event handler
    // with the event, each call between the device's plug-in event brackets.
    void (*callNativePluginDeviceEventHandlers)(int eventType) = nullptr;
    // VR device: receives the two values of ForwardToVRDevice.
    void (*forwardToVRDevice)(IVRDevice* vrDevice, uint32_t valueA, uint32_t valueB) = nullptr;

    // Textures: re-upload every loaded texture, re-create every render texture.
    void (*reloadTextures)() = nullptr;
    void (*reloadRenderTextures)() = nullptr;
    // Textures: the asynchronous upload manager.
    void (*configureAsyncUpload)(GfxDevice& device, int timeSliceMS, const AsyncUploadSettings& settings) = nullptr;
    void (*asyncResourceUpload)(GfxDevice& device, AsyncUploadRequest* request, void* context, const AsyncUploadSettings& settings) = nullptr;
    // Quality settings: the value of the current quality level that dynamic
    // resolution records each frame (0 when none is installed).
    int32_t (*currentQualityLevelValue)() = nullptr;
    // Textures: the texture registered under a texture id, null for none
    // (null while none is installed).
    Texture* (*findTextureByID)(TextureID texture) = nullptr;
    // Shaders: sets a texture on the global shader property sheet (property
    // id, texture or null, flags); the emulated render passes give their
    // frame-buffer inputs to shaders through it. Nothing while none is
    // installed.
    void (*setGlobalShaderTexture)(int32_t propertyID, Texture* texture, uint32_t flags) = nullptr;
    // Shaders: on the same sheet, sets to 0 every texture property of the global shader
    // properties that holds the id (a texture being destroyed). Nothing
    // while none is installed.
    void (*clearGlobalShaderTextureID)(TextureID texture) = nullptr;
    // Textures: lets the GPU fence manager, when it exists, poll its queue.
    void (*pollGPUFences)() = nullptr;

    // Platform: seconds since start-up; a monotonic clock of the device module
    // when none is installed.
    double (*timeSinceStartup)() = nullptr;
};

VELTO_SEAM(GfxDeviceServices, GetGfxDeviceServices, "")

// The two engine-wide lists on which owners of device resources hear of the
// device's resources: `recreate` runs after the device has recreated them
// (a lost GL context), `release` when they are dropped.
struct DeviceResourceCallbackLists
{
    CallbackArray<void()> recreate;
    CallbackArray<void()> release;
};
DeviceResourceCallbackLists& GetDeviceResourceCallbackLists();

// The platform's time since start-up, or the device module's own clock.
double GetGfxDeviceTimeSinceStartup();
