#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The clip kind "AudioClip": one AudioClip named as the entry, made into its
// scene's shared assets, whose encoded data goes to that file's resource
// file ("m_Resource" names it). Parameters:
//   "file": an audio file (WAV, Ogg Vorbis, MP3 or a tracker module) kept as
//   it is; its format, channels, rate and length are what the audio kit reads
//   from it. Or
//   "tone": {"frequency": Hz, "seconds": length, "rate": 44100, "channels":
//   1, "amplitude": 0.5}: a sine written as 16-bit PCM WAV.
//   One of the two is required. "loadType" 0 (decompress on load, the
//   default), 1 (compressed in memory) or 2 (streaming); "preload" (true),
//   "loadInBackground" (false). Other members are refused.
// "m_CompressionFormat" follows the data: 0 PCM (WAV), 1 Vorbis (Ogg), 3 MP3;
// a tracker module keeps 0 with "m_IsTrackerFormat" set.
inline constexpr const char* kAudioClipKind = "AudioClip";

void RegisterAudioClipAssetKind();

// A 16-bit PCM WAV image of a sine (interleaved, every channel alike).
std::vector<uint8_t> MakeToneWav(double frequency, double seconds, int rate, int channels, double amplitude);
