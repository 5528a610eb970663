#include "Files/Variable/VariableNames.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Registry {
    std::unordered_map<std::string, int32_t> ids;
    std::vector<std::string> names;  // by id - 100000
    bool tablesExist = false;
};

Registry& Names()
{
    static Registry registry;
    return registry;
}

}  // namespace

int32_t Variable_FindOrAddSlot(VQObjectBase* object, const char* name)
{
    (void)object;
    if (name == nullptr) return -1;
    Registry& r = Names();
    auto found = r.ids.find(name);
    if (found != r.ids.end()) return found->second;
    int32_t id = VARIABLE_NAMED_FIRST_ID + int32_t(r.names.size());
    r.names.emplace_back(name);
    r.ids.emplace(name, id);
    return id;
}

int32_t VariableNames_Find(const char* name) { return Variable_FindOrAddSlot(nullptr, name); }

int32_t Variable_FindSlot(VQObjectBase* object, const char* name)
{
    (void)object;
    return Variable_FindNamed(name);
}

int32_t Variable_FindNamed(const char* name)
{
    if (name == nullptr) return -1;
    Registry& r = Names();
    auto found = r.ids.find(name);
    return found != r.ids.end() ? found->second : -1;
}

const char* Variable_SlotName(VQObjectBase* object, int32_t slotId)
{
    (void)object;
    Registry& r = Names();
    int64_t position = int64_t(slotId) - VARIABLE_NAMED_FIRST_ID;
    if (position >= 0 && position < int64_t(r.names.size())) return r.names[size_t(position)].c_str();
    return "<unknown variable>";
}

void VariableNames_Resize(int32_t globalCount, int32_t nameCount)
{
    (void)globalCount;
    (void)nameCount;
    Names().tablesExist = true;
}

bool VariableNames_TablesExist() { return Names().tablesExist; }

void VariableNames_SetTablesExistForTests(bool exist) { Names().tablesExist = exist; }
