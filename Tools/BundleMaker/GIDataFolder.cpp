/*
 * Makes the GI data files for a scene mapping in memory, as names with bytes, using small uniform
 * placeholder content instead of computed lighting. For each distinct system hash it adds six
 * files and for each distinct probe set hash two, each built as a runtime structure and serialized
 * by the matching writer. File names come from the hash and kind below a folder the caller
 * chooses; a helper derives such a folder from a scene path.
 */
#include "Tools/BundleMaker/GIDataFolder.h"

#include <cstring>

#include "Host/GIKit/GIDataObjects.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataWriters.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/Utilities/StringFormat.h"

using namespace Enlighten;

namespace
{
// One edge length for the workspace, the core, the texture and the texel map, so that they agree:
// 8 by 8 gives 64 texels.
constexpr int32_t kOutputSize = 8;
constexpr int32_t kProbeCount = 4;

// The kind's file of the hash in the folder; the data-block kinds carry the
// platform name.
MadeFile& AddFile(std::vector<MadeFile>& out, const std::string& folder, const Hash128& hash, const char* kind, bool platform)
{
    const core::string extension = platform ? Format("%s.%s", kind, GetGIPlatformName(-1)) : core::string(kind);
    // The returned reference points into the vector, and the next call may move its elements.
    // Callers therefore use the bytes within the same statement and do not keep the reference.
    out.emplace_back();
    out.back().name = folder + "/" + MakeGIDataFilePath(hash, extension.c_str()).c_str();
    return out.back();
}

void MakeSystemFiles(const EnlightenSystemInformation& system, const std::string& folder, std::vector<MadeFile>& out)
{
    // Two hashes are at work: this one names the files, while the input system hash is copied into
    // the structures as their system id.
    const Hash128& hash = system.radiositySystemHash;
    // The main blocks below point at these local arrays instead of owning data, so the arrays must
    // live until the writers have run.
    alignas(16) int32_t outputSize[2] = {kOutputSize, kOutputSize};
    alignas(16) uint8_t albedo[16];
    std::memset(albedo, 0xFF, sizeof(albedo));

    InputWorkspace workspace{};
    std::memcpy(workspace.systemId, &system.inputSystemHash, sizeof(workspace.systemId));
    workspace.m_MainBlock.m_DataStart = outputSize;
    workspace.m_MainBlock.m_Length = sizeof(outputSize);
    WriteInputWorkspace(workspace, AddFile(out, folder, hash, "iws", true).bytes);

    const uint8_t visibility[16] = {};
    WriteVisibilityData(visibility, sizeof(visibility), AddFile(out, folder, hash, "vis", false).bytes);

    RadSystemCore core;
    InitRadSystemCore(core);
    std::memcpy(core.systemId, &system.inputSystemHash, sizeof(core.systemId));
    core.m_OutputWidth = kOutputSize;
    core.m_OutputHeight = kOutputSize;
    core.m_MainBlock.m_DataStart = outputSize;
    core.m_MainBlock.m_Length = sizeof(outputSize);
    WriteRadSystemCore(core, AddFile(out, folder, hash, "rsc", true).bytes);

    // Opaque white: 8 * 8 * 4 = 256 bytes of 0xFF.
    std::vector<uint8_t> white(static_cast<size_t>(kOutputSize) * kOutputSize * 4, 0xFF);
    WriteRGBXTexture(kOutputSize, kOutputSize, white.data(), AddFile(out, folder, hash, "rgb", false).bytes);

    GITexelIdMap texels;
    texels.width = kOutputSize;
    texels.height = kOutputSize;
    // Identity map: the entry at index i holds i, from 0 to 63.
    for (uint32_t i = 0; i < static_cast<uint32_t>(kOutputSize * kOutputSize); ++i)
        texels.texels.push_back(i);
    WriteGITexelIdMap(texels, AddFile(out, folder, hash, "ecm", false).bytes);

    ClusterAlbedoWorkspaceMaterialData material{};
    std::memcpy(material.systemId, &system.inputSystemHash, sizeof(material.systemId));
    material.m_MainBlock.m_DataStart = albedo;
    material.m_MainBlock.m_Length = sizeof(albedo);
    WriteClusterAlbedoWorkspaceMaterialData(material, AddFile(out, folder, hash, "caw", false).bytes);
}

void MakeProbeSetFiles(const Hash128& hash, const std::string& folder, std::vector<MadeFile>& out)
{
    RadProbeSetCore core;
    InitRadProbeSetCore(core);
    std::memcpy(core.probeSetId, &hash, sizeof(core.probeSetId));
    core.m_NumProbes = kProbeCount;
    WriteRadProbeSetCore(core, AddFile(out, folder, hash, "rpc", true).bytes);

    ProbeSetPositions positions;
    // Places the probes in a row along x, from (0, 1, 0) to (3, 1, 0), with w at 1. The loop uses
    // the same count as the core, so both files agree.
    for (int32_t i = 0; i < kProbeCount; ++i)
        positions.positions.push_back(Vector4f(static_cast<float>(i), 1.0f, 0.0f, 1.0f));
    WriteProbeSetPositions(positions, AddFile(out, folder, hash, "pos", false).bytes);
}
} // namespace

std::string GetSceneGIDataFolder(const std::string& scenePath)
{
    // "Assets/Scenes/Main.velto" becomes "Assets/Scenes/GI/Main", and "Main.velto" without a
    // folder becomes "GI/Main". The dot is searched in the last part only, so dots in folder names
    // do no harm, and only the last extension is cut.
    const size_t slash = scenePath.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : scenePath.substr(0, slash);
    std::string name = slash == std::string::npos ? scenePath : scenePath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return (parent.empty() ? std::string() : parent + "/") + "GI/" + name;
}

void MakeGIDataFolderFiles(const EnlightenSceneMapping& mapping, const std::string& folder, std::vector<MadeFile>& out)
{
    // File names depend on the hash, so a repeated one would add the same names again. The first
    // occurrence makes the files and later ones are skipped, across systems and probe sets alike.
    std::vector<Hash128> made;
    const auto once = [&made](const Hash128& hash)
    {
        for (const Hash128& seen : made)
            if (seen == hash)
                return false;
        made.push_back(hash);
        return true;
    };
    for (const EnlightenSystemInformation& system : mapping.GetSystems())
        if (once(system.radiositySystemHash))
            MakeSystemFiles(system, folder, out);
    for (const Hash128& hash : mapping.GetProbesets())
        if (once(hash))
            MakeProbeSetFiles(hash, folder, out);
}
