// The ds_list built-ins and the list entries of extensions. Only creation and
// clearing take "DsMutex" (extensions create and clear lists from their own
// threads); the rest run on the main thread.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/FunctionDSShared.h"
#include "Files/Function/Function_DS.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Proxy.h"

namespace {

using Lists = DsFamily<CDS_List, &DS_ArgList>;

void F_ListCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    DsLock lock;
    DS_InitHandle(&result, DS_TAG_LIST, DS_CreateList());
}

void F_ListDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = DS_ArgIndexInRange(arguments, 0, DS_TAG_LIST, &g_DsListTable);
    if (index >= 0) DS_DestroyList(index);
}

void F_ListClear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    if (CDS_List* list = DS_ArgList(arguments, 0)) list->Clear();
}

void F_ListAdd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    for (int32_t i = 1; i < argc; ++i) list->Add(&arguments[i]);
}

void F_ListInsert(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    list->Insert(ArgAsInt32(arguments, 1), &arguments[2]);
}

void F_ListReplace(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    list->Replace(ArgAsInt32(arguments, 1), &arguments[2]);
}

void F_ListDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    list->Delete(ArgAsInt32(arguments, 1));
}

void F_ListFindIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    RValue_SetReal(&result, list->FindIndex(&arguments[1]));
}

void F_ListFindValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    if (RValue* item = list->GetItem(ArgAsInt32(arguments, 1))) DS_ResultPlain(result, item);
}

void IsMarked(RValue& result, RValue* arguments, uint32_t mark)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    if (RValue* item = list->GetItem(ArgAsInt32(arguments, 1))) RValue_SetBool(&result, (item->kind & mark) != 0);
}

void F_ListIsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IsMarked(result, arguments, DS_MARK_LIST);
}

void F_ListIsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IsMarked(result, arguments, DS_MARK_MAP);
}

void MarkAs(RValue& result, RValue* arguments, uint32_t mark)
{
    RValue_SetReal(&result, -1);
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    RValue* item = list->GetItem(ArgAsInt32(arguments, 1));
    if (item == nullptr) return;
    item->kind |= mark;
    DS_ResultPlain(result, item);
}

void F_ListMarkAsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    MarkAs(result, arguments, DS_MARK_LIST);
}

void F_ListMarkAsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    MarkAs(result, arguments, DS_MARK_MAP);
}

void F_ListSort(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    list->Sort(ArgAsBool(arguments, 1));
}

void F_ListShuffle(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (CDS_List* list = DS_ArgList(arguments, 0)) list->Shuffle();
}

void F_ListSet(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    int32_t index = -1;
    CDS_List* list = DS_ArgList(arguments, 0, &index);
    if (list == nullptr) return;
    int32_t position = ArgAsInt32(arguments, 1);
    if (position < 0) {
        DebugConsole_Printf("LIST %d index is negative (%d)\n", index, position);
        return;
    }
    list->Set(position, &arguments[2]);
}

void F_ListSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    list->Set(ArgAsInt32(arguments, 1), &arguments[2]);
    RValue_Assign(&result, &arguments[2]);
}

void F_ListSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    CDS_List* list = DS_ArgList(arguments, 0);
    if (list == nullptr) return;
    list->Set(ArgAsInt32(arguments, 1), &arguments[2], &result);
}

}  // namespace

void DsList_RegisterFunctions()
{
    Function_Register("ds_list_create", F_ListCreate, 0, true);
    Function_Register("ds_list_destroy", F_ListDestroy, 1, true);
    Function_Register("ds_list_clear", F_ListClear, 1, true);
    Function_Register("ds_list_copy", Lists::Copy, 2, true);
    Function_Register("ds_list_size", Lists::Size, 1, true);
    Function_Register("ds_list_empty", Lists::Empty, 1, true);
    Function_Register("ds_list_add", F_ListAdd, -1, true);
    Function_Register("ds_list_insert", F_ListInsert, 3, true);
    Function_Register("ds_list_replace", F_ListReplace, 3, true);
    Function_Register("ds_list_delete", F_ListDelete, 2, true);
    Function_Register("ds_list_find_index", F_ListFindIndex, 2, true);
    Function_Register("ds_list_find_value", F_ListFindValue, 2, true);
    Function_Register("ds_list_is_list", F_ListIsList, 2, true);
    Function_Register("ds_list_is_map", F_ListIsMap, 2, true);
    Function_Register("ds_list_mark_as_list", F_ListMarkAsList, 2, true);
    Function_Register("ds_list_mark_as_map", F_ListMarkAsMap, 2, true);
    Function_Register("ds_list_sort", F_ListSort, 2, true);
    Function_Register("ds_list_shuffle", F_ListShuffle, 1, true);
    Function_Register("ds_list_write", Lists::Write, 1, true);
    Function_Register("ds_list_read", Lists::Read, 2, true);
    Function_Register("ds_list_set", F_ListSet, 3, true);
    Function_Register("ds_list_set_pre", F_ListSetPre, 3, true);
    Function_Register("ds_list_set_post", F_ListSetPost, 3, true);
}

// ---- Entries of extensions.

int32_t DsListCreate()
{
    DsLock lock;
    return DS_CreateList();
}

void DsListAddInt64(int32_t listIndex, int64_t value)
{
    CDS_List* list = DS_EntryArg<CDS_List, &DS_ArgList>(listIndex);
    if (list == nullptr) return;
    RValue number;
    RValue_InitInt64(&number, value);
    list->Add(&number);
}

void DsListAddMap(int32_t listIndex, int32_t mapIndex)
{
    DsLock lock;
    CDS_List* list = DS_EntryArg<CDS_List, &DS_ArgList>(listIndex);
    if (list == nullptr) return;
    RValue number;
    RValue_InitReal(&number, mapIndex);
    list->Add(&number);
    if (RValue* last = list->GetItem(list->Size() - 1)) last->kind |= DS_MARK_MAP;
}

void DsListClear(int32_t listIndex)
{
    DsLock lock;
    if (CDS_List* list = DS_EntryArg<CDS_List, &DS_ArgList>(listIndex)) list->Clear();
}
