#pragma once
// Scripts: the named functions of the game, loaded from the SCPT chunk of the
// game data file, identified by a script id (100000 + position), bound to
// their compiled functions, callable by id and by name.
//
// Life cycle: Script_Init at the start of loading, Script_LoadChunk for the
// SCPT chunk, Script_Prepare after every chunk (it also runs the global
// initialisation code), Script_Free at shutdown.
#include <cstdint>
#include <vector>

#include "Files/Code/FunctionTypes.h"

struct RValue;
struct CompiledCodeEntry;
class CCode;
class VQObjectBase;

// Bit 31 of a code id marks a constructor function.
constexpr int32_t SCRIPT_CONSTRUCTOR_BIT = INT32_MIN;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes the name and code id of a SCPT record; a previous code entry goes.
    void LoadFromChunk(const char* name, int32_t codeId);
    // Binds the compiled code table entry of the code id. True.
    bool Prepare();
    CCode* GetCode() const { return m_code; }

    bool IsConstructor() const { return (m_codeId & SCRIPT_CONSTRUCTOR_BIT) != 0; }
    int32_t CodeIndex() const { return m_codeId & 0x7FFFFFFF; }
    // The compiled function, or null before Prepare.
    ScriptFunction Function() const;

    CCode* m_code = nullptr;  // always null: scripts run through their compiled function
    const CompiledCodeEntry* m_functionInfo = nullptr;
    VQObjectBase* m_staticStruct = nullptr;  // class name: the script's name
    int32_t m_codeId = 0;
    const char* m_name = nullptr;  // the stored name, for instance "pkx_Script_setup"
    int32_t m_position = -1;       // position in the script table
};

// ---- The table.
void Script_Init();
// The SCPT handler. `image` is the loaded game data file (offsets are from its
// start). False, with the damaged records left empty, when a count, offset or
// name lies outside the image.
bool Script_LoadChunk(const uint8_t* chunk, uint32_t chunkSize, const uint8_t* image, uint32_t imageSize);
// The code ids of the global initialisation code (the GLOB chunk), in run order.
void Script_SetGlobalInitCode(const int32_t* codeIds, int32_t count);
bool Script_Prepare();
void Script_Free();

CScript* Script_GetByIndex(int32_t position);
// An id (100000 + position, or the bare position) that names a script.
bool Script_Exists(int32_t id);
int32_t Script_Count();
void Script_ListIds(std::vector<int32_t>& ids);

// 100000 + position of the last script stored as "pkx_Script_<name>" or as
// the name itself; -1 when none.
int32_t Script_FindByName(const char* name);
// The last position whose stored name equals the name exactly; -1 when none.
int32_t Script_FindIndexByName(const char* name);
// The stored name without a leading "pkx_Script_"; "<undefined>" for no script.
const char* Script_GetName(int32_t id);
// The script bound to a compiled function / a code index; misses are
// remembered too.
CScript* Script_FindByFunction(ScriptFunction function);
CScript* Script_FindByCodeIndex(int32_t codeIndex);
// 100000 + position of a script, or -1.
int32_t Script_IdOf(const CScript* script);

// Calls a script (id >= 100000) or built-in (0 .. count - 1) by id. False for
// an id that names neither.
bool Script_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);
bool Script_CallUnwrapped(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                          RValue* args);

// A "Locals" frame of `count` slots, or null for count <= 0.
VQObjectBase* Locals_Create(int32_t count);

// The shared "[[Method]]" holder made by Script_Prepare (null before).
VQObjectBase* Script_MethodHolder();
// The global initialisation code entries made by Script_Prepare.
int32_t Script_GlobalInitCount();
CCode* Script_GlobalInitEntry(int32_t i);

// Forgets every collected object the script tables point to (the static
// structs and the method holder), for a teardown that frees all objects.
void Script_ForgetObjects();
