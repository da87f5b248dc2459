#pragma once

#include <string>

// The player's --screenshot-every: the folder is made when missing and must
// take a file (false with the reason otherwise); from then on every K-th
// presented frame is written as "frame_NNNNNN.png", numbered by the presented
// frame from 1, to a temporary name that then replaces the file.
bool PrepareScreenshotFolder(const std::string& folder, std::string* error);
void WriteScreenshotsEvery(const std::string& folder, long every);
