// The motion-planning built-ins: straight and potential-field steps and paths
// for self (mp_linear_*, mp_potential_*), the planning grids (mp_grid_*) and
// starting and ending a path on self. The planners and grids do the work;
// these read and check the arguments.
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Motion/MotionGrid.h"
#include "Files/Motion/MotionPlanning.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Path/Path.h"
#include "Files/Run/MotionBuiltins.h"

namespace {

#define MP_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* a)

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

void SetFlag(RValue& result, bool on) { RValue_SetReal(&result, on ? 1 : 0); }

// The path of argument `index`, or null after the script error (the result
// then stays undefined).
CPath* PathArg(const RValue* a, int32_t index)
{
    const int32_t path = ArgAsInt32(a, index);
    if (Path_Exists(path)) return Path_Find(path);
    RuntimeError("Trying to assign to a non-existing path.");
    return nullptr;
}

// Steps: (xgoal, ygoal, stepsize, checkall or object).
void Step(RValue& result, CInstance* self, const RValue* a, bool potential, bool objectForm)
{
    SetFlag(result, false);
    if (!IsInstance(self)) return;
    const int32_t object = objectForm ? ArgAsInt32(a, 3) : MP_ALL;
    const bool checkAll = objectForm ? false : ArgAsBool(a, 3);
    const float gx = ArgAsFloat(a, 0), gy = ArgAsFloat(a, 1), step = ArgAsFloat(a, 2);
    SetFlag(result, potential ? MotionPlanning_PotentialStep(self, gx, gy, step, object, checkAll)
                              : MotionPlanning_LinearStep(self, gx, gy, step, object, checkAll));
}

MP_BUILTIN(F_MpLinearStep) { Step(result, self, a, false, false); }
MP_BUILTIN(F_MpLinearStepObject) { Step(result, self, a, false, true); }
MP_BUILTIN(F_MpPotentialStep) { Step(result, self, a, true, false); }
MP_BUILTIN(F_MpPotentialStepObject) { Step(result, self, a, true, true); }

// Paths: (path, xgoal, ygoal, stepsize, [factor,] checkall or object).
void PlanPath(RValue& result, CInstance* self, const RValue* a, bool potential, bool objectForm)
{
    CPath* path = PathArg(a, 0);
    if (path == nullptr) return;
    SetFlag(result, false);
    if (!IsInstance(self)) return;
    const int32_t last = potential ? 5 : 4;
    const int32_t object = objectForm ? ArgAsInt32(a, last) : MP_ALL;
    const bool checkAll = objectForm ? false : ArgAsBool(a, last);
    const float gx = ArgAsFloat(a, 1), gy = ArgAsFloat(a, 2), step = ArgAsFloat(a, 3);
    SetFlag(result, potential ? MotionPlanning_PotentialPath(self, path, gx, gy, step, ArgAsFloat(a, 4), object, checkAll)
                              : MotionPlanning_LinearPath(self, path, gx, gy, step, object, checkAll));
}

MP_BUILTIN(F_MpLinearPath) { PlanPath(result, self, a, false, false); }
MP_BUILTIN(F_MpLinearPathObject) { PlanPath(result, self, a, false, true); }
MP_BUILTIN(F_MpPotentialPath) { PlanPath(result, self, a, true, false); }
MP_BUILTIN(F_MpPotentialPathObject) { PlanPath(result, self, a, true, true); }

MP_BUILTIN(F_MpPotentialSettings)
{
    MotionPlanning_PotentialSettings(ArgAsFloat(a, 0), ArgAsFloat(a, 1), ArgAsFloat(a, 2), ArgAsBool(a, 3));
}

MP_BUILTIN(F_MpGridCreate)
{
    RValue_SetReal(&result, MotionGrid_Create(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), ArgAsInt32(a, 3),
                                              ArgAsInt32(a, 4), ArgAsInt32(a, 5)));
}

MP_BUILTIN(F_MpGridDestroy) { MotionGrid_Destroy(ArgAsInt32(a, 0)); }
MP_BUILTIN(F_MpGridClearAll) { MotionGrid_ClearAll(ArgAsInt32(a, 0)); }
MP_BUILTIN(F_MpGridClearCell) { MotionGrid_ClearCell(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2)); }
MP_BUILTIN(F_MpGridAddCell) { MotionGrid_AddCell(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2)); }

MP_BUILTIN(F_MpGridGetCell)
{
    RValue_SetReal(&result, MotionGrid_GetCell(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2)));
}

MP_BUILTIN(F_MpGridClearRectangle)
{
    MotionGrid_ClearRectangle(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), ArgAsInt32(a, 3), ArgAsInt32(a, 4));
}

MP_BUILTIN(F_MpGridAddRectangle)
{
    MotionGrid_AddRectangle(ArgAsInt32(a, 0), ArgAsInt32(a, 1), ArgAsInt32(a, 2), ArgAsInt32(a, 3), ArgAsInt32(a, 4));
}

MP_BUILTIN(F_MpGridAddInstances)
{
    const int32_t grid = ArgAsInt32(a, 0);
    if (MotionGrid_Get(grid) == nullptr) return;
    const bool precise = ArgAsBool(a, 2);
    InstanceIterator it;
    InstanceIterator_Init(&it, ArgAsInt32(a, 1), self, other, false);
    for (CInstance* instance = it.Next(); instance != nullptr; it.Advance(), instance = it.Next())
        if (IsInstance(instance) && (instance->m_Instflags & INSTANCE_GONE) == 0)
            MotionGrid_AddInstances(grid, instance, precise);
}

MP_BUILTIN(F_MpGridPath)
{
    CPath* path = PathArg(a, 1);
    if (path == nullptr) return;
    SetFlag(result, MotionGrid_FindPath(ArgAsInt32(a, 0), path, ArgAsInt32(a, 2), ArgAsInt32(a, 3), ArgAsInt32(a, 4),
                                        ArgAsInt32(a, 5), ArgAsBool(a, 6)));
}

MP_BUILTIN(F_MpGridDraw) { MotionGrid_Draw(ArgAsInt32(a, 0)); }

MP_BUILTIN(F_MpGridToDsGrid)
{
    // Registered for one argument; without the second there is no destination.
    if (argc < 2) {
        RuntimeError("Invalid source or destination grid");
        return;
    }
    MotionGrid_ToDsGrid(ArgAsInt32(a, 0), ArgAsInt32(a, 1));
}

MP_BUILTIN(F_PathStart)
{
    if (!IsInstance(self)) {
        RuntimeError("path_start :: function cannot be called from outside the scope of an instance");
        return;
    }
    const int32_t path = ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_PATH, Path_Count(), nullptr, false, false);
    self->StartPath(path, ArgAsFloat(a, 1), 1.0f, 0.0f, !ArgAsBool(a, 3), ArgAsInt32(a, 2));
}

MP_BUILTIN(F_PathEnd)
{
    if (!IsInstance(self)) {
        RuntimeError("path_end :: function cannot be called from outside the scope of an instance");
        return;
    }
    self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

}  // namespace

void MotionPlanning_RegisterBuiltins()
{
    Function_Register("mp_linear_step", &F_MpLinearStep, 4);
    Function_Register("mp_linear_step_object", &F_MpLinearStepObject, 4);
    Function_Register("mp_linear_path", &F_MpLinearPath, 5);
    Function_Register("mp_linear_path_object", &F_MpLinearPathObject, 5);
    Function_Register("mp_potential_settings", &F_MpPotentialSettings, 4);
    Function_Register("mp_potential_step", &F_MpPotentialStep, 4);
    Function_Register("mp_potential_step_object", &F_MpPotentialStepObject, 4);
    Function_Register("mp_potential_path", &F_MpPotentialPath, 6);
    Function_Register("mp_potential_path_object", &F_MpPotentialPathObject, 6);
    Function_Register("mp_grid_create", &F_MpGridCreate, 6);
    Function_Register("mp_grid_destroy", &F_MpGridDestroy, 1);
    Function_Register("mp_grid_clear_all", &F_MpGridClearAll, 1);
    Function_Register("mp_grid_clear_cell", &F_MpGridClearCell, 3);
    Function_Register("mp_grid_clear_rectangle", &F_MpGridClearRectangle, 5);
    Function_Register("mp_grid_add_cell", &F_MpGridAddCell, 3);
    Function_Register("mp_grid_get_cell", &F_MpGridGetCell, 3);
    Function_Register("mp_grid_add_rectangle", &F_MpGridAddRectangle, 5);
    Function_Register("mp_grid_add_instances", &F_MpGridAddInstances, 3);
    Function_Register("mp_grid_path", &F_MpGridPath, 7);
    Function_Register("mp_grid_draw", &F_MpGridDraw, 1);
    Function_Register("mp_grid_to_ds_grid", &F_MpGridToDsGrid, 1);
    Function_Register("path_start", &F_PathStart, 4);
    Function_Register("path_end", &F_PathEnd, 0);
}
