#pragma once

#include <cstddef>
#include <cstdint>

// The CPU block decoders behind the texture decompression
// (TextureDecompression.h): ETC1/ETC2 colour blocks (with punch-through
// alpha), EAC blocks (8-bit arithmetic, for the alpha of ETC2 RGBA and for the
// R11 and RG11 formats) and PVRTC at 2 and 4 bits per pixel. Nothing here
// allocates; every temporary lives on the stack.
//
// A block half is one 64-bit number whose most significant byte is the first
// stored byte. Every ETC and EAC decode turns the whole 4 x 4 block into a
// 16-pixel temporary (pixel (x, y) uses index bits 4x + y) and copies the top
// left columns x rows of it to the destination, whose rows are pitch bytes
// apart, converting to the destination layout.

// Reads the 8 bytes at source as one big-endian 64-bit block half.
uint64_t ReadTextureBlockHalf(const uint8_t* source);

// The signature every block decode shares: the half, the address of the
// block's top-left destination pixel, the destination row pitch in bytes, the
// block size (4, 4), the columns and rows to write and the destination pixel
// size in bytes.
using TextureBlockDecodeFunction = void (*)(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight,
                                            int columns, int rows, int pixelSize);

// ETC2 RGB (and ETC1) colour block: to RGB565 words, to RGBA bytes with alpha
// 255.
void DecodeETC2RGBToRGB565(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                           int pixelSize);
void DecodeETC2RGBToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                         int pixelSize);
// ETC2 punch-through alpha colour block: to RGBA4444 words (alpha 15 or 0),
// to RGBA bytes (alpha 255 or 0).
void DecodeETC2PunchThroughToRGBA4444(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns,
                                      int rows, int pixelSize);
void DecodeETC2PunchThroughToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns,
                                  int rows, int pixelSize);
// ETC2 RGBA: the EAC alpha half writes the whole RGBA4444 word (alpha in the
// low nibble, colour bits 0) or the A byte; the colour half then fills the
// R, G, B nibbles (keeping the low nibble) or the R, G, B bytes.
void DecodeEACAlphaToRGBA4444(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                              int pixelSize);
void DecodeETC2ColorIntoRGBA4444(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns,
                                 int rows, int pixelSize);
void DecodeEACAlphaToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                          int pixelSize);
void DecodeETC2ColorIntoRGBA(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                             int pixelSize);
// EAC R11 and RG11: R to RGBA writes (0, 0, 0, 255) then the R byte; G into
// RGBA only the G byte; a channel to one byte writes the byte at the pixel's
// start (R8, or byte 0 of the two-byte R, G layout); G into two bytes writes
// byte 1.
void DecodeEACRToRGBA(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                      int pixelSize);
void DecodeEACGIntoRGBA(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                        int pixelSize);
void DecodeEACChannelToByte(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                            int pixelSize);
void DecodeEACGIntoTwoBytes(uint64_t half, uint8_t* destination, size_t pitch, int blockWidth, int blockHeight, int columns, int rows,
                            int pixelSize);

// The whole 4 x 4 block as R, G, B, A bytes, rows of 4 pixels (what the
// decodes above copy from).
void DecodeETC2ColorBlock(uint64_t half, uint8_t pixels[64]);
void DecodeETC2PunchThroughBlock(uint64_t half, uint8_t pixels[64]);
// The 16 EAC values, pixel (x, y) at y * 4 + x.
void DecodeEACBlock(uint64_t half, uint8_t values[16]);

// PVRTC of width x height pixels (powers of two) at 2 or 4 bits per pixel
// into RGBA bytes, rows destinationWidth x 4 bytes apart. The source holds
// max(2, width / block width) x max(2, height / 4) blocks in Morton order.
void DecodePVRTC(const uint8_t* source, int width, int height, bool twoBitsPerPixel, uint8_t* destination, int destinationWidth);
// The Morton index of block (blockX, blockY) in a grid of blocksX x blocksY
// (both powers of two).
uint32_t GetPVRTCBlockIndex(uint32_t blockX, uint32_t blockY, uint32_t blocksX, uint32_t blocksY);
