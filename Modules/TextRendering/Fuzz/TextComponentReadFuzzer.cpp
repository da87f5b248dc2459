// Fuzz target of the stored text mesh and GUI text: the binary and
// type-converting reads of arbitrary records (either byte order), then the
// text mesh's regeneration and the GUI text's screen rectangle with a small
// static font, so stored anchors, alignments, sizes, styles and texts of any
// length reach the layout.
//
// Input: a text mesh or GUI text stored with its tree (TreeAndBytesInput.h's
// form); each input is read into both classes.
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Modules/TextRendering/Fuzz/FontFuzzSupport.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
using TextRendering::Font;

Font* s_Font = nullptr;

template <class T> void WriteSeed(const char* folder, const char* name, T& component)
{
    TypeTree tree;
    GenerateTypeTree(component, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes =
        WriteBinaryWith([&component](StreamBinaryWriter& writer) { component.DispatchTransferWrite(writer); });
    WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
}

void WriteSeeds(const char* folder)
{
    TextMesh* textMesh = CreateObjectFromCode<TextMesh>();
    textMesh->Reset();
    textMesh->m_Text = "AB\nA <b>B</b>";
    textMesh->m_Anchor = 4;
    textMesh->m_Alignment = 3;
    WriteSeed(folder, "text-mesh", *textMesh);
    Object::DeleteInstance(textMesh);
    GUIText* guiText = CreateObjectFromCode<GUIText>();
    guiText->Reset();
    guiText->m_Text = "AB\tA";
    guiText->m_Anchor = 8;
    guiText->m_Alignment = 1;
    guiText->m_PixelCorrect = false;
    WriteSeed(folder, "gui-text", *guiText);
    Object::DeleteInstance(guiText);
}

Font& MakeStaticFont()
{
    Font* font = CreateObjectFromCode<Font>();
    font->Reset();
    font->m_FontSize = 16;
    font->m_LineSpacing = 20;
    TextRendering::FontImpl& impl = font->GetImpl();
    for (uint32_t code : {' ', 'A', 'B'})
    {
        TextRendering::CharacterInfo info;
        info.index = code;
        info.advance = 8;
        info.vert = Rectf(0, 10, 8, -10);
        info.uv = Rectf(0, 0, 0.25f, 0.25f);
        impl.m_CharacterRects.push_back(info);
    }
    impl.RebuildGlyphLookup();
    return *font;
}

template <class T> void Use(T& component)
{
    // Stored references point nowhere here: the fuzzed font is the static one.
    component.m_Font = s_Font;
    if constexpr (std::is_same_v<T, TextMesh>)
        component.ApplyToMesh();
    else
        (void)component.GetScreenRect();
    Object::DeleteInstance(&component);
    TextRendering::ClearCachedTextGenerators();
}

template <class T> void ReadBoth(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, true,
        [](SafeReader& reader)
        {
            T* component = CreateObjectFromCode<T>();
            component->DispatchTransferSafeRead(reader);
            Use(*component);
        },
        [](StreamBinaryReader& binary)
        {
            T* component = CreateObjectFromCode<T>();
            component->DispatchTransferRead(binary);
            Use(*component);
        });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeFontClassesForFuzzing();
    SetGfxDevice(CreateNullGfxDevice());
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    s_Font = &MakeStaticFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadBoth<TextMesh>(data, size);
    ReadBoth<GUIText>(data, size);
    return 0;
}
