#pragma once

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/CoreString.h"

// A property name is stored as its text, never as its id: ids follow the
// order in which a program happened to register names. The field is a
// "string" ("Array" of "data" chars, aligned after; binary: 32-bit length,
// the bytes, zero padding to 4). Writing stores GetName() ("<noninit>" for no
// name); reading interns the text with Init, registering a name not seen
// before, so the same text read twice gives one id.
template <> struct SerializeTraits<FastPropertyName>
{
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    template <class TransferFunction> static void Transfer(FastPropertyName& data, TransferFunction& transfer)
    {
        core::string text;
        if constexpr (TransferFunction::kIsWriting)
            text = data.GetName();
        transfer.TransferSTLStyleArray(text, kHideInEditor);
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            if (!transfer.DidReadLastField())
                return;
            // Before start-up Init only queues the text, which is this temporary.
            CheckOrReturn(AreShaderPropertyNamesInitialized(), "Shader property names are read before the registry exists");
            data.index = -1;
            data.Init(text.c_str());
        }
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 4;
};
