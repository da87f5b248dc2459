#pragma once

#include <string>

// The player's --screenshot-every: the folder is made when missing and must
// take a file (false with the reason otherwise); from then on every K-th
// presented frame is written as "frame_NNNNNN.png", numbered by the presented
// frame from 1, to a temporary name that then replaces the file.
bool PrepareScreenshotFolder(const std::string& folder, std::string* error);
void WriteScreenshotsEvery(const std::string& folder, long every);

// The player's --read-back: at the end of every frame the engine draws (after
// the frame's drawing, before it is presented) the back buffer is read into an
// RGBA32 Texture2D with ReadPixels and the device's flip flag, taken out with
// GetPixels32 and written as a PNG (rows from the top) that replaces the file,
// so after the run the file holds the last frame's read-back. The folder must
// exist and take a file (false with the reason otherwise).
bool PrepareReadBackFile(const std::string& path, std::string* error);
void WriteReadBackEveryFrame(const std::string& path);
