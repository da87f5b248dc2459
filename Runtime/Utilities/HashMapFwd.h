#pragma once

// Declarations of the engine's hash containers, for headers that only name
// them (a member pointer, a serialization trait); HashMap.h and HashSet.h
// define them.
struct HashKeyEqual;
template <class Key, class Value, class Hasher, class Equal = HashKeyEqual> class HashMap;
template <class Key, class Hasher, class Equal = HashKeyEqual> class HashSet;
