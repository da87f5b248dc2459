// The test code's precompiled header (cmake/Velto.cmake): GoogleTest's and the
// standard library's headers that most test sources include. Engine headers
// stay out: one of them changing would rebuild every test, and their names
// would meet the tests' own file-local ones in every batch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
