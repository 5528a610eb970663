// instance_activate_pooled(x, y, obj, pool): an instance at (x, y), the last one parked on the pool's stack, or a new one of obj.
#include "game/Game.h"

namespace game {

PKX_SCRIPT(instance_activate_pooled)
{
    Value px = arg(0), py = arg(1), obj = arg(2), pool = arg(3);
    if (ds_stack_empty(pool)) return call(pkx_Script_instance_create, px, py, obj);
    Value inst = ds_stack_pop(pool);
    instance_activate_object(inst);
    inst[pooledParked] = false;
    inst[x] = px;
    inst[y] = py;
    return inst;
}
PKX_BIND_SCRIPT(instance_activate_pooled)

}  // namespace game
