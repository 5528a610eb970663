#include "Files/Script/Script.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/BuiltinContext.h"
#include "Files/Code/CallBinding.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/RunnerState.h"
#include "Files/Script/Code.h"
#include "Files/Script/CompiledGame.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/HashMap.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kScriptPrefix = "pkx_Script_";
constexpr size_t kScriptPrefixLength = 11;

CScript** g_scripts = nullptr;
char** g_names = nullptr;
int32_t g_count = 0;

int32_t* g_globalInitIds = nullptr;
int32_t g_globalInitIdCount = 0;
CCode** g_globalInit = nullptr;
int32_t g_globalInitCount = 0;

VQObjectBase* g_methodHolder = nullptr;

using FunctionCache = RobinHoodMap<const void*, CScript*, PointerKeyTraits>;
using CodeIndexCache = RobinHoodMap<int32_t, CScript*, IntKeyTraits>;
FunctionCache* g_byFunction = nullptr;
CodeIndexCache* g_byCodeIndex = nullptr;

void FreeTable()
{
    for (int32_t i = 0; i < g_count; ++i) {
        delete g_scripts[i];
        MemoryManager_Free(g_names[i]);
    }
    MemoryManager_Free(g_scripts);
    MemoryManager_Free(g_names);
    g_scripts = nullptr;
    g_names = nullptr;
    g_count = 0;
    // The caches name scripts of this table, and so do the static structs
    // cached by script index.
    Method_ForgetStaticStructCache();
    delete g_byFunction;
    delete g_byCodeIndex;
    g_byFunction = nullptr;
    g_byCodeIndex = nullptr;
    NameTables_Changed();
}

void FreeGlobalInit()
{
    for (int32_t i = 0; i < g_globalInitCount; ++i) delete g_globalInit[i];
    MemoryManager_Free(g_globalInit);
    g_globalInit = nullptr;
    g_globalInitCount = 0;
}

uint32_t ReadU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// A zero-terminated text at `offset` inside the image, or null.
const char* TextAt(const uint8_t* image, uint32_t imageSize, uint32_t offset)
{
    if (offset == 0 || offset >= imageSize) return nullptr;
    const char* text = reinterpret_cast<const char*>(image + offset);
    size_t room = imageSize - offset;
    return String_BoundedLength(text, room) < room ? text : nullptr;
}

void MethodHolderToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    Method_ToString(&result, AsObject(self));
}

void MakeMethodHolder()
{
    if (g_methodHolder != nullptr) return;
    VQObjectBase* holder =
        VQObjectBase_CreatePooled(g_DefaultStructSlotCapacity, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_STRUCT, false);
    holder->m_prototype = nullptr;
    holder->m_className = "[[Method]]";
    holder->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    holder->m_kind = OBJECT_KIND_PROTOTYPE;
    holder->SetPropertyObject("toString", JS_MakeNativeFunction(&MethodHolderToString, 0, false), 6);
    GC_AddToRootContainer(holder);
    g_methodHolder = holder;
}

}  // namespace

// ---- CScript.

CScript::CScript(const char* name) : m_name(name) {}

CScript::~CScript() { delete m_code; }

void CScript::LoadFromChunk(const char* name, int32_t codeId)
{
    m_name = name;
    delete m_code;
    m_code = nullptr;
    m_functionInfo = nullptr;
    m_staticStruct = nullptr;
    m_codeId = codeId;
}

bool CScript::Prepare()
{
    m_functionInfo = CompiledGame_CodeEntry(CodeIndex());
    return true;
}

ScriptFunction CScript::Function() const
{
    return m_functionInfo != nullptr ? CompiledCode_AsScript(m_functionInfo->function) : nullptr;
}

// ---- The table.

void Script_Init()
{
    DebugConsole_Printf("Script_Init called with Script_Main_number %d\n", g_count);
    FreeTable();
}

bool Script_LoadChunk(const uint8_t* chunk, uint32_t chunkSize, const uint8_t* image, uint32_t imageSize)
{
    FreeTable();
    if (chunk == nullptr || chunkSize < 4) return chunkSize == 0;
    uint32_t count = ReadU32(chunk);
    bool whole = true;
    // The offsets follow the count; a count the chunk cannot hold is cut to what it holds.
    if (count > (chunkSize - 4) / 4) {
        count = (chunkSize - 4) / 4;
        whole = false;
    }
    g_count = int32_t(count);
    if (count == 0) return whole;
    g_scripts = static_cast<CScript**>(MemoryManager_Allocate(count * sizeof(CScript*), __FILE__, __LINE__, true));
    g_names = static_cast<char**>(MemoryManager_Allocate(count * sizeof(char*), __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = ReadU32(chunk + 4 + 4 * i);
        if (record == 0) continue;
        if (uint64_t(record) + 8 > imageSize) {
            whole = false;
            continue;
        }
        const char* name = TextAt(image, imageSize, ReadU32(image + record));
        if (name == nullptr) {
            whole = false;
            continue;
        }
        g_names[i] = String_Duplicate(name);
        auto* script = new CScript("");
        script->LoadFromChunk(g_names[i], int32_t(ReadU32(image + record + 4)));
        script->m_position = int32_t(i);
        g_scripts[i] = script;
    }
    return whole;
}

void Script_SetGlobalInitCode(const int32_t* codeIds, int32_t count)
{
    MemoryManager_Free(g_globalInitIds);
    g_globalInitIds = nullptr;
    g_globalInitIdCount = 0;
    if (codeIds == nullptr || count <= 0) return;
    g_globalInitIds = static_cast<int32_t*>(
        MemoryManager_Allocate(uint64_t(count) * sizeof(int32_t), __FILE__, __LINE__, false));
    std::memcpy(g_globalInitIds, codeIds, size_t(count) * sizeof(int32_t));
    g_globalInitIdCount = count;
}

bool Script_Prepare()
{
    MakeMethodHolder();
    for (int32_t i = 0; i < g_count; ++i)
        if (g_scripts[i] != nullptr) g_scripts[i]->Prepare();

    FreeGlobalInit();
    if (g_globalInitIdCount > 0) {
        g_globalInit = static_cast<CCode**>(
            MemoryManager_Allocate(uint64_t(g_globalInitIdCount) * sizeof(CCode*), __FILE__, __LINE__, true));
    }
    CInstance* global = AsInstance(g_GlobalObject);
    for (int32_t i = 0; i < g_globalInitIdCount && PendingRoom != -100; ++i) {
        CCode* entry = new CCode(g_globalInitIds[i], 0);
        g_globalInit[g_globalInitCount++] = entry;
        RValue result;
        result.bits = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        Code_RunOrReport(global, global, entry, &result, 0);
        RValue_ReleaseIfRef(&result);
    }
    return true;
}

void Script_Free()
{
    DebugConsole_Printf("Script_Free called with %d and global %d\n", g_count, g_globalInitCount);
    FreeTable();
    FreeGlobalInit();
    MemoryManager_Free(g_globalInitIds);
    g_globalInitIds = nullptr;
    g_globalInitIdCount = 0;
}

CScript* Script_GetByIndex(int32_t position)
{
    return position >= 0 && position < g_count ? g_scripts[position] : nullptr;
}

bool Script_Exists(int32_t id)
{
    int32_t position = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    return Script_GetByIndex(position) != nullptr;
}

int32_t Script_Count() { return g_count; }

void Script_ListIds(std::vector<int32_t>& ids)
{
    for (int32_t i = 0; i < g_count; ++i) ids.push_back(FUNCTION_ID_SCRIPT_BASE + i);
}

int32_t Script_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    char compiled[1024];
    std::snprintf(compiled, sizeof compiled, "pkx_Script_%s", name);
    for (int32_t i = g_count - 1; i >= 0; --i) {
        const char* stored = g_names[i];
        if (g_scripts[i] == nullptr || stored == nullptr) continue;
        if (std::strcmp(stored, compiled) == 0 || std::strcmp(stored, name) == 0) return FUNCTION_ID_SCRIPT_BASE + i;
    }
    return -1;
}

int32_t Script_FindIndexByName(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = g_count - 1; i >= 0; --i)
        if (g_scripts[i] != nullptr && g_names[i] != nullptr && std::strcmp(g_names[i], name) == 0) return i;
    return -1;
}

const char* Script_GetName(int32_t id)
{
    int32_t position = id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id;
    CScript* script = Script_GetByIndex(position);
    if (script == nullptr || script->m_name == nullptr) return "<undefined>";
    const char* name = script->m_name;
    return std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0 ? name + kScriptPrefixLength : name;
}

CScript* Script_FindByFunction(ScriptFunction function)
{
    if (g_byFunction == nullptr) g_byFunction = new FunctionCache(8);
    const void* key = reinterpret_cast<const void*>(function);
    if (CScript** cached = g_byFunction->Find(key)) return *cached;
    CScript* found = nullptr;
    for (int32_t i = 0; i < g_count && found == nullptr; ++i)
        if (g_scripts[i] != nullptr && function != nullptr && g_scripts[i]->Function() == function) found = g_scripts[i];
    g_byFunction->Insert(key, found);
    return found;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex)
{
    if (g_byCodeIndex == nullptr) g_byCodeIndex = new CodeIndexCache(8);
    if (CScript** cached = g_byCodeIndex->Find(codeIndex)) return *cached;
    CScript* found = nullptr;
    for (int32_t i = 0; i < g_count && found == nullptr; ++i)
        if (g_scripts[i] != nullptr && g_scripts[i]->CodeIndex() == codeIndex) found = g_scripts[i];
    g_byCodeIndex->Insert(codeIndex, found);
    return found;
}

int32_t Script_IdOf(const CScript* script)
{
    return script != nullptr && script->m_position >= 0 ? FUNCTION_ID_SCRIPT_BASE + script->m_position : -1;
}

bool Script_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args)
{
    if (argc < 0) argc = 0;
    if (id >= FUNCTION_ID_SCRIPT_BASE) {
        CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
        if (script == nullptr) return false;
        ScriptFunction function = script->Function();
        if (function == nullptr) return false;
        RValue** pointers = static_cast<RValue**>(__builtin_alloca(sizeof(RValue*) * size_t(argc + 1)));
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        function(self, other, result, argc, pointers);
        return true;
    }
    const BuiltinFunctionEntry* entry = Function_Entry(id);
    if (entry == nullptr) return false;
    // The built-in reads at least its declared arguments: pad a short array
    // with undefined values instead of letting it read past the end.
    RValue* values = args;
    if (entry->argCount > argc) {
        values = static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * size_t(entry->argCount)));
        for (int32_t i = 0; i < entry->argCount; ++i) {
            if (i < argc) {
                values[i] = args[i];
            } else {
                values[i].bits = 0;
                values[i].flags = 0;
                values[i].kind = VALUE_UNDEFINED;
            }
        }
    }
    BuiltinNameScope name(entry->name);
    StackTraceFrameScope frame(entry->name, -1);
    entry->function(*result, self, other, argc, values);
    return true;
}

bool Script_CallUnwrapped(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args)
{
    return Script_Call(id, self, other, argc, result, args);
}

VQObjectBase* Locals_Create(int32_t count)
{
    if (count <= 0) return nullptr;
    VQObjectBase* frame = VQObjectBase_CreatePooled(count, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_STRUCT, false);
    frame->m_className = "Locals";
    frame->m_poolPrevious = nullptr;
    return frame;
}

VQObjectBase* Script_MethodHolder() { return g_methodHolder; }

int32_t Script_GlobalInitCount() { return g_globalInitCount; }

CCode* Script_GlobalInitEntry(int32_t i) { return i >= 0 && i < g_globalInitCount ? g_globalInit[i] : nullptr; }

void Script_ForgetObjects()
{
    g_methodHolder = nullptr;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_scripts[i] != nullptr) g_scripts[i]->m_staticStruct = nullptr;
    for (CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) code->m_staticStruct = nullptr;
}
