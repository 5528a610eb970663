#pragma once
// Code entries: every piece of game code (a script, an object event, a piece
// of global initialisation code, a constant) is one CCode that names a
// compiled function of the game. Every constructed entry is listed on the
// global code list; rooms, instances and layers keep the indices that
// Code_AddEntry hands out.
#include <cstdint>

#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Script/CompiledGame.h"

class CInstance;
class VQObjectBase;

// Code entry kinds (the constructor's kind argument + 1).
constexpr int32_t CODE_KIND_CODE = 1;
constexpr int32_t CODE_KIND_CODE_ALT = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;

class CCode {
public:
    CCode(int32_t codeId, int32_t kind);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* m_next = nullptr;  // global code list
    int32_t m_kind = 0;
    const char* m_sourceText = "";
    RValue m_constant;              // kind 3 entries produce it without running anything
    void* m_bytecode = nullptr;     // interpreter code (debugger-sent code only)
    void* m_lineTable = nullptr;
    const char* m_sourceTextCopy = "";
    const char* m_name = nullptr;   // the compiled function's name (not owned)
    int32_t m_codeIndex = 0;        // code id with bit 31 cleared
    const CompiledCodeEntry* m_functionEntry = nullptr;
    uint8_t m_notListed = 0;        // set: the destructor leaves the global list alone
    int32_t m_isScript = 0;         // 1 for "pkx_Script..." and "pkx_GlobalScript..." names
    int32_t m_localsCount = 0;
    int32_t m_argumentCount = 0;
    int32_t m_codeFlags = 0;
    VQObjectBase* m_staticStruct = nullptr;
};

// The global code list (newest first) and its count.
CCode* Code_ListHead();
int32_t Code_ListCount();

// The code entry table.
int32_t Code_AddEntry(int32_t codeId, int32_t kind = 0);
CCode* Code_GetEntry(int32_t index);
int32_t Code_EntryCount();
// Deletes every entry of the table and empties it.
void Code_FreeEntries();

// Runs an entry: compiled scripts as (self, other, result, 0 arguments),
// events as (self, other); constants copy into the result. True.
bool Code_Run(CInstance* self, CInstance* other, CCode* entry, RValue* result, int32_t argc);
bool Code_RunOrReport(CInstance* self, CInstance* other, CCode* entry, RValue* result, int32_t argc);
// Code_Run's case of a compiled event, for callers that run one per instance
// and want no result: runs it (clearing the pending error first) and gives
// true; false, having done nothing, for every other entry and with new
// execution off.
bool Code_TryRunEvent(CInstance* self, CInstance* other, const CCode* entry);
bool Code_RunOrError(CInstance* self, CInstance* other, CCode* entry, RValue* result, int32_t argc);
// The code module's step of the end-of-run sequence; nothing to do.
void Code_Shutdown();

// The new-execution switch ("-oldexec" turns it off): off, running an entry
// does nothing and succeeds.
extern bool g_NewExecution;

inline bool Code_TryRunEvent(CInstance* self, CInstance* other, const CCode* entry)
{
    if (!g_NewExecution || entry == nullptr || entry->m_isScript == 1) return false;
    if (entry->m_kind != CODE_KIND_CODE && entry->m_kind != CODE_KIND_CODE_ALT) return false;
    const CompiledCodeEntry* compiled = entry->m_functionEntry;
    if (compiled == nullptr || compiled->function == nullptr) return false;
    g_ErrorPending = false;
    CompiledCode_AsEvent(compiled->function)(self, other);
    return true;
}
