#pragma once
// The names the game's code shares, each declared once for the whole game:
// variables, built-ins, scripts and assets. Keep each list in name order.
// (Built-in instance variables with direct accessors, x, y, speed, ..., come
// from the layer: pkx::instance_vars.)
#include "Files/Compiled/Compiled.h"

namespace game {

// ---- Variables.
PKX_VAR(alarm);
PKX_VAR(cheats);
PKX_VAR(deterministic_random_seed);
PKX_VAR(diff);
PKX_VAR(dirOrigin);
PKX_VAR(hours);
PKX_VAR(hundrethSeconds);
PKX_VAR(minutes);
PKX_VAR(object_index);
PKX_VAR(__objectID2Depth);
PKX_VAR(pooledParked);
PKX_VAR(room);
PKX_VAR(room_last);
PKX_VAR(seconds);
PKX_VAR(sizeBuffer);
PKX_VAR(sprite_height);
PKX_VAR(sprite_width);
PKX_VAR(steps);
PKX_VAR(strTime);
PKX_VAR(turn);
PKX_VAR(viewHeight);
PKX_VAR(viewWidth);
PKX_VAR(viewX);
PKX_VAR(viewXSpan);
PKX_VAR(viewY);
PKX_VAR(viewYSpan);
PKX_VAR(wrapBuffer);

// ---- Built-ins.
PKX_BUILTIN_REF(abs);
PKX_BUILTIN_REF(angle_difference);
PKX_BUILTIN_REF(array_length);
PKX_BUILTIN_REF(asset_get_index);
PKX_BUILTIN_REF(clamp);
PKX_BUILTIN_REF(ds_stack_empty);
PKX_BUILTIN_REF(ds_stack_pop);
PKX_BUILTIN_REF(ds_stack_push);
PKX_BUILTIN_REF(event_perform);
PKX_BUILTIN_REF(floor);
PKX_BUILTIN_REF(frac);
PKX_BUILTIN_REF(game_end);
PKX_BUILTIN_REF(game_get_speed);
PKX_BUILTIN_REF(instance_activate_object);
PKX_BUILTIN_REF(instance_create_depth);
PKX_BUILTIN_REF(instance_deactivate_object);
PKX_BUILTIN_REF(instance_destroy);
PKX_BUILTIN_REF(instance_exists);
PKX_BUILTIN_REF(instance_find);
PKX_BUILTIN_REF(instance_number);
PKX_BUILTIN_REF(int64);
PKX_BUILTIN_REF(irandom);
PKX_BUILTIN_REF(is_infinity);
PKX_BUILTIN_REF(is_nan);
PKX_BUILTIN_REF(is_numeric);
PKX_BUILTIN_REF(lengthdir_x);
PKX_BUILTIN_REF(lengthdir_y);
PKX_BUILTIN_REF(mean);
PKX_BUILTIN_REF(min);
PKX_BUILTIN_REF(object_get_name);
PKX_BUILTIN_REF(object_is_ancestor);
PKX_BUILTIN_REF(point_direction);
PKX_BUILTIN_REF(point_distance);
PKX_BUILTIN_REF(power);
PKX_BUILTIN_REF(random);
PKX_BUILTIN_REF(room_goto_next);
PKX_BUILTIN_REF(show_debug_message);
PKX_BUILTIN_REF(show_message);
PKX_BUILTIN_REF(show_message_async);
PKX_BUILTIN_REF(sqrt);
PKX_BUILTIN_REF(string_char_at);
PKX_BUILTIN_REF(string_delete);
PKX_BUILTIN_REF(string_digits);
PKX_BUILTIN_REF(string_format);
PKX_BUILTIN_REF(string_insert);
PKX_BUILTIN_REF(string_length);
PKX_BUILTIN_REF(string_pos);
PKX_BUILTIN_REF(variable_global_exists);
PKX_BUILTIN_REF(variable_instance_exists);

// ---- Scripts (defined in game/scripts).
PKX_DECLARE_SCRIPT(deterministic_random_lcg);
PKX_DECLARE_SCRIPT(instance_create);
PKX_DECLARE_SCRIPT(object_get_depth);
PKX_DECLARE_SCRIPT(sqrtSafe);

// ---- Assets.
PKX_ASSET(object, gBlaster);
PKX_ASSET(object, gBodyDefault);
PKX_ASSET(object, gHullbreaker);
PKX_ASSET(object, gOrbital);
PKX_ASSET(object, gShieldDefault);
PKX_ASSET(object, mCelestialLance);
PKX_ASSET(object, mGuidance);
PKX_ASSET(object, mIncendiaryStrike);
PKX_ASSET(object, mInterceptor);
PKX_ASSET(object, mMinefield);
PKX_ASSET(object, mNanotechReconstruction);
PKX_ASSET(object, mQuantumDecoherence);
PKX_ASSET(object, mSingularStrike);
PKX_ASSET(object, mVoidSlice);
PKX_ASSET(object, oBlaster);
PKX_ASSET(object, oController);
PKX_ASSET(object, oEnemyStandard);
PKX_ASSET(object, oPlayer);
PKX_ASSET(object, oSplitShot);

}  // namespace game
