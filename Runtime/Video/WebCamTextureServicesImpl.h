#pragma once

// Fills the internal calls' WebCamTextureServices with the native webcam
// textures and their camera list.
void InstallWebCamTextureServices();
