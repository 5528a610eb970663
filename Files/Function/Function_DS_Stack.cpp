// The ds_stack, ds_queue and ds_priority built-ins and the stack entries of
// compiled code. These structures belong to the main thread: no lock.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionDSShared.h"
#include "Files/Function/Function_DS.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"

namespace {

using Stacks = DsFamily<CDS_Stack, &DS_ArgStack>;
using Queues = DsFamily<CDS_Queue, &DS_ArgQueue>;
using Priorities = DsFamily<CDS_Priority, &DS_ArgPriority>;

// ---- Stack.

void F_StackCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    DS_InitHandle(&result, DS_TAG_STACK, DS_CreateStack());
}

void F_StackDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = -1;
    if (DS_ArgStack(arguments, 0, &index) != nullptr) DS_DestroyStack(index);
}

void F_StackPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    CDS_Stack* stack = DS_ArgStack(arguments, 0);
    if (stack == nullptr) return;
    for (int32_t i = 1; i < argc; ++i) stack->Push(&arguments[i]);
}

void F_StackPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Stack* stack = DS_ArgStack(arguments, 0)) stack->Pop(&result);
}

void F_StackTop(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Stack* stack = DS_ArgStack(arguments, 0);
    if (stack == nullptr) return;
    if (RValue* top = stack->Top()) RValue_Assign(&result, top);
}

// ---- Queue.

void F_QueueCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    DS_InitHandle(&result, DS_TAG_QUEUE, DS_CreateQueue());
}

void F_QueueDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = -1;
    if (DS_ArgQueue(arguments, 0, &index) != nullptr) DS_DestroyQueue(index);
}

void F_QueueEnqueue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    CDS_Queue* queue = DS_ArgQueue(arguments, 0);
    if (queue == nullptr) return;
    for (int32_t i = 1; i < argc; ++i) queue->Enqueue(&arguments[i]);
}

void F_QueueDequeue(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Queue* queue = DS_ArgQueue(arguments, 0)) queue->Dequeue(&result);
}

void F_QueueHead(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Queue* queue = DS_ArgQueue(arguments, 0);
    if (queue == nullptr) return;
    if (RValue* head = queue->Head()) RValue_Assign(&result, head);
}

void F_QueueTail(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Queue* queue = DS_ArgQueue(arguments, 0);
    if (queue == nullptr) return;
    if (RValue* tail = queue->Tail()) RValue_Assign(&result, tail);
}

// ---- Priority queue.

void F_PriorityCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    DS_InitHandle(&result, DS_TAG_PRIORITY, DS_CreatePriority());
}

void F_PriorityDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = -1;
    if (DS_ArgPriority(arguments, 0, &index) != nullptr) DS_DestroyPriority(index);
}

void F_PriorityAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) priority->Add(&arguments[1], &arguments[2]);
}

void F_PriorityChangePriority(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) priority->ChangePriority(&arguments[1], &arguments[2]);
}

void F_PriorityFindPriority(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Priority* priority = DS_ArgPriority(arguments, 0);
    if (priority == nullptr) return;
    if (RValue* found = priority->FindPriority(&arguments[1])) RValue_Assign(&result, found);
}

void F_PriorityDeleteValue(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) priority->DeleteValue(&arguments[1]);
}

void F_PriorityDeleteMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) priority->DeleteMin(&result);
}

void F_PriorityDeleteMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) priority->DeleteMax(&result);
}

void F_PriorityFindMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Priority* priority = DS_ArgPriority(arguments, 0);
    if (priority == nullptr) return;
    if (RValue* found = priority->FindMin()) RValue_Assign(&result, found);
}

void F_PriorityFindMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Priority* priority = DS_ArgPriority(arguments, 0);
    if (priority == nullptr) return;
    if (RValue* found = priority->FindMax()) RValue_Assign(&result, found);
}

void F_PriorityRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    CDS_Priority* priority = DS_ArgPriority(arguments, 0);
    if (priority == nullptr) return;
    const char* text = ArgAsString(arguments, 1);
    priority->ReadText(text, argc >= 3 && ArgAsBool(arguments, 2));
}

}  // namespace

void DsStack_RegisterFunctions()
{
    Function_Register("ds_stack_create", F_StackCreate, 0, true);
    Function_Register("ds_stack_destroy", F_StackDestroy, 1, true);
    Function_Register("ds_stack_clear", Stacks::Clear, 1, true);
    Function_Register("ds_stack_copy", Stacks::Copy, 2, true);
    Function_Register("ds_stack_size", Stacks::Size, 1, true);
    Function_Register("ds_stack_empty", Stacks::Empty, 1, true);
    Function_Register("ds_stack_push", F_StackPush, -1, true);
    Function_Register("ds_stack_pop", F_StackPop, 1, true);
    Function_Register("ds_stack_top", F_StackTop, 1, true);
    Function_Register("ds_stack_write", Stacks::Write, 1, true);
    Function_Register("ds_stack_read", Stacks::Read, 2, true);
}

void DsQueue_RegisterFunctions()
{
    Function_Register("ds_queue_create", F_QueueCreate, 0, true);
    Function_Register("ds_queue_destroy", F_QueueDestroy, 1, true);
    Function_Register("ds_queue_clear", Queues::Clear, 1, true);
    Function_Register("ds_queue_copy", Queues::Copy, 2, true);
    Function_Register("ds_queue_size", Queues::Size, 1, true);
    Function_Register("ds_queue_empty", Queues::Empty, 1, true);
    Function_Register("ds_queue_enqueue", F_QueueEnqueue, -1, true);
    Function_Register("ds_queue_dequeue", F_QueueDequeue, 1, true);
    Function_Register("ds_queue_head", F_QueueHead, 1, true);
    Function_Register("ds_queue_tail", F_QueueTail, 1, true);
    Function_Register("ds_queue_write", Queues::Write, 1, true);
    Function_Register("ds_queue_read", Queues::Read, 2, true);
}

void DsPriority_RegisterFunctions()
{
    Function_Register("ds_priority_create", F_PriorityCreate, 0, true);
    Function_Register("ds_priority_destroy", F_PriorityDestroy, 1, true);
    Function_Register("ds_priority_clear", Priorities::Clear, 1, true);
    Function_Register("ds_priority_copy", Priorities::Copy, 2, true);
    Function_Register("ds_priority_size", Priorities::Size, 1, true);
    Function_Register("ds_priority_empty", Priorities::Empty, 1, true);
    Function_Register("ds_priority_add", F_PriorityAdd, 3, true);
    Function_Register("ds_priority_change_priority", F_PriorityChangePriority, 3, true);
    Function_Register("ds_priority_find_priority", F_PriorityFindPriority, 2, true);
    Function_Register("ds_priority_delete_value", F_PriorityDeleteValue, 2, true);
    Function_Register("ds_priority_delete_min", F_PriorityDeleteMin, 1, true);
    Function_Register("ds_priority_delete_max", F_PriorityDeleteMax, 1, true);
    Function_Register("ds_priority_find_min", F_PriorityFindMin, 1, true);
    Function_Register("ds_priority_find_max", F_PriorityFindMax, 1, true);
    Function_Register("ds_priority_write", Priorities::Write, 1, true);
    Function_Register("ds_priority_read", F_PriorityRead, 2, true);
}

// ---- Direct entries.

RValue* DsStackCreate(RValue* result)
{
    RValue_ReleaseIfRef(result);
    DS_InitHandle(result, DS_TAG_STACK, DS_CreateStack());
    return result;
}

void DsStackPush(int32_t count, RValue** values)
{
    if (count < 1) return;
    CDS_Stack* stack = DS_ArgStack(values[0], 0);
    if (stack == nullptr) return;
    for (int32_t i = 1; i < count; ++i) stack->Push(values[i]);
}
