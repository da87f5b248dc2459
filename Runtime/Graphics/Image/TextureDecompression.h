#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Software decompression of block-compressed texture levels: the console
// warning, the dispatcher that picks a block decoder (TextureBlockDecoders.h)
// for a source and destination format, the block traversal of the ETC and EAC
// decoders and the road to the ASTC codec (libastcenc). The test whether a
// device needs it is NeedsSoftwareDecompression (GfxDevice/
// SoftwareDecompression.h).

// Whether the format is in the set a device may be unable to sample and that
// is decoded here or warned about: 10-12, 24-34, 41-59, 64 and 65.
bool IsSoftwareDecompressionFormat(TextureFormat format);

// Prints the "WARNING: ... is not supported, decompressing texture" line of
// the format's family through PrintConsole.
void PrintDecompressionWarning(TextureFormat format);

// Decodes one level of srcWidth x srcHeight into dst, dstWidth x dstHeight
// pixels of the destination layout with packed rows (dst at least as wide and
// high as the source). True when the source format has a decoder (ETC1, ETC2,
// EAC R11 and RG11 unsigned, PVRTC, ASTC); false with nothing written
// otherwise, for an ASTC block the codec reports an error on, for PVRTC
// sizes that are not powers of two, and for a destination layout too narrow
// for what the decoder writes. src holds the level's blocks.
bool DecodeCompressedImage(TextureFormat srcFormat, TextureFormat dstFormat, int srcWidth, int srcHeight, const uint8_t* src, int dstWidth,
                           int dstHeight, uint8_t* dst);
// The same; the mip level plays no part in the decode.
bool DecodeCompressedImageLevel(TextureFormat srcFormat, TextureFormat dstFormat, int srcWidth, int srcHeight, int mipLevel,
                                const uint8_t* src, int dstWidth, int dstHeight, uint8_t* dst);

// Prepares the ASTC codec's per-block-size state once per process (the flag
// is tested without the lock and again under a process-wide mutex).
void PrepareASTCDecoder();
// Prints "ASTCenc: Internal error: File=%s Line=%d\n": the line for an error
// the ASTC codec reports.
void ASTCInternalErrorHook(const char* file, int line);

// Puts DecodeCompressedImage behind GraphicsFormatImageServices::
// decompressImages (run at start-up).
void InstallTextureDecompressionServices();
