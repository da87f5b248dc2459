// Fuzz target of the project names: an entered name made safe and a saved
// name's next collision name. The oracle: neither raises; a safe name holds
// no separator, control byte or ".."; the next collision name keeps the
// extension, differs from the name and, for a name made of the safe name,
// holds nothing the safe name did not.
//
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectFilePanel.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteSeeds(const char* folder)
{
    const std::string seeds[] = {"walk", "walk(1)", "a(9223372036854775807)", "a(99999999999999999999)", "../../x", "a/b\\c\t", "", "(3)"};
    int index = 0;
    for (const std::string& seed : seeds)
        WriteFuzzSeed(folder, "seed" + std::to_string(index++), reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
}

[[noreturn]] void Fail(const char* what, const std::string& name)
{
    std::fprintf(stderr, "names: %s for \"%s\"\n", what, name.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string entered(reinterpret_cast<const char*>(data), size);
    const std::string safe = Frames::ProjectFilePanel::SanitiseEnteredName(entered);
    for (const char c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            Fail("a safe name holds a separator or a control byte", entered);
    if (safe.find("..") != std::string::npos)
        Fail("a safe name holds \"..\"", entered);
    const std::string extension = Frames::ProjectPanelTexts::kExtension;
    for (const std::string& name : {safe + extension, entered, entered + extension})
    {
        const std::string next = Frames::ProjectFilePanel::NextCollisionName(name);
        if (name.size() < extension.size())
            continue;
        if (next == name)
            Fail("the next name is the name", name);
        if (next.size() < extension.size() ||
            next.compare(next.size() - extension.size(), extension.size(), name, name.size() - extension.size(), extension.size()) != 0)
            Fail("the next name lost the name's ending", name);
        if (name == safe + extension)
            for (const char c : next)
                if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
                    Fail("the next name of a safe name is not safe", name);
    }
    return 0;
}
