#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"

// The lattice hash of the improved gradient noise: the published permutation
// of 0..255, stored twice so that an index up to 511 needs no wrap.
#define VELTO_NOISE_PERMUTATION                                                                                                            \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6,  \
        148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136,  \
        171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41,  \
        55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, \
        188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207,  \
        206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167,   \
        43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238,  \
        210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176,    \
        115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

const int32_t kNoisePermutation[512] = {VELTO_NOISE_PERMUTATION, VELTO_NOISE_PERMUTATION};

// The same 256 entries as bytes, for the look-ups in vector registers.
const NoisePermutationBytes kNoisePermutationBytes = {{VELTO_NOISE_PERMUTATION}};

#undef VELTO_NOISE_PERMUTATION

const float kNoiseGradients1D[2] = {1.0f, -1.0f};

// 0.70710677 is the float with bits 0x3F3504F3.
const float kNoiseGradients2D[8][2] = {
    {1.0f, 0.0f},
    {-1.0f, 0.0f},
    {0.0f, 1.0f},
    {0.0f, -1.0f},
    {0.70710677f, 0.70710677f},
    {-0.70710677f, 0.70710677f},
    {0.70710677f, -0.70710677f},
    {-0.70710677f, -0.70710677f},
};

// The twelve cube-edge directions, with four repeated to fill sixteen.
const float kNoiseGradients3D[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
};

// The same rows padded to four floats, for one aligned load per corner.
alignas(16) const float kNoiseGradients3DRows[16][4] = {
    {1, 1, 0, 0}, {-1, 1, 0, 0}, {1, -1, 0, 0}, {-1, -1, 0, 0}, {1, 0, 1, 0}, {-1, 0, 1, 0}, {1, 0, -1, 0}, {-1, 0, -1, 0},
    {0, 1, 1, 0}, {0, -1, 1, 0}, {0, 1, -1, 0}, {0, -1, -1, 0}, {1, 1, 0, 0}, {-1, 1, 0, 0}, {0, -1, 1, 0}, {0, -1, -1, 0},
};

// Row kNoisePermutation[n] & 15 of the padded rows for each n, made once when
// the program starts (the permutation above is constant data by then).
const NoiseCornerRows kNoiseCornerRows = []
{
    NoiseCornerRows table{};
    for (int n = 0; n < 512; ++n)
        for (int k = 0; k < 4; ++k)
            table.rows[n][k] = kNoiseGradients3DRows[kNoisePermutation[n] & 15][k];
    return table;
}();

// Column k of kNoiseGradients3D, sixteen floats, made once when the program
// starts.
const NoiseGradientColumns kNoiseGradientColumns = []
{
    NoiseGradientColumns table{};
    for (int n = 0; n < 16; ++n)
        for (int k = 0; k < 3; ++k)
            table.columns[k][n] = kNoiseGradients3D[n][k];
    return table;
}();
