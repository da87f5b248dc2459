#pragma once

#include <cstdint>

// The options word every transfer carries (TransferFlags) and the per-field
// flags a routine gives a field (FieldMetaFlags). Both are plain 32-bit words:
// the named bits are the ones the transfers and their callers act on; class
// routines and their callers may give meaning to other bits.

using TransferFlags = uint32_t;
enum : TransferFlags
{
    kNoTransferFlags = 0,
    // Set on every read of an object from a serialized file: persistent
    // pointers travel as file-local (file id, path id) pairs.
    kReadWriteFromSerializedFile = 0x1,
    // The JSON transfers drop fields whose own meta flags hold kSkippableField.
    kSkipSkippableFields = 0x2,
    // The type-tree builder numbers no field that carries kUnnumberedField.
    kTypeTreeSkipUnnumberedFields = 0x20,
    // The managed-object executors do not call the scripts' serialization callbacks.
    kDontCallSerializationCallbacks = 0x80,
    // Set on the options of every serialized file when it is opened.
    kSerializedFileOpened = 0x100,
    // The stored data has the other byte order; only the type-converting reader
    // swaps.
    kSwapEndianess = 0x200,
    // The persistent manager builds a class's current tree to compare it with a
    // stored one.
    kBuildTypeTreeForComparison = 0x2000,
    // Class routines leave out the component's game-object reference.
    kIgnoreGameObjectField = 0x4000,
    // Object reads of the persistent manager's load mode 1.
    kLoadThroughPersistentManagerLock = 0x800000,
    // A serialized file's option: its objects are hidden and the file is exempt
    // from the engine-version check.
    kFileHidesObjects = 0x1000000,
};

using FieldMetaFlags = uint32_t;
enum : FieldMetaFlags
{
    kNoFieldMetaFlags = 0,
    // Given to the "Array" node of every string and to typeless blobs.
    kHideInEditor = 0x1,
    // A persistent pointer under this flag is followed by the id collector.
    kStrongPPtrFlag = 0x40,
    // An unsigned 8-bit field that holds a boolean.
    kTreatIntegerValueAsBoolean = 0x100,
    // Gets index -1 when the builder's flags hold kTypeTreeSkipUnnumberedFields.
    kUnnumberedField = 0x1000,
    // The stream position after the field's bytes is rounded up to a multiple of 4.
    kAlignBytesFlag = 0x4000,
    // Some descendant carries kAlignBytesFlag, so the field cannot be skipped by
    // its byte size; the only flag a child does not inherit.
    kAnyChildUsesAlignBytesFlag = 0x8000,
    // A JSON transfer with kSkipSkippableFields drops the field (own flags only).
    kSkippableField = 0x80000,
    // Given by the vector, quaternion and colour types to their own node.
    kTransferUsingFlowMappingStyle = 0x200000,
    // The children "m_FileID" and "m_PathID" of a persistent pointer.
    kPPtrMemberFlags = 0x800001,
    // A 64-bit integer held in JSON as 16 hexadecimal digits.
    kTransferAsHexString = 0x1000000,
};

// The version of a class that states none.
constexpr int kDefaultTransferVersion = 1;
