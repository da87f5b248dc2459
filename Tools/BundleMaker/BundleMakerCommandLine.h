#pragma once

#include <cstdio>

// The program: BundleMaker --out DIR [--description FILE]
// [--archive none|stored|lz4|lz4hc|lzma] [--force]. Without a description
// the built-in default is made. Answers the exit code: 0 made; 1 the
// description was refused or a write failed (one line on err naming the
// file, the path in the description and the reason); 2 a bad command line
// (with the usage line) or an existing non-empty folder without --force.
int RunBundleMaker(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
