#pragma once

#include <string>
#include <vector>

#include "Tools/BundleMaker/BundleMaker.h"

class EnlightenSceneMapping;

// The GI data folder of a scene whose lightmap settings map renderers to GI
// systems: stand-in data files (GI kit stand-in, Host/GIKit) written by the
// engine's GI data writers, for every system the mapping names (the six
// files of its radiosity hash: "iws", "vis", "rsc", "rgb", "ecm", "caw";
// an 8 x 8 output, the kit id its input hash) and every probe set ("rpc",
// "pos": four probes). The folder of "Assets/Scenes/Name.velto" is
// "Assets/Scenes/GI/Name", as the runtime finds it.
std::string GetSceneGIDataFolder(const std::string& scenePath);
void MakeGIDataFolderFiles(const EnlightenSceneMapping& mapping, const std::string& folder, std::vector<MadeFile>& out);
