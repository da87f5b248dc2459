// Fuzz target of the stored font reads followed by the load step: the
// binary and type-converting reads of arbitrary records (any version, either
// byte order), then AwakeAfterLoad, which converts grid fonts, builds the
// glyph lookup and opens a dynamic font's bytes as FreeType faces.
//
// Input: a font stored with its tree (TreeAndBytesInput.h's form).
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/TextRendering/Fuzz/FontFuzzSupport.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using TextRendering::Font;

void WriteFontSeed(const char* folder, const char* name, Font& font, int version)
{
    TypeTree tree;
    GenerateTypeTree(font, tree, kNoTransferFlags);
    tree.GetNode(0).m_Version = static_cast<int16_t>(version);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&font](StreamBinaryWriter& writer) { font.DispatchTransferWrite(writer); });
    WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
}

void WriteFontSeeds(const char* folder)
{
    Font* font = CreateObjectFromCode<Font>();
    font->Reset();
    font->SetName("Seed");
    font->m_FontSize = 16;
    TextRendering::CharacterInfo info;
    info.index = 65;
    info.advance = 9;
    font->GetImpl().m_CharacterRects.push_back(info);
    font->GetImpl().m_KerningValues.push_back(TextRendering::KerningPair{65, 86, -1});
    WriteFontSeed(folder, "static", *font, 5);
    WriteFontSeed(folder, "static-version-4", *font, 4);
    WriteFontSeed(folder, "static-version-1", *font, 1);
    font->GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    font->GetImpl().m_FontNames = {"DejaVu Sans"};
    font->GetImpl().m_FontData = ReadDejaVuSans();
    WriteFontSeed(folder, "dynamic", *font, 5);
    font->GetImpl().m_FontData.resize(4096);
    WriteFontSeed(folder, "dynamic-cut", *font, 5);
    Object::DeleteInstance(font);
}

void ReadAndLoad(Font& font)
{
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    Object::DeleteInstance(&font);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeFontClassesForFuzzing();
    SetGfxDevice(CreateNullGfxDevice());
    WriteFuzzSeedsAndExitWhenAsked(&WriteFontSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, true,
        [](SafeReader& reader)
        {
            Font* font = CreateObjectFromCode<Font>();
            font->DispatchTransferSafeRead(reader);
            ReadAndLoad(*font);
        },
        [](StreamBinaryReader& binary)
        {
            Font* font = CreateObjectFromCode<Font>();
            font->DispatchTransferRead(binary);
            ReadAndLoad(*font);
        });
    return 0;
}
