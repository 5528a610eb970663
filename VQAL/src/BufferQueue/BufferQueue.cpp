#include "VQAL/src/BufferQueue/BufferQueue.h"

#include "VQAL/src/CheckALError.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/vqal.h"

// ---- queue -----------------------------------------------------------------

BufferQueue::BufferQueue(BufferQueuePool* pool) : m_pool(pool)
{
    m_lock = VQAL_MutexOps().create();
    m_block = static_cast<uint8_t*>(VQAL_Allocate(kBlockBytes));
    int32_t ids[2] = {0, 0};
    vqalGenBuffers(2, ids);
    CheckALError("Generating buffers", "VQAL/src/BufferQueue", "BufferQueue", 15);
    for (int i = 0; i < 2; ++i) {
        DataBlock_Init(&m_dataBlocks[i], m_block ? m_block + i * kDataBlockBytes : nullptr,
                       m_block ? kDataBlockBytes : 0, ids[i]);
        m_freeBlocks.push_back(&m_dataBlocks[i]);
    }
}

BufferQueue::~BufferQueue()
{
    int32_t ids[2] = {m_dataBlocks[0].GetBufferId(), m_dataBlocks[1].GetBufferId()};
    vqalDeleteBuffers(2, ids);
    CheckALError("Deleting buffers", "VQAL/src/BufferQueue", "~BufferQueue", 47);
    VQAL_Free(m_block);
    VQAL_MutexOps().destroy(m_lock);
}

void BufferQueue::AddRef() { m_references.fetch_add(1); }

void BufferQueue::Release()
{
    if (m_references.fetch_sub(1) - 1 != 0) return;
    Reset();
    if (m_pool) m_pool->ReturnQueue(this);
}

void BufferQueue::Reset()
{
    m_freeBlocks.clear();
    m_filledBlocks.clear();
    for (DataBlock& block : m_dataBlocks) {
        block.Reset();
        m_freeBlocks.push_back(&block);
    }
    m_references.store(0);
}

DataBlock* BufferQueue::PopFree()
{
    VQALScopedLock lock(m_lock);
    // Only a queue shared by task and source is filled: once the source lets go,
    // the decoder gets nothing more.
    if (m_references.load() < 2 || m_freeBlocks.empty()) return nullptr;
    DataBlock* block = m_freeBlocks.front();
    m_freeBlocks.pop_front();
    return block;
}

void BufferQueue::QueueFilled(DataBlock* block)
{
    if (!block) return;
    VQALScopedLock lock(m_lock);
    if (m_references.load() > 1) {
        m_filledBlocks.push_back(block);
    } else {
        block->Reset();
        m_freeBlocks.push_back(block);
    }
}

void BufferQueue::ReturnFree(DataBlock* block)
{
    if (!block) return;
    block->Reset();
    VQALScopedLock lock(m_lock);
    m_freeBlocks.push_back(block);
}

DataBlock* BufferQueue::PopFilled()
{
    VQALScopedLock lock(m_lock);
    if (m_filledBlocks.empty()) return nullptr;
    DataBlock* block = m_filledBlocks.front();
    m_filledBlocks.pop_front();
    return block;
}

void BufferQueue::Recycle(int32_t bufferId)
{
    VQALScopedLock lock(m_lock);
    for (DataBlock& block : m_dataBlocks) {
        if (block.GetBufferId() != bufferId) continue;
        block.Reset();
        m_freeBlocks.push_back(&block);
        return;
    }
}

void BufferQueue::ReturnAllFilled()
{
    VQALScopedLock lock(m_lock);
    while (!m_filledBlocks.empty()) {
        DataBlock* block = m_filledBlocks.front();
        m_filledBlocks.pop_front();
        block->Reset();
        m_freeBlocks.push_back(block);
    }
}

void BufferQueue::BindToAsset(const char* assetName)
{
    for (DataBlock& block : m_dataBlocks) vqalBufferSetName(block.GetBufferId(), assetName);
}

std::vector<DataBlock*> BufferQueue::GetFreeBlocks()
{
    VQALScopedLock lock(m_lock);
    return {m_freeBlocks.begin(), m_freeBlocks.end()};
}

std::vector<DataBlock*> BufferQueue::GetFilledBlocks()
{
    VQALScopedLock lock(m_lock);
    return {m_filledBlocks.begin(), m_filledBlocks.end()};
}

// ---- pool ------------------------------------------------------------------

BufferQueuePool::BufferQueuePool()
{
    m_lock = VQAL_MutexOps().create();
    for (uint64_t i = 0; i < kInitialQueues; ++i) {
        auto* queue = new BufferQueue(this);
        m_queues.push_back(queue);
        m_freeQueues.push_back(queue);
    }
}

BufferQueuePool::~BufferQueuePool()
{
    for (BufferQueue* queue : m_queues) delete queue;
    m_queues.clear();
    m_freeQueues.clear();
    VQAL_MutexOps().destroy(m_lock);
}

BufferQueue* BufferQueuePool::Acquire()
{
    {
        VQALScopedLock lock(m_lock);
        if (!m_freeQueues.empty()) {
            BufferQueue* queue = m_freeQueues.front();
            m_freeQueues.pop_front();
            return queue;
        }
    }
    // Making a queue generates buffers under the context lock, which must never
    // be taken while the pool lock is held on a path that can meet a source stop.
    auto* queue = new BufferQueue(this);
    VQALScopedLock lock(m_lock);
    m_queues.push_back(queue);
    return queue;
}

void BufferQueuePool::Resize(uint64_t count)
{
    VQALScopedLock lock(m_lock);
    m_freeQueues.clear();
    while (m_queues.size() < count) m_queues.push_back(new BufferQueue(this));
    while (m_queues.size() > count) {
        delete m_queues.back();
        m_queues.pop_back();
    }
    m_freeQueues.assign(m_queues.begin(), m_queues.end());
}

void BufferQueuePool::ReturnQueue(BufferQueue* queue)
{
    VQALScopedLock lock(m_lock);
    m_freeQueues.push_back(queue);
}

uint64_t BufferQueuePool::GetQueueCount()
{
    VQALScopedLock lock(m_lock);
    return m_queues.size();
}

uint64_t BufferQueuePool::GetFreeCount()
{
    VQALScopedLock lock(m_lock);
    return m_freeQueues.size();
}

BufferQueue* BufferQueuePool::GetQueue(uint64_t index)
{
    VQALScopedLock lock(m_lock);
    return index < m_queues.size() ? m_queues[index] : nullptr;
}
