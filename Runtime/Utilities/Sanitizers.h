#pragma once

// VELTO_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer, else 0: gcc
// says so with __SANITIZE_ADDRESS__, clang before version 16 only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELTO_ADDRESS_SANITIZER
#define VELTO_ADDRESS_SANITIZER 0
#endif
