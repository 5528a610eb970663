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

void F_StackClear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Stack* stack = DS_ArgStack(arguments, 0)) stack->Clear();
}

void F_StackCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Stack* destination = DS_ArgStack(arguments, 0);
    if (destination == nullptr) return;
    if (CDS_Stack* source = DS_ArgStack(arguments, 1)) destination->Copy(source);
}

void F_StackSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Stack* stack = DS_ArgStack(arguments, 0)) RValue_SetReal(&result, stack->Size());
}

void F_StackEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Stack* stack = DS_ArgStack(arguments, 0)) RValue_SetReal(&result, stack->IsEmpty() ? 1 : 0);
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

void F_StackWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Stack* stack = DS_ArgStack(arguments, 0)) DS_ResultText(result, stack->WriteText());
}

void F_StackRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    CDS_Stack* stack = DS_ArgStack(arguments, 0);
    if (stack == nullptr) return;
    const char* text = ArgAsString(arguments, 1);
    stack->ReadText(text, argc >= 3 && ArgAsInt32(arguments, 2) > 0);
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

void F_QueueClear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Queue* queue = DS_ArgQueue(arguments, 0)) queue->Clear();
}

void F_QueueCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Queue* destination = DS_ArgQueue(arguments, 0);
    if (destination == nullptr) return;
    if (CDS_Queue* source = DS_ArgQueue(arguments, 1)) destination->Copy(source);
}

void F_QueueSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Queue* queue = DS_ArgQueue(arguments, 0)) RValue_SetReal(&result, queue->Size());
}

void F_QueueEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Queue* queue = DS_ArgQueue(arguments, 0)) RValue_SetReal(&result, queue->IsEmpty() ? 1 : 0);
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

void F_QueueWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Queue* queue = DS_ArgQueue(arguments, 0)) DS_ResultText(result, queue->WriteText());
}

void F_QueueRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    CDS_Queue* queue = DS_ArgQueue(arguments, 0);
    if (queue == nullptr) return;
    const char* text = ArgAsString(arguments, 1);
    queue->ReadText(text, argc >= 3 && ArgAsInt32(arguments, 2) > 0);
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

void F_PriorityClear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) priority->Clear();
}

void F_PriorityCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_Priority* destination = DS_ArgPriority(arguments, 0);
    if (destination == nullptr) return;
    if (CDS_Priority* source = DS_ArgPriority(arguments, 1)) destination->Copy(source);
}

void F_PrioritySize(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) RValue_SetReal(&result, priority->Size());
}

void F_PriorityEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) RValue_SetReal(&result, priority->IsEmpty() ? 1 : 0);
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

void F_PriorityWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_Priority* priority = DS_ArgPriority(arguments, 0)) DS_ResultText(result, priority->WriteText());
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
    Function_Register("ds_stack_clear", F_StackClear, 1, true);
    Function_Register("ds_stack_copy", F_StackCopy, 2, true);
    Function_Register("ds_stack_size", F_StackSize, 1, true);
    Function_Register("ds_stack_empty", F_StackEmpty, 1, true);
    Function_Register("ds_stack_push", F_StackPush, -1, true);
    Function_Register("ds_stack_pop", F_StackPop, 1, true);
    Function_Register("ds_stack_top", F_StackTop, 1, true);
    Function_Register("ds_stack_write", F_StackWrite, 1, true);
    Function_Register("ds_stack_read", F_StackRead, 2, true);
}

void DsQueue_RegisterFunctions()
{
    Function_Register("ds_queue_create", F_QueueCreate, 0, true);
    Function_Register("ds_queue_destroy", F_QueueDestroy, 1, true);
    Function_Register("ds_queue_clear", F_QueueClear, 1, true);
    Function_Register("ds_queue_copy", F_QueueCopy, 2, true);
    Function_Register("ds_queue_size", F_QueueSize, 1, true);
    Function_Register("ds_queue_empty", F_QueueEmpty, 1, true);
    Function_Register("ds_queue_enqueue", F_QueueEnqueue, -1, true);
    Function_Register("ds_queue_dequeue", F_QueueDequeue, 1, true);
    Function_Register("ds_queue_head", F_QueueHead, 1, true);
    Function_Register("ds_queue_tail", F_QueueTail, 1, true);
    Function_Register("ds_queue_write", F_QueueWrite, 1, true);
    Function_Register("ds_queue_read", F_QueueRead, 2, true);
}

void DsPriority_RegisterFunctions()
{
    Function_Register("ds_priority_create", F_PriorityCreate, 0, true);
    Function_Register("ds_priority_destroy", F_PriorityDestroy, 1, true);
    Function_Register("ds_priority_clear", F_PriorityClear, 1, true);
    Function_Register("ds_priority_copy", F_PriorityCopy, 2, true);
    Function_Register("ds_priority_size", F_PrioritySize, 1, true);
    Function_Register("ds_priority_empty", F_PriorityEmpty, 1, true);
    Function_Register("ds_priority_add", F_PriorityAdd, 3, true);
    Function_Register("ds_priority_change_priority", F_PriorityChangePriority, 3, true);
    Function_Register("ds_priority_find_priority", F_PriorityFindPriority, 2, true);
    Function_Register("ds_priority_delete_value", F_PriorityDeleteValue, 2, true);
    Function_Register("ds_priority_delete_min", F_PriorityDeleteMin, 1, true);
    Function_Register("ds_priority_delete_max", F_PriorityDeleteMax, 1, true);
    Function_Register("ds_priority_find_min", F_PriorityFindMin, 1, true);
    Function_Register("ds_priority_find_max", F_PriorityFindMax, 1, true);
    Function_Register("ds_priority_write", F_PriorityWrite, 1, true);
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
