// The effect built-ins of the resource family: effect objects made by type
// name with their parameters read and written (fx_*), and their attachment
// to the layers of the layer target room (layer_*_fx). The effects manager
// owns the types and the drawing; a layer keeps one effect value and an
// enabled flag, and its room a list of the ids of layers holding an effect.
#include "Files/Code/Array.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_ResourceCurves.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Shader/EffectsManager.h"

namespace {

#define FX_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

// False after the message when the count differs.
bool CountIs(int32_t argc, int32_t wanted, const char* message)
{
    if (argc == wanted) return true;
    RuntimeError("%s", message);
    return false;
}

// The effect object of argument `index`, or null after the message.
EffectInstance* EffectArg(const RValue* a, int32_t index, const char* message)
{
    if (IsEffectInstanceValue(&a[index])) return static_cast<EffectInstance*>(a[index].obj);
    RuntimeError("%s", message);
    return nullptr;
}

FX_BUILTIN(FxCreate)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "fx_create() - wrong number of arguments")) return;
    if (EffectInstance* fx = g_EffectsManager.CreateEffect(ArgAsString(a, 0))) RValue_SetObject(&result, fx);
}

FX_BUILTIN(FxGetName)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "fx_get_name() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_get_name() - parameter should be an FX object");
    if (fx == nullptr) return;
    const bool named = fx->description != nullptr && fx->description->name;
    RValue_ReleaseIfRef(&result);
    RValue_InitString(&result, named ? fx->description->name->c_str() : "");
}

FX_BUILTIN(FxGetParameterNames)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "fx_get_parameter_names() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_get_parameter_names() - parameter should be an FX object");
    if (fx != nullptr) EffectInstance::GetParameterNames(fx, &result);
}

FX_BUILTIN(FxGetParameter)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "fx_get_parameter() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_get_parameter() - first parameter should be an FX object");
    if (fx == nullptr) return;
    // An undeclared name has no slot and leaves -1.
    if (const RValue* member = EffectInstance::GetParameter(fx, ArgAsString(a, 1))) RValue_Assign(&result, member);
}

FX_BUILTIN(FxGetParameters)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "fx_get_parameters() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_get_parameters() - parameter should be an FX object");
    if (fx == nullptr) return;
    if (VQObjectBase* parameters = EffectInstance::GetParameters(fx)) RValue_SetObject(&result, parameters);
}

FX_BUILTIN(FxGetSingleLayer)
{
    RValue_SetReal(&result, 0);
    if (!CountIs(argc, 1, "fx_get_single_layer() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_get_single_layer() - parameter should be an FX object");
    if (fx == nullptr) return;
    const RValue* member = EffectInstance::GetMember(fx, kSingleLayerMember);
    RValue_SetReal(&result, member != nullptr && ArgAsBool(member, 0) ? 1 : 0);
}

FX_BUILTIN(FxSetParameter)
{
    RValue_SetReal(&result, -1);
    if (argc < 3) {
        RuntimeError("fx_set_parameter() - wrong number of arguments");
        return;
    }
    EffectInstance* fx = EffectArg(a, 0, "fx_set_parameter() - first parameter should be an FX object");
    if (fx == nullptr) return;
    // An undeclared name changes nothing.
    const char* name = ArgAsString(a, 1);
    if (argc == 3) {
        EffectInstance::SetParameter(fx, name, &a[2]);
        return;
    }
    LocalValue values;
    RValue_ReleaseIfRef(&values.v);
    values.v.flags = 0;
    RValue_InitNewArray(&values.v, argc - 2);
    for (int32_t i = 2; i < argc; ++i) RValue_Assign(ArrayRef_ItemAt(values.v.arr, i - 2), &a[i]);
    EffectInstance::SetParameter(fx, name, &values.v);
}

FX_BUILTIN(FxSetParameters)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "fx_set_parameters() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_set_parameters() - first parameter should be an FX object");
    if (fx == nullptr) return;
    if (RValue_Kind(&a[1]) != VALUE_OBJECT || a[1].obj == nullptr) {
        RuntimeError("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    EffectInstance::SetParameters(fx, a[1].obj);
}

FX_BUILTIN(FxSetSingleLayer)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "fx_set_single_layer() - wrong number of arguments")) return;
    EffectInstance* fx = EffectArg(a, 0, "fx_set_single_layer() - first parameter should be an FX object");
    if (fx != nullptr) EffectInstance::SetSingleLayer(fx, ArgAsBool(a, 1));
}

FX_BUILTIN(LayerSetFx)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "layer_set_fx() - wrong number of arguments")) return;
    if (EffectArg(a, 1, "layer_set_fx() - second parameter should be an FX object") == nullptr) return;
    CLayer* layer = Layer_FindFromArgument(a, 0);
    if (layer == nullptr) return;
    CLayer::SetEffect(layer, &a[1]);
    if (CRoom* room = Layer_GetTargetRoom()) room->AddUniqueLayerId(layer->id);
}

FX_BUILTIN(LayerGetFx)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_get_fx() - wrong number of arguments")) return;
    const CLayer* layer = Layer_FindFromArgument(a, 0);
    if (layer != nullptr && IsEffectInstanceValue(&layer->effect)) RValue_Assign(&result, &layer->effect);
}

FX_BUILTIN(LayerClearFx)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_clear_fx() - wrong number of arguments")) return;
    CLayer* layer = Layer_FindFromArgument(a, 0);
    if (layer == nullptr) return;
    LocalValue none;
    CLayer::SetEffect(layer, &none.v);
    if (CRoom* room = Layer_GetTargetRoom()) room->RemoveEffectLayerId(layer->id);
}

FX_BUILTIN(LayerEnableFx)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 2, "layer_enable_fx() - wrong number of arguments")) return;
    if (CLayer* layer = Layer_FindFromArgument(a, 0)) layer->effectEnabled = ArgAsBool(a, 1) ? 1 : 0;
}

FX_BUILTIN(LayerFxIsEnabled)
{
    RValue_SetReal(&result, -1);
    if (!CountIs(argc, 1, "layer_fx_is_enabled() - wrong number of arguments")) return;
    const CLayer* layer = Layer_FindFromArgument(a, 0);
    RValue_SetReal(&result, layer == nullptr || layer->effectEnabled != 0 ? 1 : 0);
}

}  // namespace

void Effect_RegisterBuiltins()
{
    Function_Register("fx_create", &FxCreate, 1);
    Function_Register("fx_get_name", &FxGetName, 1);
    Function_Register("fx_get_parameter_names", &FxGetParameterNames, 1);
    Function_Register("fx_get_parameter", &FxGetParameter, 2);
    Function_Register("fx_get_parameters", &FxGetParameters, 1);
    Function_Register("fx_get_single_layer", &FxGetSingleLayer, 1);
    Function_Register("fx_set_parameter", &FxSetParameter, -1);
    Function_Register("fx_set_parameters", &FxSetParameters, 2);
    Function_Register("fx_set_single_layer", &FxSetSingleLayer, 2);
    Function_Register("layer_set_fx", &LayerSetFx, 2);
    Function_Register("layer_get_fx", &LayerGetFx, 1);
    Function_Register("layer_clear_fx", &LayerClearFx, 1);
    Function_Register("layer_enable_fx", &LayerEnableFx, 2);
    Function_Register("layer_fx_is_enabled", &LayerFxIsEnabled, 1);
}
