#pragma once
// Debug references: where a value the debug overlay's controls show lives (a
// variable of an instance or struct, an element of an array, a member of a
// struct, to any depth). Controls read and write through them every frame.
// A reference holds its owner weakly: once the owner is gone it no longer
// reads. References are never freed; scripts hold them as "dbgref" values
// whose payload is the table index.
#include <cstdint>

class CWeakRef;
class VQObjectBase;
struct RValue;

constexpr uint32_t REFTYPE_TAG_DBGREF = 0x4000002;
constexpr int32_t DBGREF_NO_INDEX = INT32_MIN;

struct DbgRef {
    DbgRef* parent = nullptr;
    DbgRef* indexRef = nullptr;  // its value is the element index to use
    CWeakRef* owner = nullptr;   // roots only
    int32_t slot = -1;
    int32_t arrayIndex = DBGREF_NO_INDEX;
    char* name = nullptr;
};

// Each returns the new reference's table index, -1 when a base handle is not
// in the table (nothing is made then).
int32_t DbgRef_Register(DbgRef* ref);
int32_t DbgRef_Create(const char* name, VQObjectBase* owner, int32_t slot, int32_t arrayIndex);
int32_t DbgRef_CreateWithIndexRef(const char* name, VQObjectBase* owner, int32_t slot, int32_t indexHandle);
int32_t DbgRef_CreateElement(int32_t base, int32_t arrayIndex);
int32_t DbgRef_CreateMember(int32_t base, int32_t slot, int32_t arrayIndex);
int32_t DbgRef_CreateIndexedByRef(int32_t base, int32_t indexHandle);

// The reference of a handle, null outside the table.
DbgRef* DbgRef_Get(int32_t handle);
int32_t DbgRef_Count();
// False when the owner is gone or a step of the path does not fit.
bool DbgRef_Read(const DbgRef* ref, RValue* out);
bool DbgRef_Write(const DbgRef* ref, RValue* value);
// Forgets every reference (tests and shutdown).
void DbgRef_FreeAll();
