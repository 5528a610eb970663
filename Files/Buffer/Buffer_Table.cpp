// The buffer table: slots are indices, a reserved slot holds a marker that is
// no buffer so that another thread cannot take it while its buffer is built.
#include <cstring>
#include <mutex>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

IBuffer** g_slots = nullptr;
int32_t g_slotCount = 0;
// The marker of a reserved slot: its address only.
char g_reservedMarker;
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(&g_reservedMarker);

RunnerMutex g_allocMutex;
RunnerMutex g_frameMutex;
std::once_flag g_locksMade;

class AllocLock {
public:
    AllocLock()
    {
        Buffer_InitLocks();
        RunnerMutex_Lock(&g_allocMutex);
    }
    ~AllocLock() { RunnerMutex_Unlock(&g_allocMutex); }
    AllocLock(const AllocLock&) = delete;
    AllocLock& operator=(const AllocLock&) = delete;
};

// Empties a slot and gives back its buffer (callers hold the lock).
IBuffer* TakeSlot(int32_t index)
{
    if (index < 0 || index >= g_slotCount) return nullptr;
    IBuffer* buffer = g_slots[index];
    g_slots[index] = nullptr;
    return buffer == kReserved ? nullptr : buffer;
}

}  // namespace

void Buffer_InitLocks()
{
    std::call_once(g_locksMade, [] {
        RunnerMutex_Create(&g_allocMutex, "Buffer_Alloc");
        RunnerMutex_Create(&g_frameMutex, "g_pBufferMutex");
    });
}

RunnerMutex* Buffer_FrameMutex()
{
    Buffer_InitLocks();
    return &g_frameMutex;
}

int32_t Buffer_AllocIndex()
{
    AllocLock lock;
    for (int32_t i = 0; i < g_slotCount; ++i) {
        if (g_slots[i] == nullptr) {
            g_slots[i] = kReserved;
            return i;
        }
    }
    const int32_t grown = g_slotCount == 0 ? 32 : g_slotCount * 2;
    auto** slots = static_cast<IBuffer**>(
        MemoryManager_Allocate(uint64_t(grown) * sizeof(IBuffer*), __FILE__, __LINE__, true));
    if (g_slotCount > 0) std::memcpy(slots, g_slots, size_t(g_slotCount) * sizeof(IBuffer*));
    MemoryManager_Free(g_slots);
    g_slots = slots;
    const int32_t index = g_slotCount;
    g_slotCount = grown;
    g_slots[index] = kReserved;
    return index;
}

void Buffer_StoreAt(int32_t index, IBuffer* buffer)
{
    AllocLock lock;
    if (index >= 0 && index < g_slotCount) g_slots[index] = buffer;
}

int32_t Buffer_Adopt(IBuffer* buffer)
{
    const int32_t index = Buffer_AllocIndex();
    Buffer_StoreAt(index, buffer);
    return index;
}

int32_t Buffer_Create(int32_t size, uint32_t kind, int32_t alignment)
{
    if (kind > buffer_vbuffer) {
        RuntimeError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                     "buffer_vbuffer");
        return -1;
    }
    const int32_t index = Buffer_AllocIndex();
    IBuffer* buffer = kind == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(size, kind, alignment))
                                          : new Buffer_Standard(size, kind, alignment);
    Buffer_StoreAt(index, buffer);
    return index;
}

int32_t Buffer_CreateFromMemory(void* bytes, int32_t size, bool owns, uint32_t kind, int32_t alignment)
{
    if (kind > buffer_vbuffer) return Buffer_Create(size, kind, alignment);
    IBuffer* buffer;
    if (kind == buffer_fast) {
        buffer = new Buffer_Fast(size, kind, alignment);
        buffer->WriteArray(buffer_u8, static_cast<const uint8_t*>(bytes), size);
    } else {
        buffer = new Buffer_Standard(bytes, size, kind, alignment, owns);
    }
    buffer->usedSize = buffer->size;
    return Buffer_Adopt(buffer);
}

IBuffer* GetIBuffer(int32_t index)
{
    if (index < 0 || index >= g_slotCount) return nullptr;
    IBuffer* buffer = g_slots[index];
    return buffer == kReserved ? nullptr : buffer;
}

int32_t Buffer_TableSize() { return g_slotCount; }

void* const* Buffer_TableSlots() { return reinterpret_cast<void* const*>(g_slots); }

void Buffer_Free(int32_t index)
{
    IBuffer* buffer;
    {
        AllocLock lock;
        buffer = TakeSlot(index);
    }
    delete buffer;
}

void Buffer_Delete(int32_t index)
{
    IBuffer* buffer = nullptr;
    int32_t holders = 0;
    {
        AllocLock lock;
        IBuffer* held = GetIBuffer(index);
        if (held == nullptr) return;
        holders = (held->useCount > 0 ? held->useCount : 0) + (held->audioUseCount > 0 ? held->audioUseCount : 0);
        if (holders == 0) buffer = TakeSlot(index);
    }
    if (buffer == nullptr) {
        RuntimeError("Cannot delete buffer, it's in use by %d others", holders);
        return;
    }
    delete buffer;
}

int32_t Buffer_WriteArray(int32_t index, const void* bytes, int32_t size)
{
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        RuntimeError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteArray(buffer_u8, static_cast<const uint8_t*>(bytes), size);
}

int32_t Buffer_WriteValue(int32_t index, int32_t dataType, const RValue* value)
{
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        RuntimeError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(dataType, value);
}

int32_t Buffer_CountLive(int32_t* highest, int32_t* allocated)
{
    int32_t live = 0;
    int32_t top = -1;
    for (int32_t i = 0; i < g_slotCount; ++i) {
        if (GetIBuffer(i) == nullptr) continue;
        ++live;
        top = i;
    }
    if (highest != nullptr) *highest = top;
    if (allocated != nullptr) *allocated = g_slotCount;
    return live;
}

void Buffer_FreeAll()
{
    for (int32_t i = 0; i < g_slotCount; ++i) Buffer_Free(i);
    // The next game starts with an empty table.
    AllocLock lock;
    MemoryManager_Free(g_slots);
    g_slots = nullptr;
    g_slotCount = 0;
}

void Buffer_InitRef(RValue* out, int32_t index)
{
    RValue_SetRef(out, REFTYPE_TAG_BUFFER, index);
}
