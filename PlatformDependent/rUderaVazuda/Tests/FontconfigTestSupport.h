#pragma once

#include <string>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

// Fontconfig made current with six DejaVu faces of `folder` and no rules: a
// test's answers then depend on these files only, never on what else the
// machine has installed or how it is configured. A suite's set-up calls it;
// its tear-down calls FcFini (fontconfig keeps the configuration's faces in
// offset-encoded lists the leak checker cannot follow; releasing them all
// keeps the run clean).
inline void UseOnlySixDejaVuFacesForTests(const char* folder)
{
    FcConfig* config = FcConfigCreate();
    ASSERT_NE(config, nullptr);
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",
                             "DejaVuSerif-Bold.ttf"})
    {
        const std::string path = std::string(folder) + file;
        ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) << path;
    }
    ASSERT_TRUE(FcConfigSetCurrent(config));
    FcConfigDestroy(config);
}
