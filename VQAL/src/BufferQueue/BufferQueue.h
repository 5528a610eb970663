#pragma once
// The hand-over point between a decode worker and the source that plays its
// output: 32 KiB of sample memory cut into two data blocks, each bound to one
// engine buffer, cycling free -> filled -> queued on the source -> free. Two
// references keep a queue alive (the decode task's and the source's); when the
// last one goes the queue is reset and returns to its pool.
#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "VQAL/src/VQOpenAL/BufferObject.h"

class BufferQueuePool;

class BufferQueue {
public:
    static constexpr uint64_t kBlockBytes = 32768;
    static constexpr uint64_t kDataBlockBytes = kBlockBytes / 2;

    explicit BufferQueue(BufferQueuePool* pool);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    void AddRef();
    void Release();
    // Only while nobody holds the queue; takes no lock.
    void Reset();

    // Decoder side.
    DataBlock* PopFree();
    void QueueFilled(DataBlock* block);
    void ReturnFree(DataBlock* block);
    // Source side.
    DataBlock* PopFilled();
    void Recycle(int32_t bufferId);
    void ReturnAllFilled();

    // Names both buffers after the sound they carry, for diagnostics.
    void BindToAsset(const char* assetName);

    int64_t GetReferences() const { return m_references.load(); }
    DataBlock& GetDataBlock(int index) { return m_dataBlocks[index]; }
    // Snapshots for diagnostics and tests, taken under the lock.
    std::vector<DataBlock*> GetFreeBlocks();
    std::vector<DataBlock*> GetFilledBlocks();

private:
    BufferQueuePool* m_pool;
    uint8_t* m_block = nullptr;
    std::deque<DataBlock*> m_freeBlocks;
    std::deque<DataBlock*> m_filledBlocks;
    DataBlock m_dataBlocks[2];
    void* m_lock = nullptr;
    std::atomic<int64_t> m_references{0};
};

class BufferQueuePool {
public:
    static constexpr uint64_t kInitialQueues = 64;

    BufferQueuePool();
    ~BufferQueuePool();
    BufferQueuePool(const BufferQueuePool&) = delete;
    BufferQueuePool& operator=(const BufferQueuePool&) = delete;

    BufferQueue* Acquire();
    // Only while no queue is held.
    void Resize(uint64_t count);

    // Called by a queue whose last reference went.
    void ReturnQueue(BufferQueue* queue);

    uint64_t GetQueueCount();
    uint64_t GetFreeCount();
    BufferQueue* GetQueue(uint64_t index);

private:
    std::deque<BufferQueue*> m_freeQueues;
    std::vector<BufferQueue*> m_queues;
    void* m_lock = nullptr;
};
