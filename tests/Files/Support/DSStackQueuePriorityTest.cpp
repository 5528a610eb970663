#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DSTestSupport.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"

namespace {

class DsStackQueueTest : public DsTest {};

TEST_F(DsStackQueueTest, StackPushesPopsAndGrowsBy16)
{
    CDS_Stack stack;
    TestValue out;
    EXPECT_FALSE(stack.Pop(&out.v));
    EXPECT_EQ(stack.Top(), nullptr);
    for (int i = 1; i <= 17; ++i) {
        RValue v = Real(i);
        stack.Push(&v);
    }
    EXPECT_EQ(stack.m_capacity, 32);
    EXPECT_EQ(stack.Top()->real, 17);
    ASSERT_TRUE(stack.Pop(&out.v));
    EXPECT_EQ(out.v.real, 17);
    EXPECT_EQ(stack.Top()->real, 16);
    EXPECT_EQ(stack.Size(), 16);
    stack.Clear();
    EXPECT_EQ(stack.m_capacity, 0);
    EXPECT_EQ(stack.m_items, nullptr);
}

// A popped string belongs to the caller alone: copying the stack afterwards
// must not meet it in the freed slot.
TEST_F(DsStackQueueTest, PoppedValuesLeaveNothingBehind)
{
    CDS_Stack stack, copy;
    {
        TestString text("popped");
        stack.Push(&text.v);
        TestValue out;
        stack.Pop(&out.v);
        EXPECT_EQ(out.v.str->m_refCount, 2);
    }
    copy.Copy(&stack);
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.m_capacity, 16);
    EXPECT_EQ(copy.m_items[0].kind, VALUE_REAL);

    CDS_Stack self;
    RValue one = Real(1);
    self.Push(&one);
    self.Copy(&self);
    EXPECT_EQ(self.Size(), 1);
    self.Copy(nullptr);
    EXPECT_EQ(self.Size(), 0);
}

TEST_F(DsStackQueueTest, QueueCompactsOncePastSixteenAndHalfTheTail)
{
    CDS_Queue queue;
    TestValue out;
    EXPECT_FALSE(queue.Dequeue(&out.v));
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    for (int i = 0; i < 40; ++i) {
        RValue v = Real(i);
        queue.Enqueue(&v);
    }
    EXPECT_EQ(queue.m_capacity, 48);
    for (int i = 0; i < 17; ++i) queue.Dequeue(&out.v);
    EXPECT_EQ(queue.m_head, 17);  // above 16, not above 40 / 2
    EXPECT_EQ(queue.m_tail, 40);
    for (int i = 0; i < 3; ++i) queue.Dequeue(&out.v);
    EXPECT_EQ(queue.m_head, 20);
    queue.Dequeue(&out.v);  // the 21st
    EXPECT_EQ(out.v.real, 20);
    EXPECT_EQ(queue.m_head, 0);
    EXPECT_EQ(queue.m_tail, 19);
    EXPECT_EQ(queue.Head()->real, 21);
    EXPECT_EQ(queue.Tail()->real, 39);
    EXPECT_EQ(queue.Size(), 19);
    for (int32_t i = 19; i < queue.m_capacity; ++i) EXPECT_EQ(queue.m_items[i].kind, VALUE_REAL);
    EXPECT_EQ(queue.m_capacity, 48);  // never shrunk
}

TEST_F(DsStackQueueTest, QueueClearKeepsStorageAndCopiesSafely)
{
    CDS_Queue queue, copy;
    TestString text("queued");
    for (int i = 0; i < 3; ++i) queue.Enqueue(&text.v);
    TestValue out;
    queue.Dequeue(&out.v);
    EXPECT_EQ(RValue_StringText(&out.v), std::string("queued"));
    copy.Copy(&queue);
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(copy.m_head, 1);
    EXPECT_EQ(text.v.str->m_refCount, 6);
    copy.Copy(&copy);
    EXPECT_EQ(copy.Size(), 2);
    queue.Clear();
    EXPECT_EQ(queue.m_capacity, 0);
    EXPECT_NE(queue.m_items, nullptr);  // kept for the next enqueue
    EXPECT_EQ(text.v.str->m_refCount, 4);
    queue.Enqueue(&text.v);
    EXPECT_EQ(queue.m_capacity, 16);
    EXPECT_EQ(queue.Head(), queue.Tail());
}

TEST_F(DsStackQueueTest, PriorityTiesGoToTheLowestPosition)
{
    CDS_Priority queue;
    TestValue out;
    RValue_SetReal(&out.v, 9);
    queue.DeleteMax(&out.v);
    EXPECT_EQ(out.v.kind, VALUE_REAL);
    EXPECT_EQ(out.v.real, 0);
    EXPECT_EQ(queue.FindMax(), nullptr);

    const double priorities[] = {5, 7, 7};
    for (int i = 0; i < 3; ++i) {
        RValue value = Real(100 + i), priority = Real(priorities[i]);
        queue.Add(&value, &priority);
    }
    EXPECT_EQ(queue.FindMax()->real, 101);
    EXPECT_EQ(queue.FindMin()->real, 100);
    queue.DeleteMax(&out.v);
    EXPECT_EQ(out.v.real, 101);
    EXPECT_EQ(queue.m_values[1].real, 102);  // the last entry moved into the gap
    EXPECT_EQ(queue.m_values[2].kind, VALUE_REAL);
    EXPECT_EQ(queue.m_values[2].real, 0);
    queue.DeleteMin(&out.v);
    EXPECT_EQ(out.v.real, 100);
    EXPECT_EQ(queue.Size(), 1);
}

TEST_F(DsStackQueueTest, PriorityValueOperationsTouchTheFirstEqualEntry)
{
    CDS_Priority queue;
    RValue a = Real(1), b = Real(2), p1 = Real(10), p2 = Real(20), p3 = Real(30);
    queue.Add(&a, &p1);
    queue.Add(&b, &p2);
    queue.Add(&a, &p3);
    EXPECT_EQ(queue.FindPriority(&a)->real, 10);
    queue.ChangePriority(&a, &p2);
    EXPECT_EQ(queue.m_priorities[0].real, 20);
    EXPECT_EQ(queue.m_priorities[2].real, 30);
    queue.DeleteValue(&a);
    EXPECT_EQ(queue.Size(), 2);
    EXPECT_EQ(queue.FindPriority(&a)->real, 30);  // the second one survived
    RValue missing = Real(5);
    queue.DeleteValue(&missing);
    queue.ChangePriority(&missing, &p1);
    EXPECT_EQ(queue.FindPriority(&missing), nullptr);
    EXPECT_EQ(queue.Size(), 2);

    CDS_Priority texts;
    for (const char* t : {"m", "b", "z"}) {
        TestString priority(t);
        RValue value = Real(t[0]);
        texts.Add(&value, &priority.v);
    }
    EXPECT_EQ(texts.FindMax()->real, 'z');
    EXPECT_EQ(texts.FindMin()->real, 'b');

    CDS_Priority copy;
    copy.Copy(&texts);
    EXPECT_EQ(copy.Size(), 3);
    EXPECT_EQ(copy.FindMin()->real, 'b');
    copy.Copy(&copy);
    EXPECT_EQ(copy.Size(), 3);
    copy.Copy(nullptr);
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.m_values, nullptr);
}

}  // namespace
