#include "Files/Compiled/CompiledProgram.h"

#include <cstring>
#include <vector>

#include "Files/Code/CallBinding.h"
#include "Files/Code/ScriptError.h"
#include "Files/Compiled/CompiledFunctions.h"

namespace pkx {

namespace {

CodeRegistration* g_codeChain = nullptr;

struct ProgramTables {
    std::vector<CompiledCodeEntry> code;
    std::vector<CompiledVariableRef*> variables;
    std::vector<CompiledBuiltinRef*> builtins;
};

ProgramTables& Tables()
{
    static ProgramTables tables;
    return tables;
}

// The registrations in the order they were made (the chain runs newest first).
std::vector<const CodeRegistration*> Registrations()
{
    std::vector<const CodeRegistration*> list;
    for (const CodeRegistration* r = g_codeChain; r != nullptr; r = r->next) list.push_back(r);
    return {list.rbegin(), list.rend()};
}

}  // namespace

CodeRegistration::CodeRegistration(const char* name, CompiledFunction function, CompiledScriptRef* scriptRef)
    : entry{name, function, scriptRef}, next(g_codeChain)
{
    g_codeChain = this;
}

CodeRegistration* CodeRegistration_Chain() { return g_codeChain; }

void Program_FillInfo(CompiledGameInfo* info)
{
    // Every reference starts unbound, as the compiled game hands it over:
    // the load gives it its id.
    ProgramTables& t = Tables();
    t.code.clear();
    for (const CodeRegistration* r : Registrations()) {
        t.code.push_back(r->entry);
        if (r->entry.scriptRef != nullptr) r->entry.scriptRef->index = -1;
    }
    t.variables.clear();
    for (CompiledVariableRef* v = Var_Chain(); v != nullptr; v = v->next) {
        v->id = -1;
        t.variables.push_back(v);
    }
    t.variables.push_back(nullptr);
    t.builtins.clear();
    for (CompiledBuiltinRef* b = BuiltinRef_Chain(); b != nullptr; b = b->next) {
        b->index = COMPILED_INDEX_UNBOUND;
        t.builtins.push_back(b);
    }
    t.builtins.push_back(nullptr);
    NameTables_Changed();

    info->codeCount = int32_t(t.code.size());
    info->codeTable = t.code.data();
    info->variables = t.variables.data();
    info->builtins = t.builtins.data();
    info->stackTraceHead = &g_StackTraceHead;
}

int32_t Program_CodeIndex(const char* name)
{
    int32_t index = 0;
    for (const CodeRegistration* r : Registrations()) {
        if (std::strcmp(r->entry.name, name) == 0) return index;
        ++index;
    }
    return -1;
}

CompiledFunction Program_FindFunction(const char* name)
{
    for (const CodeRegistration* r = g_codeChain; r != nullptr; r = r->next)
        if (std::strcmp(r->entry.name, name) == 0) return r->entry.function;
    return nullptr;
}

}  // namespace pkx
