#pragma once
// The compiled game's description record: what the game's native code hands
// to the runner so that the loader can name its code entries and bind the
// names its functions use (variables to slot ids, built-ins to table indices,
// scripts to script ids) once, at load.
#include <cstdint>

#include "Files/Code/FunctionTypes.h"

struct StackTraceFrame;

// A variable the compiled code names; id -1 until bound.
struct CompiledVariableRef {
    const char* name;
    int32_t id;
    CompiledVariableRef* next;  // the compiled-code layer's registration chain
};

// A built-in (or script, or extension function) the compiled code calls by
// name; index COMPILED_INDEX_UNBOUND until bound, -1 when nothing has the name.
struct CompiledBuiltinRef {
    const char* name;
    int32_t index;
    CompiledBuiltinRef* next;
};
constexpr int32_t COMPILED_INDEX_UNBOUND = INT32_MIN;

// A compiled function's own id record: its name and, for a script, its
// script id (100000 + position).
struct CompiledScriptRef {
    const char* name;
    int32_t index;
};

// Any compiled function; scripts (and global initialisation code) have the
// ScriptFunction signature, object events the EventFunction one.
using CompiledFunction = void (*)();
using EventFunction = void (*)(CInstance* self, CInstance* other);

// One entry of the compiled code table, indexed by code index.
struct CompiledCodeEntry {
    const char* name;  // "pkx_Script_<name>", "pkx_GlobalScript_<name>", "pkx_Object_<object>_<Event>_<n>"
    CompiledFunction function;
    CompiledScriptRef* scriptRef;  // may be null
};
static_assert(sizeof(CompiledCodeEntry) == 24);

inline ScriptFunction CompiledCode_AsScript(CompiledFunction function)
{
    return reinterpret_cast<ScriptFunction>(function);
}
inline EventFunction CompiledCode_AsEvent(CompiledFunction function)
{
    return reinterpret_cast<EventFunction>(function);
}

struct CompiledGameInfo {
    const void* embeddedImage;  // null in this game
    uint32_t embeddedImageSize;
    int32_t globalVariableCount;
    int32_t instanceVariableCount;  // room for this many named variables at load
    int32_t codeCount;
    CompiledVariableRef* const* variables;  // null-terminated
    CompiledBuiltinRef* const* builtins;    // null-terminated
    CompiledCodeEntry* codeTable;           // codeCount entries
    StackTraceFrame** stackTraceHead;       // the runtime's chain head (&g_StackTraceHead)
    // The compiled game's global variables, in declaration order (null-terminated; may be null).
    CompiledVariableRef* const* globals;
    int32_t defaultStructSlotCapacity;
};

// The record of the running game, or null before one is set.
const CompiledGameInfo* CompiledGame_Info();
void CompiledGame_SetInfo(const CompiledGameInfo* info);
// The code table entry of a code index, or null.
const CompiledCodeEntry* CompiledGame_CodeEntry(int32_t codeIndex);

// The load steps before the chunks are read: the global variable count and
// default struct capacity, fresh variable tables with the compiled globals'
// ids written back, and the global object with its root container. New
// objects are made in the oldest generation until CompiledGame_EndLoad.
void CompiledGame_BeginLoad(const CompiledGameInfo* info);
// The load steps after the chunks: variable references get their slot ids,
// built-in references their function ids, script references their script ids.
void CompiledGame_BindReferences(const CompiledGameInfo* info);
void CompiledGame_EndLoad();
