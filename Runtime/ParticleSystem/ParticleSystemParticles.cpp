/*
 * Keeps particles as parallel arrays, one per component, so index i across the arrays is one
 * particle, with light bits, trigger bits and trail rings beside them. Optional channels get their
 * storage when an Add call builds them and raises a flag; Reserve, Resize and CopyParticle consult
 * those flags, so a new channel has to be wired into all of them. A kill moves the last particle
 * into the gap and lowers only the caller's count, leaving the arrays to be shrunk by a later
 * Resize. Script records are copied out and in by index, and collision events need sorting before
 * their messages are sent.
 */
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "Runtime/Allocator/Memory.h"

// Zeroing the counts along with the pointer makes a second call harmless and lets the next Resize
// start as if from an empty set.
void ParticleBitSet::Free()
{
    if (m_Words != nullptr)
        VELTO_FREE(m_Label, m_Words);
    m_Words = nullptr;
    m_BitCount = 0;
    m_WordCount = 0;
}

// Changes the number of bits while keeping the values of those that remain. The fill value matters
// only when growing. A real change of size moves the words to a new block, so pointers to the old
// words do not survive it.
void ParticleBitSet::Resize(size_t bitCount, bool fill)
{
    if (bitCount == m_BitCount)
        return;
    if (bitCount == 0)
        return Free();
    // Rounds up to whole 32-bit words: 32 bits take one word, 33 take two.
    const size_t wordCount = (bitCount + 31) / 32;
    uint32_t* words = static_cast<uint32_t*>(VELTO_MALLOC(m_Label, wordCount * sizeof(uint32_t)));
    const uint32_t fillWord = fill ? ~0u : 0u;
    if (bitCount < m_BitCount)
        std::memcpy(words, m_Words, wordCount * sizeof(uint32_t));
    else
    {
        if (m_WordCount != 0)
            std::memcpy(words, m_Words, m_WordCount * sizeof(uint32_t));
        for (size_t i = m_WordCount; i < wordCount; ++i)
            words[i] = fillWord;
        // The old last word may be partly used, and its unused bits are zero, so a fill of ones
        // has to be merged in above the old count. Growing from 40 to 70 bits with fill leaves 8
        // used bits in word 1: keep is 0xFF, bits 8 to 31 become ones, and word 2 was filled whole
        // by the loop. A remainder of zero means a full word, which must be left alone.
        const size_t usedInLast = m_BitCount & 31;
        if (m_WordCount != 0 && usedInLast != 0)
        {
            const uint32_t keep = (1u << usedInLast) - 1u;
            words[m_WordCount - 1] = (words[m_WordCount - 1] & keep) | (fillWord & ~keep);
        }
    }
    if (m_Words != nullptr)
        VELTO_FREE(m_Label, m_Words);
    m_Words = words;
    m_BitCount = bitCount;
    m_WordCount = wordCount;
    // Bits past the count are held at zero, whichever branch ran. With 70 bits the last word keeps
    // its low 6 bits, mask 0x3F.
    if ((bitCount & 31) != 0)
        m_Words[wordCount - 1] &= (1u << (bitCount & 31)) - 1u;
}

// Grows the table of rings, one row of maxEntries per slot. Neither dimension shrinks, and a row
// has at least 4 entries. Each ring is unrolled on the way, because a position that wrapped at the
// old length would be wrong at the new one.
void ParticleTrailHistory::Resize(size_t slots, size_t requestedMaxEntries)
{
    const size_t newMax = std::max<size_t>({requestedMaxEntries, static_cast<size_t>(maxEntries), 4});
    const size_t newSlots = std::max<size_t>(slots, static_cast<size_t>(slotCount));
    if (newSlots == slotCount && newMax == maxEntries)
        return;
    dynamic_array<ParticleTrailEntry, 16> moved(entries.get_memory_label());
    moved.resize_initialized(newSlots * newMax);
    for (size_t slot = 0; slot < slotCount; ++slot)
    {
        // The entries are written from the start of the new row, so start becomes 0 and head the
        // last one kept: three entries give head 2. An empty ring has its head at newMax - 1, one
        // step behind start around the ring, the same state ClearSlot sets.
        const size_t kept = std::min<size_t>(count[slot], newMax);
        for (size_t age = 0; age < kept; ++age)
            moved[slot * newMax + age] = Entry(slot, age);
        count[slot] = kept;
        start[slot] = 0;
        head[slot] = kept == 0 ? newMax - 1 : kept - 1;
    }
    head.resize_initialized(newSlots, newMax - 1);
    start.resize_initialized(newSlots, 0);
    count.resize_initialized(newSlots, 0);
    // The old entries are replaced, and the two dimensions updated, only after the loop has read
    // the rows through them.
    entries = std::move(moved);
    slotCount = newSlots;
    maxEntries = newMax;
}

void ParticleTrailHistory::ClearSlot(size_t slot)
{
    head[slot] = maxEntries - 1;
    start[slot] = 0;
    count[slot] = 0;
}

// Copies the ring as it lies, wrap included, so head and start stay valid without being
// recomputed. Only live entries are copied: with maxEntries 4, start 3 and count 2 those are
// positions 3 and 0. Both slots must be below slotCount; copying a slot onto itself changes
// nothing.
void ParticleTrailHistory::CopySlot(size_t to, size_t from)
{
    head[to] = head[from];
    start[to] = start[from];
    count[to] = count[from];
    for (size_t age = 0; age < count[from]; ++age)
    {
        const size_t ring = (start[from] + age) % maxEntries;
        entries[to * maxEntries + ring] = entries[from * maxEntries + ring];
    }
}

// maxEntries is left as it was, so a later AddTrailHistory builds rings of the same length.
void ParticleTrailHistory::Free()
{
    entries.clear_dealloc();
    head.clear_dealloc();
    start.clear_dealloc();
    count.clear_dealloc();
    slotCount = 0;
}

// Every member takes the label from the parameter and not from m_Label, so the order in which
// members are initialised does not matter.
ParticleSystemParticles::ParticleSystemParticles(MemLabelId label)
    : position(label), velocity(label), animatedVelocity(label), inheritedEmitterVelocity(label), axisOfRotation(label), rotation(label),
      angularVelocity(label), size(label), noiseSize(label), color(label), randomSeed(label), ribbonGroup(label), agePercent(label),
      invStartLifetime(label), accumulatedNoise(label), currentNoise(label),
      speedModifier(label), emitAccumulator{ParticleFloatArray(label), ParticleFloatArray(label)}, lightBits(label),
      collisionEvents(label), triggerParticleLists{dynamic_array<uint32_t>(label), dynamic_array<uint32_t>(label),
                                                   dynamic_array<uint32_t>(label), dynamic_array<uint32_t>(label)},
      triggerBits(label), trailHistory(label),
      customData{{ParticleFloatArray(label), ParticleFloatArray(label), ParticleFloatArray(label), ParticleFloatArray(label)},
                 {ParticleFloatArray(label), ParticleFloatArray(label), ParticleFloatArray(label), ParticleFloatArray(label)}},
      m_Label(label)
{
}

// Members free themselves in reverse declaration order: custom data first,
// position last.
ParticleSystemParticles::~ParticleSystemParticles() = default;

// Decides which arrays follow the particle count and capacity, since Reserve and Resize both go
// through it. An array skipped here keeps its old size, so the conditions must match those under
// which the Add methods create storage: angularVelocity.x, for one, needs both usesAngularVelocity
// and uses3DRotation. Custom data is absent because its callers loop over it themselves. The
// function has to be generic, as colors, seeds and floats differ in type.
template <class Function> void ParticleSystemParticles::ForEachArray(Function&& fn)
{
    auto all3 = [&fn](ParticleChannel3& channel)
    {
        fn(channel.x);
        fn(channel.y);
        fn(channel.z);
    };
    all3(position);
    all3(velocity);
    all3(animatedVelocity);
    if (usesInheritedEmitterVelocity)
        all3(inheritedEmitterVelocity);
    if (usesAxisOfRotation)
        all3(axisOfRotation);
    fn(rotation.z);
    if (uses3DRotation)
    {
        fn(rotation.x);
        fn(rotation.y);
    }
    if (usesAngularVelocity)
    {
        fn(angularVelocity.z);
        if (uses3DRotation)
        {
            fn(angularVelocity.x);
            fn(angularVelocity.y);
        }
    }
    fn(size.x);
    if (uses3DSize)
    {
        fn(size.y);
        fn(size.z);
    }
    if (usesNoiseSize)
    {
        fn(noiseSize.x);
        if (uses3DSize)
        {
            fn(noiseSize.y);
            fn(noiseSize.z);
        }
    }
    fn(color);
    fn(randomSeed);
    if (usesRibbonGroup)
        fn(ribbonGroup);
    fn(agePercent);
    fn(invStartLifetime);
    if (usesAccumulatedNoise)
        all3(accumulatedNoise);
    if (usesCurrentNoise)
        all3(currentNoise);
    if (usesSpeedModifier)
        fn(speedModifier);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        fn(emitAccumulator[i]);
}

namespace
{
// The slots past the live count within the storage read as zero: the modules
// work on groups of four particles, the last group's padding slots included,
// so a slot the storage reserved is read before any particle is written
// there. Zeroed whenever the storage grows.
template <class Array> void ZeroReservedSlots(Array& array)
{
    if (array.capacity() > array.size())
        std::memset(static_cast<void*>(array.data() + array.size()), 0,
                    (array.capacity() - array.size()) * sizeof(typename Array::value_type));
}

// The widest group a module works on: the noise and orbital kernels run
// eight lanes, the others four. A storage holds whole groups of eight, so
// the last group of a count that is not a multiple stays inside it.
constexpr size_t kParticleGroupWidth = 8;

size_t WholeGroups(size_t count)
{
    // 9 particles give 16 slots, 8 stay at 8 and 0 stays at 0.
    return (count + kParticleGroupWidth - 1) / kParticleGroupWidth * kParticleGroupWidth;
}

template <class Array> void ReserveZeroed(Array& array, size_t capacity)
{
    // An unchanged capacity means reserve had nothing to do, so there are no new slots to clear.
    const size_t before = array.capacity();
    array.reserve(WholeGroups(capacity));
    if (array.capacity() != before)
        ZeroReservedSlots(array);
}

template <class Array> void GrowZeroed(Array& array, size_t count)
{
    // With room to spare nothing is cleared, so slots used earlier may still hold the values of
    // former particles.
    if (array.capacity() >= count)
        return;
    // Going from 8 full slots to 9 asks for 16. The clearing comes before the caller raises the
    // size, so it covers the slot about to become live as well as the padding behind it.
    array.grow_to(WholeGroups(count), true);
    ZeroReservedSlots(array);
}
} // namespace

// Raises the capacity without changing the particle count; a smaller request does nothing.
void ParticleSystemParticles::Reserve(size_t capacity)
{
    if (GetCapacity() >= capacity)
        return;
    ForEachArray([capacity](auto& array) { ReserveZeroed(array, capacity); });
    for (int stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (ParticleFloatArray& array : customData[stream])
                ReserveZeroed(array, capacity);
    // ParticleBitSet::Resize can also shrink, so the comparison is what keeps a larger bit set
    // from being cut down here.
    if (usesLightBits && lightBits.GetBitCount() < capacity)
        lightBits.Resize(capacity, false);
    if (usesTriggerBits && triggerBits.GetBitCount() < capacity)
        triggerBits.Resize(capacity, false);
    if (usesTrailHistory)
        trailHistory.Resize(capacity, trailHistory.maxEntries);
}

// Sets the live count in all arrays in use. Particles added this way get no start values in the
// main arrays, so the caller has to write them; custom data is the exception and is initialised.
// Shrinking drops particles from the end and leaves the bit sets and trail rings at their larger
// size.
void ParticleSystemParticles::Resize(size_t count)
{
    // Read before the arrays change, because the trail loop below needs to know where the new
    // particles begin.
    const size_t old = GetParticleCount();
    if (count == old)
        return;
    ForEachArray(
        [count](auto& array)
        {
            GrowZeroed(array, count);
            array.resize_uninitialized(count);
        });
    if (usesLightBits && lightBits.GetBitCount() < count)
        lightBits.Resize(count, false);
    if (usesTriggerBits && triggerBits.GetBitCount() < count)
        triggerBits.Resize(count, false);
    if (usesTrailHistory)
    {
        if (trailHistory.slotCount < count)
            trailHistory.Resize(count, trailHistory.maxEntries);
        // A slot beyond the old count may still hold the trail of a particle that lived there
        // before, so it is emptied for the new one. When shrinking, old is above count and the
        // loop does not run.
        for (size_t slot = old; slot < count; ++slot)
            trailHistory.ClearSlot(slot);
    }
    for (int stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (ParticleFloatArray& array : customData[stream])
            {
                GrowZeroed(array, count);
                array.resize_initialized(count);
            }
}

namespace
{
// Made again with the storage's capacity and the live count of fill values.
template <class Array, class Value> void CreateArray(Array& array, size_t capacity, size_t count, Value fill)
{
    // Dropping the old storage first discards whatever an earlier use left there, so all live
    // particles begin with the fill value.
    array.clear_dealloc();
    array.reserve(capacity);
    array.resize_initialized(count, fill);
    ZeroReservedSlots(array);
}

// Builds the array as a duplicate of source, for channels split off from an existing one. The two
// must be different arrays, since the target is emptied before source is read.
template <class Array> void CreateCopy(Array& array, const Array& source, size_t capacity)
{
    array.clear_dealloc();
    array.reserve(std::max(capacity, source.size()));
    array.assign(source.begin(), source.end());
    ZeroReservedSlots(array);
}
} // namespace

void ParticleSystemParticles::AddAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    // Live particles get the unit axis (0, 1, 0), not a zero vector, which would have no
    // direction.
    CreateArray(axisOfRotation.x, GetCapacity(), GetParticleCount(), 0.0f);
    CreateArray(axisOfRotation.y, GetCapacity(), GetParticleCount(), 1.0f);
    CreateArray(axisOfRotation.z, GetCapacity(), GetParticleCount(), 0.0f);
    usesAxisOfRotation = true;
}

void ParticleSystemParticles::AddAngularVelocity()
{
    if (usesAngularVelocity)
        return;
    CreateArray(angularVelocity.z, GetCapacity(), GetParticleCount(), 0.0f);
    // The x and y arrays exist only when both angular velocity and 3D rotation are in use.
    // Add3DRotation makes the same test from its side, so the two may be called in either order
    // with the same result.
    if (uses3DRotation)
    {
        CreateArray(angularVelocity.x, GetCapacity(), GetParticleCount(), 0.0f);
        CreateArray(angularVelocity.y, GetCapacity(), GetParticleCount(), 0.0f);
    }
    usesAngularVelocity = true;
}

void ParticleSystemParticles::AddNoiseSize()
{
    if (usesNoiseSize)
        return;
    CreateArray(noiseSize.x, GetCapacity(), GetParticleCount(), 0.0f);
    if (uses3DSize)
    {
        CreateArray(noiseSize.y, GetCapacity(), GetParticleCount(), 0.0f);
        CreateArray(noiseSize.z, GetCapacity(), GetParticleCount(), 0.0f);
    }
    usesNoiseSize = true;
}

void ParticleSystemParticles::Add3DRotation()
{
    if (uses3DRotation)
        return;
    CreateArray(rotation.x, GetCapacity(), GetParticleCount(), 0.0f);
    CreateArray(rotation.y, GetCapacity(), GetParticleCount(), 0.0f);
    if (usesAngularVelocity)
    {
        CreateArray(angularVelocity.x, GetCapacity(), GetParticleCount(), 0.0f);
        CreateArray(angularVelocity.y, GetCapacity(), GetParticleCount(), 0.0f);
    }
    uses3DRotation = true;
}

void ParticleSystemParticles::Add3DSize()
{
    if (uses3DSize)
        return;
    // Copying x keeps particles that are already alive uniform: a size of 2 becomes (2, 2, 2),
    // where a zero fill would flatten them. Noise size is widened the same way.
    CreateCopy(size.y, size.x, GetCapacity());
    CreateCopy(size.z, size.x, GetCapacity());
    if (usesNoiseSize)
    {
        CreateCopy(noiseSize.y, noiseSize.x, GetCapacity());
        CreateCopy(noiseSize.z, noiseSize.x, GetCapacity());
    }
    uses3DSize = true;
}

static void Create3(ParticleChannel3& channel, size_t capacity, size_t count)
{
    CreateArray(channel.x, capacity, count, 0.0f);
    CreateArray(channel.y, capacity, count, 0.0f);
    CreateArray(channel.z, capacity, count, 0.0f);
}

void ParticleSystemParticles::AddInheritedEmitterVelocity()
{
    if (usesInheritedEmitterVelocity)
        return;
    Create3(inheritedEmitterVelocity, GetCapacity(), GetParticleCount());
    usesInheritedEmitterVelocity = true;
}

void ParticleSystemParticles::AddAccumulatedNoise()
{
    if (usesAccumulatedNoise)
        return;
    Create3(accumulatedNoise, GetCapacity(), GetParticleCount());
    usesAccumulatedNoise = true;
}

void ParticleSystemParticles::AddCurrentNoise()
{
    if (usesCurrentNoise)
        return;
    Create3(currentNoise, GetCapacity(), GetParticleCount());
    usesCurrentNoise = true;
}

void ParticleSystemParticles::AddSpeedModifier()
{
    if (usesSpeedModifier)
        return;
    CreateArray(speedModifier, GetCapacity(), GetParticleCount(), 1.0f);
    usesSpeedModifier = true;
}

void ParticleSystemParticles::AddLightBits()
{
    if (usesLightBits)
        return;
    // Resize keeps existing bits and returns at once when the count is unchanged, so the set is
    // freed first to make sure all bits start at zero.
    lightBits.Free();
    lightBits.Resize(GetCapacity(), false);
    usesLightBits = true;
}

void ParticleSystemParticles::AddTrailHistory()
{
    if (usesTrailHistory)
        return;
    trailHistory.Resize(GetCapacity(), trailHistory.maxEntries);
    // Resize carries over the contents of slots that already existed, so each ring is emptied
    // before the history is put to use.
    for (size_t slot = 0; slot < trailHistory.slotCount; ++slot)
        trailHistory.ClearSlot(slot);
    usesTrailHistory = true;
}

void ParticleSystemParticles::AddRibbonGroup()
{
    if (usesRibbonGroup)
        return;
    CreateArray(ribbonGroup, GetCapacity(), GetParticleCount(), 0u);
    usesRibbonGroup = true;
}

void ParticleSystemParticles::AddCustomData(int stream)
{
    // Streams other than 0 and 1 are ignored without any signal, as is a stream already in use.
    if (stream < 0 || stream > 1 || usesCustomData[stream])
        return;
    for (ParticleFloatArray& array : customData[stream])
        CreateArray(array, GetCapacity(), GetParticleCount(), 0.0f);
    usesCustomData[stream] = true;
}

void ParticleSystemParticles::SetCollisionEventsEnabled(bool enabled)
{
    if (enabled == collisionEventsEnabled)
        return;
    collisionEventsEnabled = enabled;
    // Events already gathered are discarded with their storage when collection is turned off.
    if (!enabled)
        collisionEvents.clear_dealloc();
}

void ParticleSystemParticles::SetUsesTriggerBits(bool enabled)
{
    if (enabled == usesTriggerBits)
        return;
    usesTriggerBits = enabled;
    // Freeing before the resize clears the bits on every switch. They are sized to the live count
    // here; Reserve and Resize enlarge them later.
    triggerBits.Free();
    if (enabled)
        triggerBits.Resize(GetParticleCount(), false);
}

// Sets how many accumulators are in use, clamped to the range 0 to kMaxEmitAccumulators. Those
// that remain in use keep their values, and those newly added start at zero for all particles.
void ParticleSystemParticles::SetEmitAccumulatorCount(int count)
{
    count = std::clamp(count, 0, kMaxEmitAccumulators);
    for (int i = emitAccumulatorCount; i < count; ++i)
    {
        // A dropped accumulator keeps its array but is skipped by ForEachArray, so it may have
        // missed a growth of the storage. Going from 2 to 1 and back to 2 with a Reserve in
        // between is such a case.
        if (emitAccumulator[i].capacity() < GetCapacity())
            ReserveZeroed(emitAccumulator[i], GetCapacity());
        emitAccumulator[i].resize_uninitialized(GetParticleCount());
        std::fill(emitAccumulator[i].begin(), emitAccumulator[i].end(), 0.0f);
    }
    emitAccumulatorCount = count;
}

// Overwrites particle to with particle from, in the channels in use; both indices must lie within
// the arrays. Equal indices are harmless, which KillParticle relies on when the last particle
// dies.
void ParticleSystemParticles::CopyParticle(size_t to, size_t from)
{
    auto copy1 = [to, from](auto& array) { array[to] = array[from]; };
    auto copy3 = [&copy1](ParticleChannel3& channel)
    {
        copy1(channel.x);
        copy1(channel.y);
        copy1(channel.z);
    };
    copy3(position);
    copy3(velocity);
    copy3(animatedVelocity);
    if (usesAxisOfRotation)
        copy3(axisOfRotation);
    if (usesInheritedEmitterVelocity)
        copy3(inheritedEmitterVelocity);
    if (usesAccumulatedNoise)
        copy3(accumulatedNoise);
    if (usesCurrentNoise)
        copy3(currentNoise);
    copy1(rotation.z);
    if (uses3DRotation)
    {
        copy1(rotation.x);
        copy1(rotation.y);
    }
    if (usesAngularVelocity)
    {
        copy1(angularVelocity.z);
        if (uses3DRotation)
        {
            copy1(angularVelocity.x);
            copy1(angularVelocity.y);
        }
    }
    copy1(size.x);
    if (uses3DSize)
    {
        copy1(size.y);
        copy1(size.z);
    }
    if (usesNoiseSize)
    {
        copy1(noiseSize.x);
        if (uses3DSize)
        {
            copy1(noiseSize.y);
            copy1(noiseSize.z);
        }
    }
    if (usesSpeedModifier)
        copy1(speedModifier);
    copy1(color);
    copy1(randomSeed);
    copy1(agePercent);
    copy1(invStartLifetime);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        copy1(emitAccumulator[i]);
    if (usesLightBits)
        lightBits.Set(to, lightBits.Get(from));
    if (usesTrailHistory)
        trailHistory.CopySlot(to, from);
    if (usesRibbonGroup)
        copy1(ribbonGroup);
    for (int stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (ParticleFloatArray& array : customData[stream])
                copy1(array);
}

// Removes a particle in constant time at the price of order. After killing index 2 of 5, the
// former particle 4 sits in slot 2 and liveCount is 4, so a loop has to examine slot 2 again
// before moving on. liveCount must be at least 1, or the subtraction wraps.
void ParticleSystemParticles::KillParticle(const ParticleDeathCallback* deathSubEmitters, ParticleSystemParticles& particles, size_t index,
                                           size_t& liveCount)
{
    // The callback runs before the copy, while index still refers to the dying particle's own
    // data.
    if (deathSubEmitters != nullptr && deathSubEmitters->fire != nullptr)
        deathSubEmitters->fire(deathSubEmitters->userData, particles, index);
    particles.CopyParticle(index, liveCount - 1);
    --liveCount;
}

namespace
{
Vector3f Get3(const ParticleChannel3& channel, size_t i)
{
    return Vector3f(channel.x[i], channel.y[i], channel.z[i]);
}
void Set3(ParticleChannel3& channel, size_t i, const Vector3f& value)
{
    channel.x[i] = value.x;
    channel.y[i] = value.y;
    channel.z[i] = value.z;
}
} // namespace

// Fills records from firstIndex on, stopping at the last live particle: with 10 alive, a request
// for 5 from index 8 writes 2 records and leaves the other 3 untouched. Channels not in use are
// mostly replaced by defaults.
void ParticleSystemParticles::CopyToScriptParticles(ScriptParticleRecord* records, size_t count, size_t firstIndex) const
{
    const size_t live = GetParticleCount();
    if (firstIndex >= live)
        return;
    count = std::min(count, live - firstIndex);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t s = firstIndex + i;
        ScriptParticleRecord& r = records[i];
        r.position = Get3(position, s);
        r.velocity = Get3(velocity, s);
        r.animatedVelocity = Get3(animatedVelocity, s);
        r.inheritedEmitterVelocity = usesInheritedEmitterVelocity ? Get3(inheritedEmitterVelocity, s) : Vector3f(0.0f, 0.0f, 0.0f);
        r.axisOfRotation = usesAxisOfRotation ? Get3(axisOfRotation, s) : Vector3f(0.0f, 0.0f, 1.0f);
        // Without 3D rotation only z is stored, so x and y read as zero. Size differs: its single
        // stored value stands for all three axes.
        r.rotation = uses3DRotation ? Get3(rotation, s) : Vector3f(0.0f, 0.0f, rotation.z[s]);
        if (usesAngularVelocity)
            r.angularVelocity = uses3DRotation ? Get3(angularVelocity, s) : Vector3f(0.0f, 0.0f, angularVelocity.z[s]);
        r.size = uses3DSize ? Get3(size, s) : Vector3f(size.x[s], size.x[s], size.x[s]);
        r.color = color[s];
        r.randomSeed = randomSeed[s];
        // Lifetimes are derived from the stored inverse and the age in percent. An inverse of 0.2
        // gives a start lifetime of 5, and age 40 then leaves 5 * 0.6 = 3. An inverse of 0 gives
        // an infinite lifetime.
        r.startLifetime = 1.0f / invStartLifetime[s];
        r.remainingLifetime = r.startLifetime * (agePercent[s] * -0.01f + 1.0f);
        for (int k = 0; k < kMaxEmitAccumulators; ++k)
            r.emitAccumulator[k] = k < emitAccumulatorCount ? emitAccumulator[k][s] : 0.0f;
        r.flags = (uses3DSize ? kScriptParticleUses3DSize : 0u) | (uses3DRotation ? kScriptParticleUses3DRotation : 0u);
    }
}

// Writes records over particles that already exist; the count is not raised, so Resize has to come
// first when there are more. The flags in a record are not read, and values for channels not in
// use are dropped: y and z of a size are lost unless Add3DSize was called before.
void ParticleSystemParticles::CopyFromScriptParticles(const ScriptParticleRecord* records, size_t count, size_t firstIndex)
{
    const size_t live = GetParticleCount();
    if (firstIndex >= live)
        return;
    count = std::min(count, live - firstIndex);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t s = firstIndex + i;
        const ScriptParticleRecord& r = records[i];
        Set3(position, s, r.position);
        Set3(velocity, s, r.velocity);
        Set3(animatedVelocity, s, r.animatedVelocity);
        rotation.z[s] = r.rotation.z;
        if (uses3DRotation)
        {
            rotation.x[s] = r.rotation.x;
            rotation.y[s] = r.rotation.y;
        }
        if (usesAngularVelocity)
        {
            angularVelocity.z[s] = r.angularVelocity.z;
            if (uses3DRotation)
            {
                angularVelocity.x[s] = r.angularVelocity.x;
                angularVelocity.y[s] = r.angularVelocity.y;
            }
        }
        if (usesAxisOfRotation)
            Set3(axisOfRotation, s, r.axisOfRotation);
        if (usesInheritedEmitterVelocity)
            Set3(inheritedEmitterVelocity, s, r.inheritedEmitterVelocity);
        size.x[s] = r.size.x;
        if (uses3DSize)
        {
            size.y[s] = r.size.y;
            size.z[s] = r.size.z;
        }
        color[s] = r.color;
        randomSeed[s] = r.randomSeed;
        const float start = r.startLifetime;
        // Turns the remaining lifetime back into an age: start 5 with 3 remaining gives (5 - 3) /
        // 5 * 100 = 40. Zero and infinity are handled first because the formula could yield 0 / 0
        // or infinity / infinity, which is NaN. The inverse stored below then becomes infinity or
        // 0, and reading it back restores the original start lifetime.
        if (start == 0.0f || start == std::numeric_limits<float>::infinity())
            agePercent[s] = 0.0f;
        else if (r.remainingLifetime <= 0.0f)
            agePercent[s] = kParticleDeadAgePercent;
        else
            agePercent[s] = (start - r.remainingLifetime) / start * 100.0f;
        invStartLifetime[s] = 1.0f / start;
        for (int k = 0; k < emitAccumulatorCount; ++k)
            emitAccumulator[k][s] = r.emitAccumulator[k];
        if (usesTriggerBits)
            triggerBits.Set(s, false);
    }
}

// Brings events of the same body next to each other, which SendCollisionMessages needs. The sort
// is not stable, so events of one body may change their order among themselves.
void ParticleSystemParticles::SortCollisionEvents()
{
    std::sort(collisionEvents.begin(), collisionEvents.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.bodyInstanceID < b.bodyInstanceID; });
}

// Sends one message per body by skipping events whose ID equals the last one sent, which works
// only on a sorted list. IDs 7, 7, 9 lead to two messages. When send returns false the ID is not
// remembered, so the next event of that body tries again.
void ParticleSystemParticles::SendCollisionMessages(const ParticleCollisionMessageSender& sender) const
{
    if (sender.send == nullptr)
        return;
    int32_t lastSent = 0;
    for (const ParticleCollisionEvent& event : collisionEvents)
    {
        if (event.bodyInstanceID == lastSent)
            continue;
        if (sender.send(sender.userData, event.bodyInstanceID))
            lastSent = event.bodyInstanceID;
    }
}

void ParticleSystemParticles::SendTriggerMessage(void (*send)(void* userData), void* userData)
{
    // The callback comes first, and the count and array pointer are fetched afterwards, so changes
    // it makes to the particles are taken into account. The age limit below is applied even
    // without a callback.
    if (send != nullptr)
        send(userData);
    // Whole groups of four, within the reserved slots.
    const size_t groups = std::min((GetParticleCount() + 3) & ~size_t(3), agePercent.capacity());
    // Ages above kParticleDeadAgePercent are lowered to it and smaller ones stay. Zeroed padding
    // slots in the last group are unaffected.
    float* ages = agePercent.data();
    for (size_t i = 0; i < groups; ++i)
        ages[i] = std::min(ages[i], kParticleDeadAgePercent);
}

// Empties the particle lists only; triggerBits keeps its state.
void ParticleSystemParticles::ClearTriggerLists()
{
    for (dynamic_array<uint32_t>& list : triggerParticleLists)
        list.clear();
}
