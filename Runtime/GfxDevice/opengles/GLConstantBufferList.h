#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/Utilities/dynamic_array.h"

// The device's constant buffers (GLSL uniform blocks): a CPU copy per buffer
// id and size, uploaded into a pooled class-8 GL buffer when it changed, and
// bound to its uniform-buffer point. GL thread only.
class GLConstantBufferList
{
public:
    static uint64_t MakeKey(uint32_t id, uint32_t size) { return (static_cast<uint64_t>(size) << 32) | id; }

    struct Record
    {
        Record* eyes[2] = {nullptr, nullptr}; // single-pass stereo variants
        uint8_t* data = nullptr;              // CPU copy, size bytes
        uint32_t size = 0;
        DataBufferGLES* buffer = nullptr;
        int16_t bindingPoint = -1;
        bool dirty = false;
    };

    GLConstantBufferList() = default;
    GLConstantBufferList(const GLConstantBufferList&) = delete;
    GLConstantBufferList& operator=(const GLConstantBufferList&) = delete;
    ~GLConstantBufferList() { Clear(); }

    // An existing key takes the data (when given); a new one gets a record
    // of the key's size with the data or zeros. The record's index.
    int FindOrCreate(uint64_t key, const void* data, uint32_t size);
    int FindIndex(uint64_t key) const;
    void SetBindingPoint(int index, int point);
    // The record bound at point `from` is bound at `to` instead.
    void MoveBinding(int from, int to);
    void ClearBindings();
    // Copies a changed value into the CPU copy and marks it dirty. Refused
    // (false, error logged, nothing changed) for a range past the record's end.
    bool UpdateConstants(int index, uint32_t offset, const void* data, uint32_t size);
    void LinkStereoVariants(uint32_t idA, uint32_t idB, uint32_t idCombined, uint32_t size);
    // Uploads dirty records and binds every record with a binding point; for
    // eye 0 or 1 the eye's variant is used, and with skipEqual a record whose
    // two variants are one record is left alone. Skipped when it would do
    // nothing: a call of the same eye and skipEqual uploaded nothing and
    // found every binding in place, and since then no record has changed
    // and the GL layer's indexed bindings have not moved.
    void UploadAndBind(int eye, bool skipEqual);
    void MarkUsed();
    void Clear();

    size_t Count() const { return m_Entries.size(); }
    const Record& GetRecord(int index) const { return *m_Entries[index].record; }
    uint64_t GetKey(int index) const { return m_Entries[index].key; }
    // The record of that name id (any size) bound to a point, -1 for none.
    int FindBound(uint32_t id) const;

private:
    // UploadAndBind's walk, and what it leaves settled.
    void UploadAndBindAll(int eye, bool skipEqual);

    struct Entry
    {
        uint64_t key;
        Record* record;
    };
    dynamic_array<Entry> m_Entries{kMemGfxDevice};
    // Grows with every change of a record (its data, dirty flag, binding
    // point, buffer, stereo variants) and of the entries.
    uint64_t m_Generation = 1;
    // The last UploadAndBind that did nothing, as above.
    struct Settled
    {
        bool valid = false;
        int eye = 0;
        bool skipEqual = false;
        uint64_t generation = 0;
        const GLApi* api = nullptr;
        uint64_t bindingStamp = 0;
    };
    Settled m_Settled;
};
