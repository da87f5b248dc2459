/*
 * Holds the graphics device's operations as two lists of rows, with the preprocessor tools that
 * turn a row into code. A user passes the name of a macro with seven parameters to a list, which
 * expands that macro once for each row. The parameter-list macros rewrite a row's bracketed pairs
 * as declarations, arguments or bare types, and the threaded-row macros pick out the rows whose
 * last field is a COMMAND. The enumeration GfxOperation is built here in the same way. The slot
 * constants are written by hand and must agree with the lists, which GfxDeviceOperations.cpp
 * checks when it is compiled.
 */
#pragma once

#include <cstdint>
#include <type_traits>

// The graphics device's operations, each listed once, in slot order. Slots 0
// and 1 are the virtual destructor; GfxThreadableDevice adds slots 279 and 280.
// Everything that names the operations is generated from these lists: the
// virtual declarations of GfxDevice, the operation enumeration and its name
// table, NullGfxDevice, RecordingGfxDevice and DispatchRecordedCall. To change
// an operation, change its row; what follows from it, with no second list
// anywhere:
//   - the virtual declarations of GfxDevice in slot order (GfxDevice.h);
//   - the enumeration GfxOperation (kGfxOpSetViewport = 49) and
//     GetGfxOperationName (GfxDeviceOperations.cpp, which also checks at
//     compile time: slots 2 to 280 without gaps, exactly 58 NONE, names
//     unique, at most 12 parameters);
//   - the bodies of the NOTHING, RETURNS and WAITS operations
//     (GfxDeviceDefaults.cpp);
//   - NullGfxDevice, RecordingGfxDevice and DispatchRecordedCall with the text
//     form of a recorded call (GfxRecordedCall.cpp);
//   - for a row with a threaded command: the threaded client's member, the
//     command's id, name and payload (threaded/GfxCommands.h) and the
//     worker's case (threaded/GfxDeviceWorker.cpp).
// A new BASE operation gets its body in one of the GfxDevice*.cpp files; a
// WAITS operation whose module lands turns into BASE with its body there.
// Still waiting: ComputeSkinning (105-107).
//
// A row: X(slot, name, return type, (parameters), behaviour, detail, threaded)
//   parameters  ((type, name), ...), or () for none. Types must not contain
//               commas. Pointers and non-const references record as addresses,
//               everything else by value (so it must be trivially copyable).
//   behaviour   what GfxDevice does when a device does not replace the operation:
//               NONE     every device must provide it (pure virtual)
//               BASE     written by hand in the GfxDevice sources
//               NOTHING  does nothing
//               RETURNS  answers the constant in detail
//               WAITS    does nothing (answers zero) until the module named in
//                        detail provides the behaviour
//   detail      RETURNS: the constant; WAITS: the module; NONE: RefusedByThreadable
//               when GfxThreadableDevice refuses the operation, else empty
//   threaded    COMMAND(id, when, then) when the threaded device client records
//               the operation as a command of its own with its arguments, the
//               worker performing it with them (a surface, the client's record,
//               reaches the back end as the record behind it; see
//               VELTO_GFX_THREADED_COMMANDS); empty when the client writes it
//               by hand or forwards it. The client's member, the command's id,
//               name and payload and the worker's case follow from the row.
//               when  RECORDING      recorded while the client records (for
//                                    its render thread or a display list),
//                                    else performed on the back end
//                     AFTER_BASE     the same, after GfxDevice's own
//                                    behaviour on the client (its matrices)
//                     REMEMBERED     the same, after the client's Remember<name>
//                                    keeps the state the client answers from
//                     RENDER_THREAD  recorded only while the render thread
//                                    holds the back end, else performed on it
//               then  STREAM         left in the stream for the next publish
//                     SUBMIT         published at once
//                     ONCE           a display list holding it is performed
//                                    once and dropped (it frees or releases)
//                     ONCE_SUBMIT    both

// clang-format off
#define VELTO_GFX_DEVICE_OPERATIONS(X) \
    X(2, InvalidateState, void, (), BASE, , COMMAND(10001, REMEMBERED, STREAM)) \
    X(3, BeginPluginEvent, void, (), BASE, , ) \
    X(4, EndPluginEvent, void, (), BASE, , ) \
    X(5, GetBackendLevel, int, (), RETURNS, 0, ) \
    X(6, SetActiveTier, void, ((int, tier)), BASE, , ) \
    X(7, SetDeviceParameter, void, ((int, framesInFlight)), BASE, , COMMAND(10002, REMEMBERED, STREAM)) \
    X(8, Clear, void, ((uint32_t, clearFlags), (const ColorRGBAf&, color), (float, depth), (uint32_t, stencil)), NONE, , ) \
    X(9, SetInvertProjectionMatrix, void, ((bool, enable)), BASE, , ) \
    X(10, FlushDeviceState, void, (), NOTHING, , COMMAND(10007, RECORDING, STREAM)) \
    X(11, GetRenderJobCount, int, ((int, itemCount)), RETURNS, 1, ) \
    X(12, GetRenderJobBatchSize, int, (), RETURNS, 128, ) \
    X(13, CreateBlendState, const DeviceBlendState*, ((const GfxBlendState&, state)), NONE, , ) \
    X(14, CreateDepthState, const DeviceDepthState*, ((const GfxDepthState&, state)), NONE, , ) \
    X(15, CreateStencilState, const DeviceStencilState*, ((const GfxStencilState&, state)), NONE, , ) \
    X(16, CreateRasterState, const DeviceRasterState*, ((const GfxRasterState&, state)), NONE, , ) \
    X(17, SetBlendState, void, ((const DeviceBlendState*, state)), NONE, , ) \
    X(18, SetRasterState, void, ((const DeviceRasterState*, state)), NONE, , ) \
    X(19, SetDepthState, void, ((const DeviceDepthState*, state)), NONE, , ) \
    X(20, SetStencilState, void, ((const DeviceStencilState*, state), (int, stencilRef)), NONE, , ) \
    X(21, StoreStencilRef, void, ((int, stencilRef)), BASE, , ) \
    X(22, SetSRGBWrite, void, ((bool, enable)), NONE, , COMMAND(10016, REMEMBERED, STREAM)) \
    X(23, GetSRGBWrite, bool, (), NONE, , ) \
    X(24, SetProjectionFlipped, void, ((bool, flipped)), NONE, , COMMAND(10004, REMEMBERED, STREAM)) \
    X(25, SetForcedCullMode, void, ((int, cullMode)), NONE, , COMMAND(10005, REMEMBERED, STREAM)) \
    X(26, SetWireframe, void, ((bool, wireframe)), NONE, , COMMAND(10122, REMEMBERED, STREAM)) \
    X(27, GetWireframe, bool, (), NONE, , ) \
    X(28, SetWorldMatrixAndType, void, ((const Matrix4x4f&, matrix), (int, transformType)), BASE, , ) \
    X(29, SetWorldMatrix, void, ((const Matrix4x4f&, matrix)), BASE, , COMMAND(10017, AFTER_BASE, STREAM)) \
    X(30, SetViewMatrix, void, ((const Matrix4x4f&, matrix)), BASE, , COMMAND(10018, AFTER_BASE, STREAM)) \
    X(31, SetProjectionMatrix, void, ((const Matrix4x4f&, matrix)), BASE, , COMMAND(10019, AFTER_BASE, STREAM)) \
    X(32, UpdateViewProjectionMatrix, void, (), BASE, , COMMAND(10020, AFTER_BASE, STREAM)) \
    X(33, UpdateStereoMatrices, void, ((int, eye)), BASE, , COMMAND(10022, AFTER_BASE, STREAM)) \
    X(34, SetStereoMatrix, void, ((int, eye), (int, kind), (const Matrix4x4f&, matrix)), BASE, , COMMAND(10021, AFTER_BASE, STREAM)) \
    X(35, GetStereoMatrix, void, ((int, eye), (int, kind), (Matrix4x4f&, outMatrix)), BASE, , ) \
    X(36, SetStereoViewport, void, ((int, eye), (const RectInt&, rect)), BASE, , COMMAND(10028, REMEMBERED, STREAM)) \
    X(37, SetStereoConstants, void, ((const Vector4f&, leftEye), (const Vector4f&, rightEye)), BASE, , COMMAND(10029, RECORDING, STREAM)) \
    X(38, LinkObjectsByID, void, ((uint32_t, idA), (uint32_t, idB), (uint32_t, idC), (uint64_t, kind)), NOTHING, , ) \
    X(39, SetStereoEyeMask, void, ((int, eyeMask)), BASE, , ) \
    X(40, SaveStereoMatrices, void, (), BASE, , COMMAND(10024, RECORDING, STREAM)) \
    X(41, RestoreStereoMatrices, void, (), BASE, , COMMAND(10025, RECORDING, STREAM)) \
    X(42, GetWorldViewMatrix, const Matrix4x4f&, (), BASE, , ) \
    X(43, GetWorldMatrix, const Matrix4x4f&, (), BASE, , ) \
    X(44, GetViewMatrix, const Matrix4x4f&, (), BASE, , ) \
    X(45, GetProjectionMatrix, const Matrix4x4f&, (), BASE, , ) \
    X(46, GetDeviceProjectionMatrix, const Matrix4x4f&, (), BASE, , ) \
    X(47, CalculateDeviceProjection, void, ((Matrix4x4f&, matrix), (bool, openGLConventions), (bool, invertProjection)), BASE, , ) \
    X(48, SetInvertedWinding, void, ((bool, inverted)), NONE, , COMMAND(10026, RECORDING, STREAM)) \
    X(49, SetViewport, void, ((const RectInt&, rect)), NONE, , COMMAND(10027, REMEMBERED, STREAM)) \
    X(50, GetViewport, RectInt, (), NONE, , ) \
    X(51, GetViewportCopy, RectInt, (), BASE, , ) \
    X(52, SetScissorRect, void, ((const RectInt&, rect)), NONE, , COMMAND(10030, REMEMBERED, STREAM)) \
    X(53, DisableScissor, void, (), NONE, , COMMAND(10031, REMEMBERED, STREAM)) \
    X(54, IsScissorEnabled, bool, (), NONE, , ) \
    X(55, GetScissorRect, RectInt, (), NONE, , ) \
    X(56, SetTextures, void, ((int, shaderStage), (int, count), (const GfxTextureParam*, textures)), NONE, , ) \
    X(57, SetTextureSamplers, void, ((int, shaderStage), (int, count), (const GfxSamplerParam*, samplers)), NOTHING, , ) \
    X(58, SetTextureParams, void, ((TextureID, texture), (const TextureSamplerState&, state)), NONE, , COMMAND(10034, RECORDING, SUBMIT)) \
    X(59, ApplyShaderProperties, void, ((const ShaderPropertySheet*, properties)), NONE, , ) \
    X(60, SetShaderProperties, void, ((const ShaderPropertySheet*, properties)), BASE, , ) \
    X(61, CreateGpuProgram, GpuProgram*, ((int, programType), (const uint8_t*, source), (uint32_t, sourceSize), (GpuProgramCreationRecord*, record)), BASE, , ) \
    X(62, SetShadersMainThread, void, ((const GfxShaderStageEntry*, stages), (const ShaderPropertySheet*, properties), (const BuiltinShaderValues*, builtins)), NONE, RefusedByThreadable, ) \
    X(63, IsShaderStageActive, bool, ((int, stage)), NONE, , ) \
    X(64, DestroyGpuProgramParameters, void, ((GpuProgramParameters*, parameters)), NONE, , ) \
    X(65, DestroyGpuProgram, void, ((GpuProgram*, program)), BASE, , ) \
    X(66, UpdateConstantBuffer, void, ((ConstantBufferHandle, buffer), (const void*, data), (uint64_t, size)), NOTHING, , ) \
    X(67, SetConstantBuffers, void, ((const ConstantBufferHandle*, buffers), (const uint64_t*, bindings), (int, count), (uint32_t, flags)), NOTHING, , ) \
    X(68, AllocConstantBufferMemory, void, ((void**, outBlocks), (const uint64_t*, sizes), (int, count)), BASE, , ) \
    X(69, UpdateConstantBuffers, void, ((JobFence&, fence), (int, count), (void* const*, blocks), (const ConstantBufferHandle*, buffers), (const uint64_t*, sizes)), BASE, , ) \
    X(70, CreateBuffer, GfxBuffer*, ((const GfxBufferDesc&, desc)), NONE, , ) \
    X(71, UpdateBuffer, void, ((GfxBuffer*, buffer), (const void*, data), (uint32_t, flags)), NONE, , ) \
    X(72, CreateGeometryBuffer, GfxBuffer*, ((GeometryScratch**, outScratch), (uint32_t, size), (uint32_t, kind), (uint32_t, mode)), BASE, , ) \
    X(73, PrepareGeometryScratch, void, ((GeometryScratch*, scratch)), BASE, , ) \
    X(74, BeginGeometryBufferWrite, void*, ((GfxBuffer*, buffer)), BASE, , ) \
    X(75, UploadBuffer, void, ((GfxBuffer*, buffer), (const void*, data), (uint32_t, flags)), NONE, , ) \
    X(76, UpdateBufferRanges, void, ((GfxBuffer*, buffer), (const GfxBufferRange*, ranges), (int, rangeCount), (uint64_t, rangeStart), (uint64_t, rangeEnd), (uint32_t, flags)), BASE, , ) \
    X(77, BeginBufferWrite, void*, ((GfxBuffer*, buffer), (uint64_t, offset), (uint64_t, size)), NONE, , ) \
    X(78, EndBufferWrite, void, ((GfxBuffer*, buffer), (uint64_t, bytesWritten)), NONE, , ) \
    X(79, DeleteBuffer, void, ((GfxBuffer*, buffer)), NONE, , ) \
    X(80, DrawPreparedBatch, void, ((const GfxPreparedBatch&, batch)), NOTHING, , COMMAND(10129, RECORDING, SUBMIT)) \
    X(81, GetVertexDeclaration, VertexDeclaration*, ((const VertexChannelsInfo&, channels)), RETURNS, nullptr, ) \
    X(82, GetDefaultVertexStream, GfxBuffer*, ((int, kind), (uint32_t, vertexCount), (uint32_t&, outStride)), BASE, , ) \
    X(83, DrawBuffers, void, ((GfxBuffer*, indexBuffer), (uint32_t, indexStride), (const VertexStreamSource*, streams), (int, streamCount), (const DrawBuffersRange*, ranges), (int, rangeCount), (VertexDeclaration*, vertexDecl)), NOTHING, , ) \
    X(84, DrawBuffersIndirect, void, ((GfxBuffer*, indexBuffer), (const VertexStreamSource*, streams), (int, streamCount), (VertexDeclaration*, vertexDecl), (int, topology), (ComputeBufferID, argsBuffer), (uint32_t, argsOffset)), NOTHING, , ) \
    X(85, AcquireGeometryMemory, void, ((uint32_t, kind), (uint64_t, count), (uint64_t, stride)), BASE, , ) \
    X(86, DrawBuffersFromGeometryJob, void, ((const GeometryBufferReference&, vertexChunk), (uint64_t, vertexStride), (const GeometryBufferReference&, indexChunk), (uint64_t, indexStride), (int, jobIndex), (const DrawBuffersRange*, ranges), (uint64_t, rangeCount), (uint64_t, drawInfo)), BASE, , ) \
    X(87, ScheduleGeometryJobs, void, ((GeometryJobFunction, function), (const GeometryJobEntry*, entries), (int, count)), BASE, , ) \
    X(88, ScheduleDynamicVBOGeometryJobs, bool, ((int, jobIndex), (GeometryJobForEachFunction, jobFunction), (GeometryJobCombineFunction, combineFunction), (GeometryJobFenceCallback, fenceCallback), (DynamicVBOGeometryJobEntry*, entries), (int, count), (GeometryBufferReference*, vertexChunk), (GeometryBufferReference*, indexChunk)), BASE, , ) \
    X(89, WaitGeometryJob, void, ((int&, jobIndex)), BASE, , ) \
    X(90, WaitForPendingJobs, void, (), BASE, , ) \
    X(91, WaitAllGeometryJobs, void, ((int, count)), BASE, , COMMAND(10043, RENDER_THREAD, SUBMIT)) \
    X(92, BeginDynamicBatching, void, ((uint32_t, availableChannels), (uint32_t, channels), (uint32_t, stride), (VertexDeclaration*, vertexDecl), (uint64_t, vertexCapacity), (uint64_t, indexCapacity), (int, topology)), BASE, , ) \
    X(93, DynamicBatchMesh, void, ((const Matrix4x4f&, matrix), (const uint8_t*, vertices), (uint32_t, firstVertex), (uint32_t, vertexCount), (const uint16_t*, indices), (uint32_t, indexCount), (const VertexStreamsLayout&, layout)), BASE, , ) \
    X(94, EndDynamicBatching, void, ((int, transformType)), BASE, , COMMAND(10053, RENDER_THREAD, SUBMIT)) \
    X(95, CountSetPassCall, void, (), BASE, , COMMAND(10054, RENDER_THREAD, STREAM)) \
    X(96, ReleaseSharedMeshData, void, ((SharedMeshData*, data)), BASE, , COMMAND(10055, RENDER_THREAD, ONCE)) \
    X(97, ReleaseSharedTextureData, void, ((SharedTextureData*, data)), BASE, , COMMAND(10056, RENDER_THREAD, ONCE)) \
    X(98, ReleaseThreadSharedObject, void, ((GfxThreadSharedObject*, object)), BASE, , COMMAND(10057, RENDER_THREAD, ONCE)) \
    X(99, CreateGPUSkinPoseBuffer, GPUSkinPoseBuffer*, (), RETURNS, nullptr, ) \
    X(100, UpdateSkinPoseBuffer, void, ((GPUSkinPoseBuffer*, buffer)), NOTHING, , COMMAND(10058, RENDER_THREAD, SUBMIT)) \
    X(101, CreateAndUpdateSkinPoseBuffer, GPUSkinPoseBuffer*, (), BASE, , ) \
    X(102, DeleteGPUSkinPoseBuffer, void, ((GPUSkinPoseBuffer*, buffer)), NOTHING, , COMMAND(10059, RENDER_THREAD, ONCE_SUBMIT)) \
    X(103, UpdateSkinBonePoses, void, ((GPUSkinPoseBuffer*, buffer), (SkinPoseData*, poseData)), NOTHING, , COMMAND(10060, RENDER_THREAD, SUBMIT)) \
    X(104, SkinWithTransformFeedback, void, ((const SkinInputStream*, streams), (uint32_t, streamCount), (GPUSkinPoseBuffer*, poseBuffer), (GfxBuffer*, source), (uint32_t, firstVertex), (uint32_t, bonesPerVertex), (GfxBuffer*, destination), (uint32_t, flags), (bool, runNow)), NOTHING, , ) \
    X(105, SkinOnGPU, void, ((const GfxSkinningSources&, sources), (uint32_t, reserved), (GfxBuffer*, boneBuffer), (GfxBuffer*, output), (uint32_t, vertexCount), (uint32_t, bonesPerVertex), (uint32_t, channelMask)), WAITS, ComputeSkinning, ) \
    X(106, ApplyBlendShapes, void, ((GfxBuffer*, vertexBuffer), (GfxBuffer*, blendShapeBuffer), (uint32_t, firstVertex), (uint32_t, vertexCount), (uint32_t, channelMask), (float, weight)), WAITS, ComputeSkinning, ) \
    X(107, UpdateComputeSkinPoseBuffer, void, ((GfxBuffer*, boneBuffer), (SkinPoseData*, poseData)), WAITS, ComputeSkinning, COMMAND(10062, RENDER_THREAD, SUBMIT)) \
    X(108, CreateRenderColorSurface, RenderSurfaceBase*, ((TextureID, texture), (int, width), (int, height), (int, samples), (int, depth), (TextureDimension, dimension), (GraphicsFormat, format), (uint32_t, flags)), BASE, , ) \
    X(109, CreateRenderDepthSurface, RenderSurfaceBase*, ((TextureID, texture), (int, width), (int, height), (int, samples), (int, depth), (TextureDimension, dimension), (GraphicsFormat, format), (uint32_t, flags)), BASE, , ) \
    X(110, DestroyRenderSurface, void, ((RenderSurfaceBase*&, surface)), BASE, , ) \
    X(111, ResolveColorSurface, void, ((RenderSurfaceBase*, source), (RenderSurfaceBase*, destination)), NONE, , COMMAND(10075, RECORDING, SUBMIT)) \
    X(112, ResolveDepthIntoTexture, void, ((RenderSurfaceBase*, source), (RenderSurfaceBase*, destination)), NOTHING, , COMMAND(10076, RECORDING, SUBMIT)) \
    X(113, DiscardSurfaceContents, void, ((RenderSurfaceBase*&, surface)), NONE, , ) \
    X(114, ClearLoadFlagOfActiveTargets, void, (), NOTHING, , ) \
    X(115, ClearLoadFlagOfSurface, void, ((RenderSurfaceBase*, surface)), NOTHING, , ) \
    X(116, GetActiveRenderColorSurface, RenderSurfaceBase*, ((int, index)), NONE, , ) \
    X(117, GetActiveRenderDepthSurface, RenderSurfaceBase*, (), NONE, , ) \
    X(118, GetActiveRenderTargetCount, int, (), NONE, , ) \
    X(119, GetActiveRenderColorSurfaces, int, ((RenderSurfaceBase**, outColors), (RenderSurfaceBase*&, outDepth)), BASE, , ) \
    X(120, GetActiveRenderTargetWidth, int, (), BASE, , ) \
    X(121, GetActiveRenderTargetHeight, int, (), BASE, , ) \
    X(122, IsActiveRenderTargetBackBuffer, bool, (), BASE, , ) \
    X(123, GetBackBufferColorSurface, RenderSurfaceBase*, (), BASE, , ) \
    X(124, GetBackBufferDepthSurface, RenderSurfaceBase*, (), BASE, , ) \
    X(125, SetBackBufferSurfaces, void, ((RenderSurfaceBase*, color), (RenderSurfaceBase*, depth)), BASE, , ) \
    X(126, SetDynamicResolutionData, void, ((const DynamicResolutionFrameData*, frame)), NOTHING, , COMMAND(10072, RECORDING, STREAM)) \
    X(127, GetRenderSurfaceSize, size_t, ((bool, color)), NONE, , ) \
    X(128, AllocRenderSurface, RenderSurfaceBase*, ((bool, color)), BASE, , ) \
    X(129, DeallocRenderSurface, void, ((RenderSurfaceBase*, surface)), BASE, , ) \
    X(130, CreateColorSurfaceResources, bool, ((RenderSurfaceBase*, surface), (GraphicsFormat, format)), NONE, , ) \
    X(131, CreateDepthSurfaceResources, bool, ((RenderSurfaceBase*, surface), (GraphicsFormat, format)), NONE, , ) \
    X(132, UpdateColorSurfaceSetting, void, ((RenderSurfaceBase*, surface), (bool, value)), NOTHING, , COMMAND(10065, RECORDING, STREAM)) \
    X(133, UpdateDepthSurfaceSetting, void, ((RenderSurfaceBase*, surface), (bool, value)), NOTHING, , COMMAND(10066, RECORDING, STREAM)) \
    X(134, UpdateColorSurfaceSampler, void, ((RenderSurfaceBase*, surface), (int, filterMode), (int, wrapMode), (bool, flag), (float, mipBias)), NOTHING, , COMMAND(10067, RECORDING, STREAM)) \
    X(135, UpdateDepthSurfaceSampler, void, ((RenderSurfaceBase*, surface), (bool, selector), (int, filterMode), (int, wrapMode), (bool, flag), (float, mipBias)), NOTHING, , COMMAND(10068, RECORDING, STREAM)) \
    X(136, ReallocRenderSurface, void, ((RenderSurfaceBase*, surface), (float, scaleX), (float, scaleY)), NOTHING, , COMMAND(10069, RECORDING, ONCE)) \
    X(137, DestroySurfaceResources, void, ((RenderSurfaceBase*, surface)), NONE, , COMMAND(10071, RECORDING, ONCE_SUBMIT)) \
    X(138, CopyRenderSurfaceRecord, void, ((RenderSurfaceBase*, destination), (const RenderSurfaceBase*, source)), BASE, , ) \
    X(139, SetRenderSurfaceTextureID, void, ((RenderSurfaceBase*, surface), (TextureID, texture)), NOTHING, , ) \
    X(140, IsRenderTargetSizeSupported, bool, ((int, width), (int, height)), BASE, , ) \
    X(141, SetRenderSurfaceFlags, void, ((RenderSurfaceBase*, surface), (uint32_t, flags)), NOTHING, , ) \
    X(142, CreateTextureID, TextureID, (), BASE, , ) \
    X(143, EnsureSurfaceTextureID, void, ((RenderSurfaceBase*, surface), (GraphicsFormat, format)), NOTHING, , ) \
    X(144, FreeTextureID, void, ((TextureID, texture)), BASE, , ) \
    X(145, RegisterNativeTexture, void, ((TextureID, texture), (void*, nativeTexture), (TextureDimension, dimension)), BASE, , ) \
    X(146, UnregisterNativeTexture, void, ((TextureID, texture)), BASE, , COMMAND(10081, RECORDING, ONCE_SUBMIT)) \
    X(147, UploadTexture2D, void, ((TextureID, texture), (TextureDimension, dimension), (const uint8_t*, data), (uint32_t, dataSize), (int, width), (int, height), (GraphicsFormat, format), (int, mipCount), (uint32_t, uploadFlags), (int, usageMode)), NONE, , ) \
    X(148, UploadTextureSubData2D, void, ((TextureID, texture), (const uint8_t*, data), (uint32_t, dataSize), (int, mipLevel), (int, x), (int, y), (int, width), (int, height), (GraphicsFormat, format), (uint32_t, uploadFlags)), NONE, , ) \
    X(149, UploadTextureCube, void, ((TextureID, texture), (const uint8_t*, data), (uint32_t, dataSize), (uint32_t, faceDataSize), (int, size), (GraphicsFormat, format), (int, mipCount), (uint32_t, uploadFlags)), NONE, , ) \
    X(150, UploadTexture3D, void, ((TextureID, texture), (const uint8_t*, data), (uint32_t, dataSize), (int, width), (int, height), (int, depth), (GraphicsFormat, format), (int, mipCount), (uint32_t, uploadFlags)), NONE, , ) \
    X(151, DeleteTexture, void, ((TextureID, texture)), NONE, , ) \
    X(152, UploadTexture2DArray, void, ((TextureID, texture), (const uint8_t*, data), (uint64_t, elementSize), (int, width), (int, height), (int, elementCount), (GraphicsFormat, format), (int, mipCount), (uint32_t, uploadFlags)), NOTHING, , ) \
    X(153, UploadTextureCubeArray, void, ((TextureID, texture), (const uint8_t*, data), (uint64_t, faceDataSize), (int, size), (int, cubeCount), (GraphicsFormat, format), (int, mipCount), (uint32_t, uploadFlags)), NOTHING, , ) \
    X(154, GenerateMips, void, ((RenderSurfaceBase*, surface)), NOTHING, , COMMAND(10079, RECORDING, SUBMIT)) \
    X(155, CopyTexture, void, ((TextureID, source), (TextureID, destination)), NOTHING, , COMMAND(10091, RECORDING, ONCE_SUBMIT)) \
    X(156, CopyTextureElement, void, ((TextureID, source), (int, sourceElement), (int, sourceMip), (TextureID, destination), (int, destinationElement), (int, destinationMip)), NOTHING, , ) \
    X(157, CopyTextureRegion, void, ((TextureID, source), (int, sourceElement), (int, sourceMip), (int, sourceX), (int, sourceY), (int, width), (int, height), (TextureID, destination), (int, destinationElement), (int, destinationMip), (int, destinationX), (int, destinationY)), NOTHING, , ) \
    X(158, CreateSparseTexture, SparseTextureInfo, ((TextureID, texture), (int, width), (int, height), (GraphicsFormat, format), (int, mipCount)), BASE, , ) \
    X(159, UploadSparseTextureTile, void, ((TextureID, texture), (int, tileX), (int, tileY), (int, mipLevel), (const uint8_t*, data), (uint32_t, dataSize), (int, rowPitch)), NOTHING, , ) \
    X(160, IsValidFrame, bool, (), NONE, , ) \
    X(161, PresentFrame, void, (), NOTHING, , COMMAND(10094, RECORDING, SUBMIT)) \
    X(162, BeginFrame, void, (), NONE, , ) \
    X(163, EndFrame, void, (), NONE, , ) \
    X(164, ExecuteOnRenderThread, void, ((GfxRenderThreadFunction, function)), BASE, , ) \
    X(165, FinishRendering, void, (), NONE, , ) \
    X(166, FinishRenderingFrame, void, ((int, value)), BASE, , ) \
    X(167, IsDeviceUsable, bool, (), RETURNS, true, ) \
    X(168, RecoverUnusableDevice, bool, (), RETURNS, true, ) \
    X(169, FlushCommands, void, (), NOTHING, , ) \
    X(170, FinishCommands, void, (), NONE, , ) \
    X(171, InsertCPUFence, uint32_t, (), RETURNS, 0, ) \
    X(172, HasCPUFencePassed, bool, ((uint32_t, fence)), RETURNS, true, ) \
    X(173, WaitOnCPUFence, void, ((uint32_t, fence)), NOTHING, , ) \
    X(174, BeginThreadAccess, void, (), NOTHING, , ) \
    X(175, EndThreadAccess, void, (), NOTHING, , ) \
    X(176, ImmediateVertex, void, ((float, x), (float, y), (float, z)), BASE, , COMMAND(10104, RECORDING, SUBMIT)) \
    X(177, ImmediateNormal, void, ((float, x), (float, y), (float, z)), BASE, , COMMAND(10105, RECORDING, STREAM)) \
    X(178, ImmediateColor, void, ((float, r), (float, g), (float, b), (float, a)), BASE, , COMMAND(10106, RECORDING, STREAM)) \
    X(179, ImmediateTexCoordAll, void, ((float, s), (float, t), (float, r)), BASE, , COMMAND(10107, RECORDING, STREAM)) \
    X(180, ImmediateTexCoord, void, ((int, unit), (float, s), (float, t), (float, r)), BASE, , COMMAND(10108, RECORDING, STREAM)) \
    X(181, ImmediateBegin, void, ((int, mode), (uint32_t, channelMask)), BASE, , COMMAND(10109, RECORDING, SUBMIT)) \
    X(182, ImmediateEnd, void, (), BASE, , COMMAND(10110, RECORDING, SUBMIT)) \
    X(183, ReadbackImage, bool, ((int, x), (int, y), (int, width), (int, height), (uint8_t*, rgba32Pixels)), NONE, , ) \
    X(184, ReadPixels, bool, ((ImageView*, destination), (int, sourceX), (int, sourceY), (int, width), (int, height), (int, destinationX), (int, destinationY)), NONE, , ) \
    X(185, GrabIntoRenderTexture, void, ((RenderSurfaceBase*, colorSurface), (RenderSurfaceBase*, depthSurface), (int, x), (int, y), (int, width), (int, height)), NONE, , ) \
    X(186, SetBuiltinPerDrawConstants, void, (), NONE, , ) \
    X(187, SetStereoBuiltins, void, (), NOTHING, , ) \
    X(188, OnBackBufferSurfacesChanged, void, ((void*, platformSurface)), NOTHING, , ) \
    X(189, ResetFrameStats, void, (), BASE, , COMMAND(10115, REMEMBERED, STREAM)) \
    X(190, BeginFrameStatsTimer, void, (), BASE, , ) \
    X(191, EndFrameStatsTimer, void, (), BASE, , ) \
    X(192, SaveFrameStats, void, (), BASE, , COMMAND(10118, REMEMBERED, STREAM)) \
    X(193, RestoreFrameStats, void, (), BASE, , COMMAND(10119, REMEMBERED, STREAM)) \
    X(194, SynchronizeFrameStats, void, (), NOTHING, , ) \
    X(195, SetDepthBias, void, ((float, bias), (float, slopeBias)), BASE, , COMMAND(10121, AFTER_BASE, STREAM)) \
    X(196, GetDepthBias, void, ((float&, outBias), (float&, outSlopeBias)), BASE, , ) \
    X(197, ReservedOperation197, void, (), NOTHING, , ) \
    X(198, ReservedOperation198, void, (), NOTHING, , ) \
    X(199, ReservedOperation199, void, (), NOTHING, , ) \
    X(200, ReservedOperation200, void, (), NOTHING, , ) \
    X(201, ReservedOperation201, int, (), RETURNS, 0, ) \
    X(202, ReservedOperation202, void, (), NOTHING, , ) \
    X(203, ReservedOperation203, void, (), NOTHING, , ) \
    X(204, ReservedOperation204, void, (), NOTHING, , ) \
    X(205, ReservedOperation205, int, (), RETURNS, 0, ) \
    X(206, SetTextureName, void, ((TextureID, texture), (const char*, name)), NOTHING, , ) \
    X(207, SetRenderSurfaceName, void, ((RenderSurfaceBase*, surface), (const char*, name)), NOTHING, , ) \
    X(208, SetBufferName, void, ((GfxBuffer*, buffer), (const char*, name)), NOTHING, , ) \
    X(209, SetGpuProgramName, void, ((GpuProgram*, program), (const char*, name)), NOTHING, , ) \
    X(210, GetDefaultRTFormat, RenderTextureFormat, (), BASE, , ) \
    X(211, GetDefaultHDRRTFormat, RenderTextureFormat, (), BASE, , ) \
    X(212, GetNativeDevicePointer, void*, (), RETURNS, nullptr, ) \
    X(213, GetNativeTexturePointer, void*, ((TextureID, texture)), RETURNS, nullptr, ) \
    X(214, GetNativeBufferPointer, void*, ((GfxBuffer*, buffer)), RETURNS, nullptr, ) \
    X(215, IssuePluginEventAndData, void, ((GfxPluginEventAndDataFunction, function), (int, eventID), (void*, data), (uint32_t, dataSize)), BASE, , ) \
    X(216, IssuePluginDataEvent, void, ((GfxPluginEventAndDataFunction, function), (void*, data)), BASE, , ) \
    X(217, IssuePluginCustomTextureUpdate, void, ((GfxPluginEventAndDataFunction, function), (void*, updateParams)), BASE, , ) \
    X(218, IssuePluginDeviceEvent, void, ((int, eventType)), BASE, , COMMAND(10162, RECORDING, SUBMIT)) \
    X(219, IssuePluginEvent, void, ((GfxPluginEventFunction, function), (int, eventID)), BASE, , COMMAND(10166, RECORDING, SUBMIT)) \
    X(220, NextComputeBufferID, ComputeBufferID, (), BASE, , ) \
    X(221, FreeComputeBufferID, void, ((ComputeBufferID, id)), NOTHING, , ) \
    X(222, SetComputeBufferData, void, ((GfxBuffer*, buffer), (const void*, data), (uint64_t, size), (uint64_t, offset)), NOTHING, , ) \
    X(223, GetComputeBufferData, void, ((GfxBuffer*, buffer), (void*, destination), (uint64_t, size), (uint64_t, offset)), NOTHING, , ) \
    X(224, SetComputeBufferCounterValue, void, ((GfxBuffer*, buffer), (uint32_t, value)), NOTHING, , COMMAND(10169, RECORDING, STREAM)) \
    X(225, CopyComputeBufferCount, void, ((GfxBuffer*, source), (GfxBuffer*, destination), (uint32_t, destinationOffset)), NOTHING, , COMMAND(10170, RECORDING, STREAM)) \
    X(226, CopyBuffer, void, ((GfxBuffer*, source), (GfxBuffer*, destination)), BASE, , COMMAND(10171, RECORDING, STREAM)) \
    X(227, CreateAsyncReadbackData, GfxAsyncReadbackData*, (), BASE, , ) \
    X(228, DeleteAsyncReadbackData, void, ((GfxAsyncReadbackData*, data)), BASE, , ) \
    X(229, RequestAsyncReadback, void, ((GfxAsyncReadbackData*, data), (const AsyncReadbackRequestDesc*, request)), BASE, , ) \
    X(230, UpdateAsyncReadbackData, void, ((GfxAsyncReadbackData*, data), (bool, wait)), NOTHING, , ) \
    X(231, SetRandomWriteTargetTexture, void, ((int, index), (TextureID, texture)), NOTHING, , COMMAND(10176, REMEMBERED, STREAM)) \
    X(232, SetRandomWriteTargetBuffer, void, ((int, index), (ComputeBufferID, buffer)), NOTHING, , COMMAND(10177, REMEMBERED, STREAM)) \
    X(233, ClearRandomWriteTargets, void, (), NOTHING, , COMMAND(10178, REMEMBERED, STREAM)) \
    X(234, HasRandomWriteTargets, bool, (), RETURNS, false, ) \
    X(235, CreateComputeProgram, ComputeProgramHandle, ((const uint8_t*, code), (uint64_t, codeSize), (const char*, name)), RETURNS, nullptr, ) \
    X(236, DestroyComputeProgram, void, ((ComputeProgramHandle&, program)), NOTHING, , ) \
    X(237, ResolveComputeProgramResources, void, ((ComputeProgramHandle, program), (ComputeShaderKernel*, kernel), (ComputeShaderConstantBuffers*, constantBuffers), (ComputeShaderUniforms*, uniforms), (bool, updateOnly)), NOTHING, , ) \
    X(238, CreateComputeConstantBuffers, void, ((int, count), (const uint32_t*, sizes), (ConstantBufferHandle*, outBuffers)), NOTHING, , ) \
    X(239, DestroyComputeConstantBuffers, void, ((int, count), (ConstantBufferHandle*, buffers)), NOTHING, , ) \
    X(240, SetComputeUniform, void, ((ComputeProgramHandle, program), (const ComputeShaderUniform*, uniform), (uint32_t, byteCount), (const void*, data)), NOTHING, , ) \
    X(241, UpdateComputeConstantBuffers, void, ((int, count), (const ConstantBufferHandle*, buffers), (uint32_t, dirtyMask), (uint64_t, dataSize), (const uint8_t*, data), (const uint32_t*, sizes), (const uint32_t*, offsets), (const int32_t*, bindIndices)), NOTHING, , ) \
    X(242, UpdateComputeResources, void, ((const ComputeResourceBindings&, bindings)), NOTHING, , ) \
    X(243, SetComputeProgram, void, ((ComputeProgramHandle, program)), NOTHING, , ) \
    X(244, DispatchComputeProgram, void, ((ComputeProgramHandle, program), (uint32_t, threadGroupsX), (uint32_t, threadGroupsY), (uint32_t, threadGroupsZ)), NOTHING, , ) \
    X(245, DispatchComputeProgramIndirect, void, ((ComputeProgramHandle, program), (ComputeBufferID, argsBuffer), (uint32_t, argsOffset)), NOTHING, , ) \
    X(246, ExecuteBetweenGPUFences, void, ((int, value)), NOTHING, , COMMAND(10213, RECORDING, STREAM)) \
    X(247, DrawNullGeometry, void, ((int, topology), (int, vertexCount), (int, instanceCount)), NOTHING, , COMMAND(10189, RECORDING, SUBMIT)) \
    X(248, DrawNullGeometryIndirect, void, ((int, topology), (ComputeBufferID, argsBuffer), (uint32_t, argsOffset)), NOTHING, , COMMAND(10190, RECORDING, SUBMIT)) \
    X(249, DrawIndexedNullGeometry, void, ((int, topology), (GfxBuffer*, indexBuffer), (int, indexCount), (int, instanceCount), (int, firstIndex)), NOTHING, , COMMAND(10191, RECORDING, SUBMIT)) \
    X(250, DrawIndexedNullGeometryIndirect, void, ((int, topology), (GfxBuffer*, indexBuffer), (ComputeBufferID, argsBuffer), (uint32_t, argsOffset)), NOTHING, , COMMAND(10192, RECORDING, SUBMIT)) \
    X(251, DiscardBackBuffer, void, ((int, value)), NOTHING, , COMMAND(10195, RECORDING, STREAM)) \
    X(252, ResolveBackBuffer, void, ((int, value)), NOTHING, , COMMAND(10196, RECORDING, STREAM)) \
    X(253, SetSinglePassStereo, void, ((int, mode)), BASE, , ) \
    X(254, ForwardToVRDevice, void, ((uint32_t, valueA), (uint32_t, valueB)), BASE, , COMMAND(10198, RECORDING, SUBMIT)) \
    X(255, ReservedOperation255, bool, (), RETURNS, true, ) \
    X(256, GetBackendFrameValue, uint32_t, (), RETURNS, 0, ) \
    X(257, ReservedOperation257, int, (), RETURNS, 0, ) \
    X(258, QueryBackBufferState, int, ((int, displayIndex)), RETURNS, 0, ) \
    X(259, ConfigureAsyncUpload, void, ((int, timeSliceMS), (const AsyncUploadSettings&, settings)), BASE, , COMMAND(10211, RECORDING, SUBMIT)) \
    X(260, AsyncResourceUpload, void, ((AsyncUploadRequest*, request), (void*, context), (const AsyncUploadSettings&, settings)), BASE, , ) \
    X(261, SaveCachedState, void, ((GfxDeviceCachedState&, outState)), BASE, , ) \
    X(262, RestoreCachedState, void, ((const GfxDeviceCachedState&, state)), BASE, , ) \
    X(263, CopyStateFrom, void, ((GfxDevice*, other)), BASE, , ) \
    X(264, SetRenderThreadID, void, ((ThreadId, thread)), NOTHING, , ) \
    X(265, ExecuteAsyncCommands, void, ((int, count), (GfxAsyncCommandFunction, function), (GfxDeviceAsyncCommand::ArgScratch**, commands), (const GfxDeviceAsyncCommand::Arg*, argument), (const JobFence&, fence)), BASE, , ) \
    X(266, GetDefaultJobsSyncPoint, int, (), RETURNS, 0, ) \
    X(267, CreateResourceProxy, RenderSurfaceBase*, (), RETURNS, nullptr, ) \
    X(268, CopyResourceProxy, void, ((RenderSurfaceBase*&, target), (RenderSurfaceBase*, source), (uint32_t, value)), BASE, , ) \
    X(269, ReleaseResourceProxy, void, ((RenderSurfaceBase*&, proxy)), BASE, , ) \
    X(270, WaitOnGPUFence, void, ((GPUFence*, fence), (int, stage)), NOTHING, , ) \
    X(271, InsertGPUFence, void, ((GPUFence*, fence), (int, stage)), NOTHING, , ) \
    X(272, RunFrameCallbacks, void, (), BASE, , ) \
    X(273, SetRenderTargets, void, ((const RenderTargetSetup&, setup)), NONE, , ) \
    X(274, HasGPUFencePassed, bool, ((GPUFence*, fence)), RETURNS, true, ) \
    X(275, ReleaseGPUFence, void, ((GPUFence*, fence)), NOTHING, , ) \
    X(276, BeginRenderPassImpl, void, ((const RenderPassSetup*, setup)), BASE, , ) \
    X(277, NextSubPassImpl, void, (), BASE, , ) \
    X(278, EndRenderPassImpl, void, ((int, flags)), BASE, , )

// GfxThreadableDevice's own operations, the base of every back end.
#define VELTO_GFX_THREADABLE_OPERATIONS(X) \
    X(279, OnCreatedByClient, void, ((bool, onRenderThread)), NOTHING, , ) \
    X(280, SetShadersThreadable, void, ((GpuProgram* const*, programs), (GpuProgramParameters* const*, parameters), (const uint8_t* const*, values)), NOTHING, , )
// clang-format on

constexpr int kGfxFirstOperationSlot = 2;
// Slots 2 to 278 make 278 - 2 + 1 = 277 rows. GetGfxOperationName also uses the number to choose a
// table: a slot below 2 + 277 = 279 belongs to the device's list, a later one to the threadable
// list. A row added to the device's list raises this count and kGfxOperationSlotCount by one, and
// it moves the slots of the rows after it, including the two in the threadable list. The slot
// numbers quoted in the static_assert messages are plain text and have to be edited by hand.
constexpr int kGfxDeviceOperationCount = 277;
// One past the last slot: 2 for the destructor, 277 for the device and 2 for GfxThreadableDevice
// make 281. It is an exclusive bound, so slot 280 has a name and slot 281 gives null. It counts
// slots and not rows, since the lists together hold 279 rows; a table indexed directly by slot
// needs 281 entries, while a table built from the rows starts at slot 2 and needs the subtraction
// that GetGfxOperationName does.
constexpr int kGfxOperationSlotCount = 281;
// The longest row sets this limit: CopyTextureRegion has seven parameters up to height and five
// for the destination, 7 + 5 = 12. A row with a thirteenth stops the build of
// GfxDeviceOperations.cpp with the operation's name in the message. That message ties the limit to
// what a recorded call holds, so raising the number here also concerns the storage of a recorded
// call. The expansion macros below have room for more elements than this and do not set the limit.
constexpr int kGfxMaxOperationParameters = 12;

// Parameter lists: VELTO_GFX_PARAMETERS params gives "type name, ...",
// VELTO_GFX_ARGUMENTS params "name, ..." and VELTO_GFX_TYPES params
// "type, ...". Each element is expanded by VELTO_GFX_FOR_EACH.
#define VELTO_GFX_PARAMETERS(...) (VELTO_GFX_FOR_EACH(VELTO_GFX_PARAMETER_ONE, __VA_ARGS__))
// A use is written without brackets of its own, as VELTO_GFX_ARGUMENTS parameters. Once the row's
// list has replaced the word parameters, its outer brackets become those of the macro call. For
// SetStencilState the list ((const DeviceStencilState*, state), (int, stencilRef)) passes two
// elements and gives (state, stencilRef). The result has brackets again, so it can stand directly
// after a function's name to make a call, and an empty list gives (), a call without arguments.
// VELTO_GFX_PARAMETERS works the same way for a declaration.
#define VELTO_GFX_ARGUMENTS(...) (VELTO_GFX_FOR_EACH(VELTO_GFX_ARGUMENT_ONE, __VA_ARGS__))
// The result has no brackets around it, unlike the two macros above, because it goes where the
// user already supplies them, such as the template argument list of kGfxParameterCount. There a
// bracketed group would not be read as a list of types. For SetStencilState it gives const
// DeviceStencilState*, int, which counts as 2. An empty list gives no tokens at all, so a user who
// writes something in front of the types has to deal with the comma between them.
#define VELTO_GFX_TYPES(...) VELTO_GFX_FOR_EACH(VELTO_GFX_TYPE_ONE, __VA_ARGS__)
// The element's own brackets supply the two arguments, so (int, eye) becomes int eye. Exactly two
// are accepted, which is why a comma inside a type breaks a row: std::pair<int, int> with a name
// would arrive as three arguments. The name is placed after the whole type, so a type that wraps
// around the name, such as a raw function pointer or an array, cannot be written in a row and
// needs an alias. Pointers, references and const need nothing special.
#define VELTO_GFX_PARAMETER_ONE(type, name) type name
// Drops the type and leaves the bare name, so (uint32_t&, outStride) becomes outStride. Used as an
// argument, that name is an lvalue, so a reference parameter passed on this way still refers to
// the caller's object and an output written by the called function reaches the caller. Since
// declaration and arguments are read from the same field of the row, a forwarding call agrees with
// its declaration in number and order, even after parameters are added or swapped in the row.
#define VELTO_GFX_ARGUMENT_ONE(type, name) name
// Drops the name and keeps the type exactly as the row spells it, with const, pointer and
// reference: (const Matrix4x4f&, matrix) gives const Matrix4x4f& and not Matrix4x4f. Code that
// wants to store a value of the type therefore has to remove the reference and const itself. The
// comma between two types does not come from here but from VELTO_GFX_FOR_EACH_STEP, so this macro
// and its two neighbours must not add one, or the list would hold empty entries.
#define VELTO_GFX_TYPE_ONE(type, name) type

// Delays a macro call by one scan. In VELTO_GFX_FOR_EACH_STEP the name VELTO_GFX_FOR_EACH_AGAIN is
// followed by this word and not by a bracket, so the preprocessor passes it by as an ordinary
// name. This word then turns into (), and the next scan sees a complete call. With () written
// there directly, the call would happen while the step is still being expanded, and the inner step
// would be blocked for good, leaving a list cut off after its first element.
#define VELTO_GFX_PARENS ()
// Scans its argument again and again so that the delayed calls of VELTO_GFX_FOR_EACH_STEP get
// their turn. Each of the three levels below multiplies by four, so one use makes 4 * 4 * 4 = 64
// innermost calls, and each of them is at least one more scan. A list of 12 elements needs 11
// further steps after the first, well within that. If the scans ran out, an unexpanded
// VELTO_GFX_FOR_EACH_AGAIN would stay in the text and the code would not compile.
#define VELTO_GFX_EXPAND(...) VELTO_GFX_EXPAND3(VELTO_GFX_EXPAND3(VELTO_GFX_EXPAND3(VELTO_GFX_EXPAND3(__VA_ARGS__))))
// A macro's arguments are expanded before they are inserted, so the innermost of the four nested
// calls finishes first and its result is the input of the next. The four calls thus act one after
// another, each carrying the list further. Nesting the same name is possible here because the
// inner calls stand in the argument and not in the macro's own replacement text. One call at this
// level reaches 4 * 4 = 16 calls of VELTO_GFX_EXPAND1.
#define VELTO_GFX_EXPAND3(...) VELTO_GFX_EXPAND2(VELTO_GFX_EXPAND2(VELTO_GFX_EXPAND2(VELTO_GFX_EXPAND2(__VA_ARGS__))))
// The levels need different names, since a macro is not expanded again inside its own replacement
// text; VELTO_GFX_EXPAND2 could not call itself to get more scans. To make room for longer lists,
// add a level or widen one: a fifth call on this line would raise the total from 64 to 4 * 4 * 5 =
// 80. The scans are made in full for a list of one element too, and for the lists of all rows, so
// more of them costs compile time.
#define VELTO_GFX_EXPAND2(...) VELTO_GFX_EXPAND1(VELTO_GFX_EXPAND1(VELTO_GFX_EXPAND1(VELTO_GFX_EXPAND1(__VA_ARGS__))))
// Returns its arguments unchanged; the use lies in the scan that happens on the way. A scan that
// finds VELTO_GFX_FOR_EACH_AGAIN followed by () and an argument list turns it into the next step,
// which writes one more element and, if there are others, leaves the next delayed call behind.
// Once no such call is left, further scans change nothing. The arguments have to be variadic,
// because the partly expanded list already contains commas at the top level.
#define VELTO_GFX_EXPAND1(...) __VA_ARGS__
// For an empty list __VA_OPT__ removes the whole body, so the row of FlushDeviceState with ()
// gives no tokens. Without it the step would run on an empty element and leave the bare name of
// the element macro in the code. __VA_OPT__ is a C++20 feature, so the compiler's preprocessor has
// to support it. The element macro must not use VELTO_GFX_FOR_EACH itself, since that name is
// blocked while its own expansion is running.
#define VELTO_GFX_FOR_EACH(macro, ...) __VA_OPT__(VELTO_GFX_EXPAND(VELTO_GFX_FOR_EACH_STEP(macro, __VA_ARGS__)))
// Writes the macro's name in front of the element, whose brackets complete the call, and delays
// the rest. With VELTO_GFX_PARAMETER_ONE and the list (int, eye), (int, kind), the first scan
// leaves int eye, followed by VELTO_GFX_FOR_EACH_AGAIN () and the arguments for (int, kind). The
// next scan ends with int eye, int kind. The comma stands inside __VA_OPT__, so it is written only
// when elements remain and the last one has no comma after it.
#define VELTO_GFX_FOR_EACH_STEP(macro, element, ...) macro element __VA_OPT__(, VELTO_GFX_FOR_EACH_AGAIN VELTO_GFX_PARENS(macro, __VA_ARGS__))
// Gives back the bare name of the step; the argument list that follows the delayed call then makes
// it a call again. The detour is needed because a step that named itself directly would be marked
// during its own expansion, and a name so marked stays unexpanded in later scans as well. Here the
// step's name appears only after the previous step has finished, so it carries no mark. This macro
// takes no arguments: the () before the argument list belongs to it.
#define VELTO_GFX_FOR_EACH_AGAIN() VELTO_GFX_FOR_EACH_STEP

// The rows with a threaded command: VELTO_GFX_THREADED_COMMANDS expands
// VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters),
// which the including file defines, once for each of them in slot order.
#define VELTO_GFX_THREADED_COMMANDS                                                                                                        \
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_THREADED_ROW) VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_THREADED_ROW)
// Pastes the row's last field onto a prefix, and only the field's first word takes part. For
// SetViewport that makes VELTO_GFX_THREADED_ROW_COMMAND(10027, REMEMBERED, STREAM); for an empty
// field the prefix itself is left. Both expand to a call whose bracket is still open, and the end
// of this macro supplies the remaining arguments and the closing bracket. SetViewport ends as
// VELTO_GFX_THREADED_COMMAND(10027, REMEMBERED, STREAM, SetViewport, void, ((const RectInt&,
// rect))). The brackets balance only across these macros, so they have to be changed together.
#define VELTO_GFX_THREADED_ROW(slot, name, returnType, parameters, behaviour, detail, threaded)                                            \
    VELTO_GFX_THREADED_ROW_##threaded name, returnType, parameters)
// Reached by rows with an empty last field, such as Clear and both rows of the threadable list. It
// takes no arguments, since what follows it in the row is the operation's name and not a bracket;
// a macro with parameters would not expand there. Its open bracket is closed at the end of
// VELTO_GFX_THREADED_ROW, so Clear's name, return type and parameter list all become arguments of
// VELTO_GFX_THREADED_SKIP and disappear.
#define VELTO_GFX_THREADED_ROW_ VELTO_GFX_THREADED_SKIP(
// Passes on the three fields of COMMAND and ends with a comma, so that name, return type and
// parameters follow as the fourth to sixth arguments. The parameter list counts as one argument
// because its commas are inside brackets. VELTO_GFX_THREADED_COMMAND is looked up where the list
// is expanded and not here, so a file can define it after including this header, undefine it and
// define it anew for another use. The words for when and then arrive as plain tokens, which that
// macro can paste to choose code.
#define VELTO_GFX_THREADED_ROW_COMMAND(id, when, then) VELTO_GFX_THREADED_COMMAND(id, when, then,
// Takes any number of arguments and yields no tokens, so a row without a command leaves nothing
// behind, not even a separator. The lists put nothing between rows either. Whatever must stand
// between two generated pieces, a semicolon or a comma, therefore belongs in the including file's
// VELTO_GFX_THREADED_COMMAND. If this macro is left without its closing bracket, it swallows the
// text of the rows that follow, so an error in one row can show up far from it.
#define VELTO_GFX_THREADED_SKIP(...)

// The operations by slot: kGfxOp<name>.
enum GfxOperation : uint16_t
{
// Row 30 becomes kGfxOpSetViewMatrix = 30 with a comma after it; C++ allows the comma after the
// last enumerator too. The value is written out and not counted, so moving a row alone does not
// change its number. A name used twice is an error here, as an enumerator cannot be defined again,
// while two names with the same slot would pass and are caught by GfxSlotsAreConsecutive instead.
// The macro is undefined after use because it serves this enumeration alone.
#define VELTO_GFX_OPERATION_ENUM(slot, name, returnType, parameters, behaviour, detail, threaded) kGfxOp##name = slot,
    // The device's list gives 2 to 278 and the threadable list 279 and 280. Values 0 and 1 have no
    // enumerator, since the destructor has no row, so a loop over the operations starts at
    // kGfxFirstOperationSlot and stops before kGfxOperationSlotCount. The fixed type uint16_t lets
    // a GfxOperation hold any 16-bit number, so holding one does not prove that it names an
    // operation. It converts to int by itself and can be given straight to GetGfxOperationName,
    // which answers null for a number past the end.
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_OPERATION_ENUM) VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_OPERATION_ENUM)
#undef VELTO_GFX_OPERATION_ENUM
};

// The operation's name ("SetViewport"); "~GfxDevice" for slots 0 and 1; null
// outside the slots.
const char* GetGfxOperationName(int slot);

// Zero, false or null of an operation's return type; nothing for void.
template <class T> inline T GfxZeroValue()
{
    // The choice is made at compile time and the branch not taken is dropped for that T, so one
    // template serves operations with and without a result. A generated body can return the call's
    // result in both cases, because C++ lets a void function return a void expression. T{} gives 0
    // for int, false for bool and null for a pointer; for a class such as SparseTextureInfo it
    // gives what empty braces make of it, so the class has to allow them.
    if constexpr (std::is_void_v<T>)
        return;
    else
        return T{};
}
