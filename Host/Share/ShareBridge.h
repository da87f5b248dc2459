#pragma once

#include <cstdint>
#include <string>

// The platform's native share bridge, as the app's payloads call it (C
// calling convention, texts zero-terminated UTF-8). Here a committed payload
// becomes a folder in an outbox: "payload.txt" names its kind, its settings
// and its items in order, beside one file per item.
extern "C" {
typedef void (*ShareBridgeCompletionFunction)(intptr_t context);

// Each returns the handle of a new payload (never 0).
intptr_t ShareBridgeCreateSharePayload(const char* subject, ShareBridgeCompletionFunction completion, intptr_t context);
// A null album saves into the library without an album.
intptr_t ShareBridgeCreateSavePayload(const char* album, ShareBridgeCompletionFunction completion, intptr_t context);
intptr_t ShareBridgeCreatePrintPayload(bool greyscale, bool landscape, ShareBridgeCompletionFunction completion, intptr_t context);
void ShareBridgeAddText(intptr_t handle, const char* text);
// width x height pixels of 4 bytes (red, green, blue, alpha), rows from the
// bottom of the image upward; copied before the call returns.
void ShareBridgeAddImage(intptr_t handle, const uint8_t* pixels, int32_t width, int32_t height);
// The file as a media item (image or video); copied at the commit.
void ShareBridgeAddMedia(intptr_t handle, const char* path);
// Writes the payload and gives up the handle; then, on a thread of the
// bridge, calls the completion with the context unless the context is 0.
void ShareBridgeCommit(intptr_t handle);
}

namespace sharebridge
{
// The folder committed payloads go to; until one is set, commits write
// nothing (logged) and still complete.
void SetOutboxFolder(const std::string& folder);
// The folder set (the share sheet and the document picker write there too).
std::string GetOutboxFolder();
// Waits until every payload committed so far is written and completed.
void WaitForCommits();
} // namespace sharebridge
