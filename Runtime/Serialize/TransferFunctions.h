#pragma once

// Every transfer kind, for code that instantiates a class's transfer routine
// for all of them.
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
