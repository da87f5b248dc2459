#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The compute shader kind "ComputeShader": a compute shader named by the
// entry, made into the start-up assets ("globalgamemanagers.assets"), with
// one variant for OpenGL ES 3.1 and later whose kernels are GLSL compute
// programs (the device reflects their resources when it loads them).
// Parameters: "kernels" (required): [{"name": kernel name, "code": the
// kernel's GLSL text ("#version 310 es" ...)}, ...]. Other members are
// refused.
inline constexpr const char* kComputeShaderKind = "ComputeShader";

void RegisterComputeShaderKind();
