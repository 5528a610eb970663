// instance_deactivate_pooled(inst, pool): parks the instance off the field, returns it to the pool's stack and deactivates it.
#include "game/Game.h"

namespace game {

PKX_PROCEDURE(instance_deactivate_pooled)
{
    Value inst = arg(0), pool = arg(1);
    inst[x] = -10000;
    // An instance brought back by a wider activation is still on the stack:
    // a second push would hand it to two spawners.
    if (!(variable_instance_exists(inst, "pooledParked"_s) && inst[pooledParked])) {
        ds_stack_push(pool, inst);
        inst[pooledParked] = true;
    }
    instance_deactivate_object(inst);
}
PKX_BIND_SCRIPT(instance_deactivate_pooled)

}  // namespace game
