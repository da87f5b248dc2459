/*
 * Moves the render state of a shader pass to and from serialized data, with one Transfer per
 * record serving the type-tree build, the writer and both readers. SerializedShaderState::Transfer
 * drives the rest by handing its blend, stencil, tag and number members to the transfer object.
 * The order of the calls is the order of the stored fields, so moving a line changes the format.
 * Tags are turned from ids into names and back on the way.
 */
#include "Runtime/Shaders/SerializedShaderState.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertyNameTransfer.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Works on the outer transfer with no enclosing record, so a top-level "srcBlend" lands in
// blend.srcBlend. The names are spelled out because they must match the version 1 fields.
template <class TransferFunction> void TransferVersion1BlendState(TransferFunction& transfer, SerializedShaderRTBlendState& blend)
{
    transfer.Transfer(blend.srcBlend, "srcBlend");
    transfer.Transfer(blend.destBlend, "destBlend");
    transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blend.blendOp, "blendOp");
    transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(blend.colMask, "colMask");
}
} // namespace

template <class TransferFunction> void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    TRANSFER(val);
    TRANSFER(name);
}

template <class TransferFunction> void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
    TRANSFER(w);
    TRANSFER(name);
}

template <class TransferFunction> void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    TRANSFER(srcBlend);
    TRANSFER(destBlend);
    TRANSFER(srcBlendAlpha);
    TRANSFER(destBlendAlpha);
    TRANSFER(blendOp);
    TRANSFER(blendOpAlpha);
    TRANSFER(colMask);
}

template <class TransferFunction> void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    TRANSFER(pass);
    TRANSFER(fail);
    TRANSFER(zFail);
    TRANSFER(comp);
}

template <class TransferFunction> void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    // Ids can differ between runs, so the stored map is keyed by text. The map is passed on
    // outside both branches, which lets a pass that neither reads nor writes still see the field.
    std::map<core::string, core::string> named;
    if constexpr (TransferFunction::kIsWriting)
    {
        for (const auto& [tag, value] : tags)
            named[GetShaderTagName(tag)] = GetShaderTagName(value);
    }
    transfer.Transfer(named, "tags");
    if constexpr (TransferFunction::kIsReading)
    {
        if (!transfer.DidReadLastField())
            return;
        // Assigns without clearing first: a tag already in the map gets the stored value, and tags
        // absent from the data stay.
        for (const auto& [tag, value] : named)
            tags[GetShaderTagID(tag)] = GetShaderTagID(value);
    }
}

template <class TransferFunction> void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Name);
    // Gives each target its own field, "rtBlend0" to "rtBlend7". The formatted string is a
    // temporary that lives until the end of the statement, long enough for the call.
    for (int32_t i = 0; i < kSerializedRenderTargetCount; ++i)
        transfer.Transfer(rtBlend[i], Format("rtBlend%d", i).c_str());
    TRANSFER(rtSeparateBlend);
    // Pads after the single bool, so the next field starts on an aligned position.
    transfer.Align();
    if (transfer.IsStoredVersion(1))
    {
        // Only target 0 gets the old values; this step leaves targets 1 to 7 alone.
        TransferVersion1BlendState(transfer, rtBlend[0]);
        rtSeparateBlend = false;
    }
    TRANSFER(zClip);
    TRANSFER(zTest);
    TRANSFER(zWrite);
    TRANSFER(culling);
    TRANSFER(offsetFactor);
    TRANSFER(offsetUnits);
    TRANSFER(alphaToMask);
    TRANSFER(stencilOp);
    TRANSFER(stencilOpFront);
    TRANSFER(stencilOpBack);
    TRANSFER(stencilReadMask);
    TRANSFER(stencilWriteMask);
    TRANSFER(stencilRef);
    TRANSFER(fogStart);
    TRANSFER(fogEnd);
    TRANSFER(fogDensity);
    TRANSFER(fogColor);
    TRANSFER(fogMode);
    TRANSFER(gpuProgramID);
    TRANSFER(m_Tags);
    TRANSFER(m_LOD);
    TRANSFER(lighting);
    transfer.Align();
}

// The Transfer bodies live in this source file, so other files can link only to the instantiations
// listed here. A further transfer type needs a line in this macro.
#define VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(Record)                                                                                \
    template void Record::Transfer(TypeTreeBuilder&);                                                                                      \
    template void Record::Transfer(StreamBinaryWriter&);                                                                                   \
    template void Record::Transfer(StreamBinaryReader&);                                                                                   \
    template void Record::Transfer(SafeReader&);

VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(SerializedShaderFloatValue)
VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(SerializedShaderVectorValue)
VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(SerializedShaderRTBlendState)
VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(SerializedStencilOp)
VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(SerializedTagMap)
VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS(SerializedShaderState)

#undef VELTO_INSTANTIATE_SERIALIZED_STATE_TRANSFERS
