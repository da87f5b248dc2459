#include "Shell/PlayerScreenshots.h"

#include <cstdio>
#include <filesystem>

#include "Host/iOS/FrameSink.h"

bool PrepareScreenshotFolder(const std::string& folder, std::string* error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    const std::string probe = (std::filesystem::path(folder) / ".velto-write-test").string();
    std::FILE* file = code ? nullptr : std::fopen(probe.c_str(), "wb");
    if (file == nullptr)
    {
        *error = "cannot write screenshots into " + folder;
        return false;
    }
    std::fclose(file);
    std::filesystem::remove(probe, code);
    return true;
}

void WriteScreenshotsEvery(const std::string& folder, long every)
{
    ios::FrameSink& sink = ios::FrameSink::Main();
    sink.SetKeepsEveryFrame(true);
    sink.SetPresentObserver(
        [folder, every](const ios::FrameImage& frame, uint64_t number)
        {
            if (every <= 0 || number % static_cast<uint64_t>(every) != 0)
                return;
            char name[32];
            std::snprintf(name, sizeof(name), "frame_%06llu.png", static_cast<unsigned long long>(number));
            const std::string path = (std::filesystem::path(folder) / name).string();
            if (!ios::WritePng(path, frame))
                std::fprintf(stderr, "velto-player: could not write %s\n", path.c_str());
        });
}
