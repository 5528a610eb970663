// Hands the variable layer and the object model what they need of instances.
// (Kept apart from Instance.h: the variable layer's list enumeration shares a
// name with the instance pointer list.)
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Object/Object.h"
#include "Files/Variable/VariableAccess.h"

// Defined with the instance class.
CInstance* CInstance_FindById(int32_t id);
uint32_t Instance_FlagsOf(CInstance* instance);
int32_t Instance_ObjectIndexOf(CInstance* instance);
int32_t Instance_IdOf(CInstance* instance);
void Instance_ForEachListed(int32_t list, int32_t objectIndex, bool (*visit)(CInstance*, void*), void* user);
bool Instance_RoomExists();

namespace {

bool IsOrDescends(int32_t objectIndex, int32_t ancestor)
{
    CObject* object = Object_Get(objectIndex);
    return object != nullptr && (objectIndex == ancestor || Object_IsDescendantOf(object, ancestor));
}

const char* NameOf(int32_t objectIndex) { return Object_Exists(objectIndex) ? Object_GetName(objectIndex) : nullptr; }

CInstance* FindForTarget(int32_t target)
{
    if (target >= 100000) return CInstance_FindById(target);
    InstanceIterator it;
    InstanceIterator_Init(&it, target, nullptr, nullptr, false);
    return it.Next();
}

CInstance* FirstOfTarget(CInstance* self, CInstance* other, int32_t target)
{
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    return it.Next();
}

int32_t IdOfObject(VQObjectBase* instance) { return Instance_IdOf(reinterpret_cast<CInstance*>(instance)); }

const InstanceTargetServices kTargetServices = {
    CInstance_FindById, Instance_FlagsOf, Instance_ObjectIndexOf, NameOf, IsOrDescends, Instance_ForEachListed,
    Instance_RoomExists,
};

}  // namespace

void Instances_InstallServices()
{
    InstanceTargets_SetServices(&kTargetServices);
    ObjectModel_SetInstanceServices(ObjectModelInstanceServices{IdOfObject, FindForTarget, FirstOfTarget});
}
