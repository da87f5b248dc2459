#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

// A named asset holding text or raw bytes ("m_Script"), which may contain
// zero bytes; managed code reads it as a string or a byte array.
class TextAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 49;

    TextAsset(MemLabelId label, ObjectCreationMode mode);

    const core::string& GetText() const { return m_Script; }
    void SetText(const char* data, size_t size) { m_Script.assign(data, size); }
    void SetText(const core::string& text) { SetText(text.data(), text.size()); }
    // A new managed Byte array with a copy of every byte of the text; null
    // while the common classes have no Byte.
    ScriptingArrayRef GetBytes() const;

    size_t GetMemorySize() const override { return m_Script.capacity(); }

protected:
    core::string m_Script;
};

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Script, "m_Script", 0x4000000 | kHideInEditor);
}

void RegisterClass_TextAsset(const char* moduleName);
