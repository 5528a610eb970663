#pragma once
// Assets named by compiled game code: objects, sprites, sounds, rooms and the
// other kinds, by name (declared once, resolved at every load) or by index.
//
//   PKX_ASSET(object, oBullet);          a declaration (the game's shared header)
//   object(oBullet)                      the object's reference value
//   object(12)                           the reference of object index 12
//   instance_create_depth(x, y, 0, oBullet)   a declared asset reads as its reference
//
// The load resolves every declared name in its kind's table and reports all
// the names it could not resolve in one error line on the debug console; an
// unresolved asset reads as a reference with index -1.
#include <cstdint>

#include "Files/Compiled/CompiledValue.h"

namespace pkx {

namespace asset_kind {
constexpr int32_t object = 0, sprite = 1, sound = 2, room = 3, path = 4, script = 5, font = 6, timeline = 7,
                  shader = 8, sequence = 9, animcurve = 10, particle_system = 11, tileset = 13;
}

// A declared asset: its kind, its name and, once bound, its reference value.
class AssetName {
public:
    AssetName(int32_t kind, const char* name);
    AssetName(const AssetName&) = delete;
    AssetName& operator=(const AssetName&) = delete;

    int32_t kind() const { return m_kind; }
    const char* name() const { return m_name; }
    // The asset's index, -1 while unresolved.
    int32_t index() const { return int32_t(uint32_t(m_value.bits)); }
    // The reference value (read like a variable: in calls and operators).
    const RValue* read() const { return &m_value; }

    // Resolves every declared asset and reports those that no asset of
    // their kind has ("object oX") on the debug console; gives their number.
    // Called by the load.
    static int32_t BindAll();
    // Every declared asset, newest declaration first (the build's name check).
    static const AssetName* First();
    const AssetName* Next() const { return m_next; }

private:
    int32_t m_kind;
    const char* m_name;
    RValue m_value;
    AssetName* m_next;
};

template <int32_t Kind>
class AssetOf : public AssetName {
public:
    explicit AssetOf(const char* name) : AssetName(Kind, name) {}
};

// The reference value of an asset of a kind by index.
Value AssetValue(int32_t kind, int32_t index);

#define PKX_ASSET_KIND(kind)                                                                          \
    inline Value kind(const AssetOf<asset_kind::kind>& asset) { return Value::Copy(*asset.read()); } \
    inline Value kind(int32_t index) { return AssetValue(asset_kind::kind, index); }
PKX_ASSET_KIND(object)
PKX_ASSET_KIND(sprite)
PKX_ASSET_KIND(sound)
PKX_ASSET_KIND(room)
PKX_ASSET_KIND(path)
PKX_ASSET_KIND(font)
PKX_ASSET_KIND(timeline)
PKX_ASSET_KIND(shader)
PKX_ASSET_KIND(sequence)
PKX_ASSET_KIND(animcurve)
PKX_ASSET_KIND(particle_system)
PKX_ASSET_KIND(tileset)
#undef PKX_ASSET_KIND

}  // namespace pkx

// An asset the game names: PKX_ASSET(object, oPlayer), PKX_ASSET(sprite, sShip), ...
#define PKX_ASSET(kind, name) inline const ::pkx::AssetOf<::pkx::asset_kind::kind> name{#name}
