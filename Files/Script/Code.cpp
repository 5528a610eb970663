#include "Files/Script/Code.h"

#include <cstring>

#include "Files/Code/ScriptError.h"
#include "Files/Script/CompiledGame.h"
#include "Platform/MemoryManager.h"

bool g_NewExecution = true;

namespace {

CCode* g_listHead = nullptr;
int32_t g_listCount = 0;

CCode** g_entries = nullptr;
int32_t g_entryCount = 0;
int32_t g_entryCapacity = 0;

bool StartsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

CCode::CCode(int32_t codeId, int32_t kind)
{
    m_codeIndex = codeId & 0x7FFFFFFF;
    m_functionEntry = CompiledGame_CodeEntry(m_codeIndex);
    m_name = m_functionEntry != nullptr ? m_functionEntry->name : nullptr;
    m_isScript = StartsWith(m_name, "pkx_Script") || StartsWith(m_name, "pkx_GlobalScript") ? 1 : 0;
    m_kind = kind + 1;
    RValue_InitUnset(&m_constant);
    m_constant.flags = 0;
    m_next = g_listHead;
    g_listHead = this;
    ++g_listCount;
}

CCode::~CCode()
{
    if (m_notListed == 0) {
        for (CCode** link = &g_listHead; *link != nullptr; link = &(*link)->m_next) {
            if (*link == this) {
                *link = m_next;
                --g_listCount;
                break;
            }
        }
    }
    RValue_ReleaseIfRef(&m_constant);
}

CCode* Code_ListHead() { return g_listHead; }
int32_t Code_ListCount() { return g_listCount; }

int32_t Code_AddEntry(int32_t codeId, int32_t kind)
{
    if (g_entryCount + 1 > g_entryCapacity) {
        int32_t grown = (g_entryCapacity * 3 + 1) / 2;
        if (grown == 0) {
            const CompiledGameInfo* info = CompiledGame_Info();
            grown = info != nullptr && info->codeCount > 0 ? info->codeCount : 1;
        }
        if (grown < g_entryCount + 1) grown = g_entryCount + 1;
        g_entries = static_cast<CCode**>(
            MemoryManager_Resize(g_entries, uint64_t(grown) * sizeof(CCode*), __FILE__, __LINE__));
        g_entryCapacity = grown;
    }
    if (g_entries == nullptr) return 0;
    g_entries[g_entryCount] = codeId == -1 ? nullptr : new CCode(codeId, kind);
    return g_entryCount++;
}

CCode* Code_GetEntry(int32_t index) { return index >= 0 && index < g_entryCount ? g_entries[index] : nullptr; }

int32_t Code_EntryCount() { return g_entryCount; }

void Code_FreeEntries()
{
    for (int32_t i = 0; i < g_entryCount; ++i) delete g_entries[i];
    MemoryManager_Free(g_entries);
    g_entries = nullptr;
    g_entryCount = 0;
    g_entryCapacity = 0;
}

bool Code_Run(CInstance* self, CInstance* other, CCode* entry, RValue* result, int32_t argc)
{
    (void)argc;
    if (!g_NewExecution || entry == nullptr) return true;
    if (Code_TryRunEvent(self, other, entry)) return true;
    g_ErrorPending = false;
    switch (entry->m_kind) {
    case CODE_KIND_CODE:
    case CODE_KIND_CODE_ALT: {
        // Events ran above; interpreter code runs only under the debugger.
        CompiledFunction function = entry->m_functionEntry != nullptr ? entry->m_functionEntry->function : nullptr;
        if (function != nullptr && entry->m_isScript == 1) CompiledCode_AsScript(function)(self, other, result, 0, nullptr);
        break;
    }
    case CODE_KIND_CONSTANT:
        RValue_ReleaseIfRef(result);
        RValue_CopyInto(result, &entry->m_constant);
        break;
    default:
        break;
    }
    return true;
}

bool Code_RunOrReport(CInstance* self, CInstance* other, CCode* entry, RValue* result, int32_t argc)
{
    return Code_Run(self, other, entry, result, argc);
}

bool Code_RunOrError(CInstance* self, CInstance* other, CCode* entry, RValue* result, int32_t argc)
{
    return Code_Run(self, other, entry, result, argc);
}

void Code_Shutdown() {}
