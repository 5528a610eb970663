// The ds_map built-ins and the map entries of compiled code, extensions and
// worker threads. Every one holds "DsMutex" from before the handle is read
// until the result is written: networking, HTTP and extensions fill maps from
// other threads while scripts run. The lock is a scope object, so a runtime
// error that unwinds leaves it too.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionDSShared.h"
#include "Files/Function/Function_DS.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Proxy.h"

namespace {

void SetMark(RValue* value, uint32_t mark) { value->kind = (value->kind & ~0xF0000000u) | mark; }

void F_MapCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    DsLock lock;
    int32_t buckets = argc == 1 ? ArgAsInt32(arguments, 0) : 0;
    DS_InitHandle(&result, DS_TAG_MAP, DS_CreateMap(buckets));
}

void F_MapDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    int32_t index = DS_ArgIndexInRange(arguments, 0, DS_TAG_MAP, &g_DsMapTable);
    if (index >= 0) DS_DestroyMap(index);
}

void F_MapClear(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) map->Clear();
}

void F_MapCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    CDS_Map* destination = DS_ArgMap(arguments, 0);
    if (destination == nullptr) return;
    if (CDS_Map* source = DS_ArgMap(arguments, 1)) destination->Copy(source);
}

void F_MapSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) RValue_SetReal(&result, map->Size());
}

void F_MapEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) RValue_SetReal(&result, map->IsEmpty() ? 1 : 0);
}

void F_MapAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) RValue_SetReal(&result, map->Add(&arguments[1], &arguments[2]) ? 1 : 0);
}

void F_MapSet(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) map->Set(&arguments[1], &arguments[2]);
}

void F_MapSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    map->Set(&arguments[1], &arguments[2]);
    RValue_Assign(&result, &arguments[2]);
}

void F_MapSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) map->Set(&arguments[1], &arguments[2], &result);
}

// ds_map_add_list and ds_map_add_map: the third argument must be a live list
// (map) handle; it is marked in place, so the stored copy carries the mark.
template <typename Nested, Nested* (*Arg)(const RValue*, int32_t, int32_t*), uint32_t mark>
void F_MapAddMarked(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr || Arg(arguments, 2, nullptr) == nullptr) return;
    SetMark(&arguments[2], mark);
    RValue_SetReal(&result, map->Add(&arguments[1], &arguments[2]) ? 1 : 0);
}

constexpr auto F_MapAddList = F_MapAddMarked<CDS_List, &DS_ArgList, DS_MARK_LIST>;
constexpr auto F_MapAddMap = F_MapAddMarked<CDS_Map, &DS_ArgMap, DS_MARK_MAP>;

void F_MapReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DS_ArgMap(arguments, 0))
        RValue_SetReal(&result, map->Replace(&arguments[1], &arguments[2]) ? 1 : 0);
}

void F_MapReplaceList(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    if (DS_ListAt(ArgAsInt32(arguments, 2)) == nullptr) {
        RuntimeError("Invalid list index for value");
        return;
    }
    SetMark(&arguments[2], DS_MARK_LIST);
    RValue_SetReal(&result, map->Replace(&arguments[1], &arguments[2]) ? 1 : 0);
}

void F_MapReplaceMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    int32_t own = -1;
    CDS_Map* map = DS_ArgMap(arguments, 0, &own);
    if (map == nullptr) return;
    int32_t nested = ArgAsInt32(arguments, 2);
    if (nested == own) {
        RuntimeError("Unable to use same map for replace");
        return;
    }
    if (DS_MapAt(nested) == nullptr) {
        RuntimeError("Invalid map index for value");
        return;
    }
    SetMark(&arguments[2], DS_MARK_MAP);
    RValue_SetReal(&result, map->Replace(&arguments[1], &arguments[2]) ? 1 : 0);
}

void F_MapDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) map->Delete(&arguments[1]);
}

void F_MapExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) RValue_SetReal(&result, map->Exists(&arguments[1]) ? 1 : 0);
}

void F_MapFindValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    if (MapEntry* entry = map->Find(&arguments[1])) DS_ResultPlain(result, &entry->value);
}

void IsMarked(RValue& result, RValue* arguments, uint32_t mark)
{
    DsLock lock;
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    if (MapEntry* entry = map->Find(&arguments[1])) RValue_SetBool(&result, (entry->value.kind & mark) != 0);
}

void F_MapIsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IsMarked(result, arguments, DS_MARK_LIST);
}

void F_MapIsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    IsMarked(result, arguments, DS_MARK_MAP);
}

template <typename Step>
void FindKey(RValue& result, RValue* arguments, Step step)
{
    DsLock lock;
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    if (MapEntry* entry = step(map)) DS_ResultPlain(result, &entry->key);
}

void F_MapFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    FindKey(result, arguments, [](CDS_Map* map) { return map->FindFirst(); });
}

void F_MapFindLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    FindKey(result, arguments, [](CDS_Map* map) { return map->FindLast(); });
}

void F_MapFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    FindKey(result, arguments, [&](CDS_Map* map) { return map->FindNext(&arguments[1]); });
}

void F_MapFindPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    FindKey(result, arguments, [&](CDS_Map* map) { return map->FindPrevious(&arguments[1]); });
}

// Keys (or values) appended to the given array, or to a new one.
void ToArray(RValue& result, int32_t argc, RValue* arguments, bool keys)
{
    DsLock lock;
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    int32_t next = 0;
    if (argc >= 2) {
        if (RValue_Kind(&arguments[1]) != VALUE_ARRAY) {
            RuntimeError("expected array got %s\n", RValue_KindName(&arguments[1]));
            return;
        }
        RValue_Assign(&result, &arguments[1]);
        next = ArrayRef_Length(result.arr);
    } else {
        RValue_ReleaseIfRef(&result);
        RValue_InitNewArray(&result, map->Size());
    }
    map->ForEach([&](MapEntry* entry) {
        RValue item;
        RValue_CopyConstruct(&item, keys ? &entry->key : &entry->value);
        RValueArray_SetElement(&result, &item, nullptr, next++);
        RValue_ReleaseIfRef(&item);
    });
}

void F_MapKeysToArray(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    ToArray(result, argc, arguments, true);
}

void F_MapValuesToArray(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    ToArray(result, argc, arguments, false);
}

void F_MapWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    DsLock lock;
    if (CDS_Map* map = DS_ArgMap(arguments, 0)) DS_ResultText(result, map->WriteText());
}

void F_MapRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    DsLock lock;
    CDS_Map* map = DS_ArgMap(arguments, 0);
    if (map == nullptr) return;
    const char* text = ArgAsString(arguments, 1);
    // The map reader has no legacy form; the third argument is read and ignored.
    if (argc >= 3) (void)ArgAsInt32(arguments, 2);
    map->ReadText(text);
}

RValue StringValue(const char* text)
{
    RValue value;
    RValue_InitString(&value, text != nullptr ? text : "");
    return value;
}

}  // namespace

void DsMap_RegisterFunctions()
{
    Function_Register("ds_map_create", F_MapCreate, 0, true);
    Function_Register("ds_map_destroy", F_MapDestroy, 1, true);
    Function_Register("ds_map_clear", F_MapClear, 1, true);
    Function_Register("ds_map_copy", F_MapCopy, 2, true);
    Function_Register("ds_map_size", F_MapSize, 1, true);
    Function_Register("ds_map_empty", F_MapEmpty, 1, true);
    Function_Register("ds_map_add", F_MapAdd, 3, true);
    Function_Register("ds_map_set", F_MapSet, 3, true);
    Function_Register("ds_map_set_pre", F_MapSetPre, 3, true);
    Function_Register("ds_map_set_post", F_MapSetPost, 3, true);
    Function_Register("ds_map_add_list", F_MapAddList, 3, true);
    Function_Register("ds_map_add_map", F_MapAddMap, 3, true);
    Function_Register("ds_map_replace", F_MapReplace, 3, true);
    Function_Register("ds_map_replace_list", F_MapReplaceList, 3, true);
    Function_Register("ds_map_replace_map", F_MapReplaceMap, 3, true);
    Function_Register("ds_map_delete", F_MapDelete, 2, true);
    Function_Register("ds_map_exists", F_MapExists, 2, true);
    Function_Register("ds_map_find_value", F_MapFindValue, 2, true);
    Function_Register("ds_map_is_list", F_MapIsList, 2, true);
    Function_Register("ds_map_is_map", F_MapIsMap, 2, true);
    Function_Register("ds_map_find_first", F_MapFindFirst, 1, true);
    Function_Register("ds_map_find_last", F_MapFindLast, 1, true);
    Function_Register("ds_map_find_next", F_MapFindNext, 2, true);
    Function_Register("ds_map_find_previous", F_MapFindPrevious, 2, true);
    Function_Register("ds_map_keys_to_array", F_MapKeysToArray, -1, true);
    Function_Register("ds_map_values_to_array", F_MapValuesToArray, -1, true);
    Function_Register("ds_map_write", F_MapWrite, 1, true);
    Function_Register("ds_map_read", F_MapRead, 2, true);
    DsSecure_RegisterFunctions();
}

// ---- Entries of compiled code, extensions and worker threads.

bool DsMapAdd(int32_t mapIndex, const RValue* key, const RValue* value)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    if (map == nullptr) {
        RuntimeError("Data structure with index %d, does not exist", mapIndex);
        return false;
    }
    return map->Add(key, value);
}

bool DsMap_AddString(int32_t mapIndex, const char* key, const char* text)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    return map != nullptr && map->AddKeyValue(key != nullptr ? key : "", 0, text != nullptr ? text : "");
}

bool DsMap_AddReal(int32_t mapIndex, const char* key, double real)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    return map != nullptr && map->AddKeyValue(key != nullptr ? key : "", real, nullptr);
}

bool DsMap_AddInt64(int32_t mapIndex, const char* key, int64_t number)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    if (map == nullptr) return false;
    LocalValue keyValue;
    keyValue.v = StringValue(key);
    RValue value;
    RValue_InitInt64(&value, number);
    return map->Add(&keyValue.v, &value);
}

void DsMap_AddValue(int32_t mapIndex, const char* key, const RValue* value)
{
    DsLock lock;
    CDS_Map* map = DS_EntryArg<CDS_Map, &DS_ArgMap>(mapIndex);
    if (map == nullptr) return;
    LocalValue keyValue;
    keyValue.v = StringValue(key);
    map->Add(&keyValue.v, value);
}

void DsMapAddList(int32_t mapIndex, const char* key, int32_t listIndex)
{
    DsLock lock;
    LocalValue keyValue;
    keyValue.v = StringValue(key);
    RValue arguments[3];
    RValue_InitReal(&arguments[0], mapIndex);
    arguments[1] = keyValue.v;  // borrowed: keyValue releases it
    RValue_InitReal(&arguments[2], listIndex);
    LocalValue result;
    F_MapAddList(result.v, nullptr, nullptr, 3, arguments);
}

void DsMapClear(int32_t mapIndex)
{
    DsLock lock;
    if (CDS_Map* map = DS_EntryArg<CDS_Map, &DS_ArgMap>(mapIndex)) map->Clear();
}
