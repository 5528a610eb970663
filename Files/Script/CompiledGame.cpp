#include "Files/Script/CompiledGame.h"

#include "Files/Code/Collector.h"
#include "Files/Code/Function.h"
#include "Files/Run/RunnerState.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"

namespace {
const CompiledGameInfo* g_info = nullptr;
}

const CompiledGameInfo* CompiledGame_Info() { return g_info; }

void CompiledGame_SetInfo(const CompiledGameInfo* info) { g_info = info; }

const CompiledCodeEntry* CompiledGame_CodeEntry(int32_t codeIndex)
{
    if (g_info == nullptr || g_info->codeTable == nullptr) return nullptr;
    return codeIndex >= 0 && codeIndex < g_info->codeCount ? &g_info->codeTable[codeIndex] : nullptr;
}

void CompiledGame_BeginLoad(const CompiledGameInfo* info)
{
    g_info = info;
    GC_SetLoadingGameData(true);
    g_GlobalVariableCount = info->globalVariableCount;
    if (info->defaultStructSlotCapacity > 0) g_DefaultStructSlotCapacity = info->defaultStructSlotCapacity;
    VariableNames_Resize(info->globalVariableCount, info->instanceVariableCount);
    if (info->globals != nullptr) {
        for (CompiledVariableRef* const* ref = info->globals; *ref != nullptr; ++ref) {
            (*ref)->id = VariableNames_Find((*ref)->name);
            VariableNames_AddGlobalName((*ref)->name);
        }
    }
    int32_t slots = info->globalVariableCount > g_DefaultStructSlotCapacity ? info->globalVariableCount
                                                                             : g_DefaultStructSlotCapacity;
    Variable_CreateGlobalObject(slots);
}

void CompiledGame_BindReferences(const CompiledGameInfo* info)
{
    if (info->variables != nullptr)
        for (CompiledVariableRef* const* ref = info->variables; *ref != nullptr; ++ref)
            (*ref)->id = VariableNames_BindReference((*ref)->name, (*ref)->id);
    if (info->builtins != nullptr) {
        for (CompiledBuiltinRef* const* ref = info->builtins; *ref != nullptr; ++ref) {
            int32_t index = -1;
            Function_Lookup((*ref)->name, &index);
            (*ref)->index = index;
        }
    }
    for (int32_t i = 0; info->codeTable != nullptr && i < info->codeCount; ++i) {
        CompiledCodeEntry& entry = info->codeTable[i];
        if (entry.scriptRef == nullptr) continue;
        int32_t index = -1;
        if (Function_Lookup(entry.name, &index) && index > 0) entry.scriptRef->index = index;
    }
}

void CompiledGame_EndLoad() { GC_SetLoadingGameData(false); }
