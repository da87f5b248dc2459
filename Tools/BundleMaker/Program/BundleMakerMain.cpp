#include <cstdio>

#include "Tools/BundleMaker/BundleMakerCommandLine.h"

int main(int argc, char** argv)
{
    return RunBundleMaker(argc, argv, stdout, stderr);
}
