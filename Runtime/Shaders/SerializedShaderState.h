#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/CoreString.h"

// The render state of a shader pass in the serialized shader form: plain
// numbers, each of which may name a shader property that supplies it
// instead. Property names and tags are stored as their texts, so files never
// depend on run-time ids; reading registers names not seen before.
//
// Each record's Transfer is instantiated for the type-tree build, the binary
// writer, the binary reader and the type-converting reader. None holds
// persistent pointers.

// One number: "val", and "name" ("<noninit>" when the value is a constant).
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value) : val(value) {}

    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Four numbers and the name of a vector property.
struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x;
    SerializedShaderFloatValue y;
    SerializedShaderFloatValue z;
    SerializedShaderFloatValue w;
    FastPropertyName name;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The blend state of one render target.
struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    SerializedShaderFloatValue colMask{15.0f};

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One face's stencil operations.
struct SerializedStencilOp
{
    SerializedShaderFloatValue pass;
    SerializedShaderFloatValue fail;
    SerializedShaderFloatValue zFail;
    SerializedShaderFloatValue comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Tag name to tag value, by id. Stored as "tags", a map of name strings in
// name order; reading adds to (or replaces values in) what the map holds.
struct SerializedTagMap
{
    std::map<ShaderTagID, ShaderTagID> tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

constexpr int32_t kSerializedRenderTargetCount = 8;

// The state of one pass (serialized version 2). Version 1 stored one blend
// state directly in the record; the type-converting reader moves it into
// render target 0 and clears rtSeparateBlend.
struct SerializedShaderState
{
    core::string m_Name;
    SerializedShaderFloatValue zClip;
    SerializedShaderFloatValue zTest;
    SerializedShaderFloatValue zWrite;
    SerializedShaderFloatValue culling;
    SerializedShaderFloatValue offsetFactor;
    SerializedShaderFloatValue offsetUnits;
    SerializedShaderFloatValue alphaToMask;
    SerializedShaderRTBlendState rtBlend[kSerializedRenderTargetCount];
    SerializedStencilOp stencilOp;
    SerializedStencilOp stencilOpFront;
    SerializedStencilOp stencilOpBack;
    SerializedShaderFloatValue stencilReadMask;
    SerializedShaderFloatValue stencilWriteMask;
    SerializedShaderFloatValue stencilRef;
    SerializedShaderFloatValue fogStart;
    SerializedShaderFloatValue fogEnd;
    SerializedShaderFloatValue fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    // When false only render target 0's blend state is used.
    bool rtSeparateBlend = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
