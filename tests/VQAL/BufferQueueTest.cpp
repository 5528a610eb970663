#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "VQAL/src/BufferQueue/BufferQueue.h"

namespace {

class BufferQueues : public AudioContextTest {
protected:
    void SetUp() override
    {
        AudioContextTest::SetUp();
        pool = new BufferQueuePool;
    }
    void TearDown() override
    {
        delete pool;
        EXPECT_EQ(BufferCount(), 0) << "every queue deletes its two buffers";
        AudioContextTest::TearDown();
    }
    // A queue shared by its decode task and its source.
    BufferQueue* Shared()
    {
        BufferQueue* queue = pool->Acquire();
        queue->AddRef();
        queue->AddRef();
        return queue;
    }
    static void Fill(DataBlock* block, uint64_t bytes)
    {
        block->AddMarker(0, 0);
        block->Advance(bytes);
    }

    BufferQueuePool* pool = nullptr;
};

TEST_F(BufferQueues, NewQueueHasTwoHalvesBoundToTwoBuffers)
{
    EXPECT_EQ(pool->GetQueueCount(), 64u);
    EXPECT_EQ(pool->GetFreeCount(), 64u);
    EXPECT_EQ(BufferCount(), 128);
    BufferQueue* queue = pool->Acquire();
    DataBlock& a = queue->GetDataBlock(0);
    DataBlock& b = queue->GetDataBlock(1);
    EXPECT_EQ(static_cast<uint8_t*>(b.GetData()) - static_cast<uint8_t*>(a.GetData()), 16384);
    EXPECT_EQ(a.GetFreeBytes(), 16384u);
    EXPECT_TRUE(vqalIsBuffer(a.GetBufferId()));
    EXPECT_NE(a.GetBufferId(), b.GetBufferId());
    EXPECT_EQ(queue->GetFreeBlocks(), (std::vector<DataBlock*>{&a, &b}));
    EXPECT_EQ(static_cast<uint8_t*>(a.GetData())[16383], 0) << "sample memory starts zeroed";
}

TEST_F(BufferQueues, DecoderGetsBlocksOnlyWhileTaskAndSourceHoldTheQueue)
{
    BufferQueue* queue = pool->Acquire();
    queue->AddRef();
    EXPECT_EQ(queue->PopFree(), nullptr) << "held by its task only";
    queue->AddRef();
    DataBlock* block = queue->PopFree();
    ASSERT_EQ(block, &queue->GetDataBlock(0));
    Fill(block, 100);
    queue->Release();  // the source lets go while the block is being decoded
    queue->QueueFilled(block);
    EXPECT_TRUE(queue->GetFilledBlocks().empty());
    EXPECT_EQ(block->GetUsedBytes(), 0u) << "its fill is reset";
    EXPECT_TRUE(block->GetMarkers().empty());
    EXPECT_EQ(queue->GetFreeBlocks().size(), 2u);
    queue->Release();
}

TEST_F(BufferQueues, FilledBlocksFlowToTheSourceAndBack)
{
    BufferQueue* queue = Shared();
    DataBlock* first = queue->PopFree();
    DataBlock* second = queue->PopFree();
    EXPECT_EQ(queue->PopFree(), nullptr);
    Fill(second, 8);
    queue->QueueFilled(second);
    Fill(first, 8);
    queue->QueueFilled(first);
    EXPECT_EQ(queue->PopFilled(), second);
    queue->Recycle(second->GetBufferId() + 1000);  // neither block's buffer: nothing
    EXPECT_TRUE(queue->GetFreeBlocks().empty());
    queue->Recycle(second->GetBufferId());
    EXPECT_EQ(queue->GetFreeBlocks(), std::vector<DataBlock*>{second});
    EXPECT_EQ(second->GetUsedBytes(), 0u);

    DataBlock* empty = queue->PopFree();
    queue->ReturnFree(empty);  // decoding produced nothing
    EXPECT_EQ(queue->GetFreeBlocks(), std::vector<DataBlock*>{second});
    queue->Release();
    queue->Release();
}

TEST_F(BufferQueues, ReturnAllFilledKeepsTheFilledOrder)
{
    BufferQueue* queue = Shared();
    DataBlock* first = queue->PopFree();
    DataBlock* second = queue->PopFree();
    Fill(second, 4);
    queue->QueueFilled(second);
    Fill(first, 4);
    queue->QueueFilled(first);
    queue->ReturnAllFilled();
    EXPECT_EQ(queue->GetFreeBlocks(), (std::vector<DataBlock*>{second, first}));
    EXPECT_TRUE(queue->GetFilledBlocks().empty());
    EXPECT_EQ(first->GetUsedBytes() + second->GetUsedBytes(), 0u);
    queue->Release();
    queue->Release();
}

TEST_F(BufferQueues, LastReleaseResetsTheQueueAndReturnsItToThePool)
{
    BufferQueue* queue = Shared();
    DataBlock* block = queue->PopFree();
    Fill(block, 32);
    queue->QueueFilled(block);
    EXPECT_EQ(pool->GetFreeCount(), 63u);
    queue->Release();
    EXPECT_EQ(pool->GetFreeCount(), 63u);
    queue->Release();
    EXPECT_EQ(pool->GetFreeCount(), 64u);
    EXPECT_EQ(queue->GetReferences(), 0);
    EXPECT_EQ(queue->GetFreeBlocks(), (std::vector<DataBlock*>{&queue->GetDataBlock(0), &queue->GetDataBlock(1)}));
    EXPECT_TRUE(queue->GetFilledBlocks().empty());
    EXPECT_EQ(queue->GetDataBlock(0).GetUsedBytes(), 0u);
}

TEST_F(BufferQueues, AcquireBeyondThePoolMakesAQueueAndResizeTrims)
{
    std::vector<BufferQueue*> held;
    for (int i = 0; i < 64; ++i) held.push_back(pool->Acquire());
    EXPECT_EQ(pool->GetFreeCount(), 0u);
    BufferQueue* extra = pool->Acquire();
    EXPECT_EQ(pool->GetQueueCount(), 65u);
    EXPECT_EQ(pool->GetQueue(64), extra);
    extra->AddRef();
    extra->Release();  // made beyond the pool's size, returned like any other
    EXPECT_EQ(pool->GetFreeCount(), 1u);

    BufferQueue* first = pool->GetQueue(0);
    pool->Resize(32);
    EXPECT_EQ(pool->GetQueueCount(), 32u);
    EXPECT_EQ(pool->GetFreeCount(), 32u);
    EXPECT_EQ(pool->GetQueue(0), first);
    EXPECT_EQ(BufferCount(), 64);
    pool->Resize(40);
    EXPECT_EQ(pool->GetQueueCount(), 40u);
    EXPECT_EQ(pool->GetFreeCount(), 40u);
    EXPECT_EQ(pool->Acquire(), first) << "free queues in list order";
}

TEST_F(BufferQueues, BindToAssetNamesBothBuffers)
{
    BufferQueue* queue = pool->Acquire();
    queue->BindToAsset("snd_laser");
    EXPECT_EQ(context->FindBuffer(queue->GetDataBlock(0).GetBufferId())->name, "snd_laser");
    EXPECT_EQ(context->FindBuffer(queue->GetDataBlock(1).GetBufferId())->name, "snd_laser");
}

TEST(BufferQueueWithoutContext, QueuesHaveNoBuffersAndNothingIsRaised)
{
    // No current context: the buffers cannot be made, but no error is raised
    // either; the queue still has its memory and blocks.
    LogCapture log;
    auto* pool = new BufferQueuePool;
    EXPECT_TRUE(LogCapture::lines().empty());
    EXPECT_EQ(pool->GetQueue(0)->GetDataBlock(0).GetBufferId(), 0);
    delete pool;
}

}  // namespace
