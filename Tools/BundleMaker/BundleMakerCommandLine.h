#pragma once

#include <cstdio>

// The program: BundleMaker --out DIR [--description FILE]
// [--archive none|stored|lz4|lz4hc|lzma] [--force]. Without a description
// the built-in default is made; without --archive the serialized files go
// into the player data archive compressed with LZ4 ("none": loose). --help
// or -h prints the usage line and the options on out. Answers the exit
// code: 0 made (or the help printed); 1 the
// description was refused or a write failed (one line on err naming the
// file, the path in the description and the reason); 2 a bad command line
// (with the usage line) or an existing non-empty folder without --force.
int RunBundleMaker(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
