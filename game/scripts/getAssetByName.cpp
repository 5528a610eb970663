// getAssetByName(name): the asset a stored name denotes; names of earlier
// versions map to the objects that stand for them now.
#include "game/Game.h"

namespace game {

namespace getAssetByName_file {

struct Renamed {
    const char* name;
    const AssetOf<asset_kind::object>* object;
};

const Renamed kRenamed[] = {
    {"gBreaker", &gHullbreaker},
    {"gHelix", &gOrbital},
    {"gShield", &gShieldDefault},
    {"gShip", &gBodyDefault},
    {"gWeaponDefault", &gBlaster},
    {"mAutoMines", &mMinefield},
    {"mBreach", &mIncendiaryStrike},
    {"mHeatSeeking", &mGuidance},
    {"mIntegratedWeaponry", &mInterceptor},
    {"mLance", &mCelestialLance},
    {"mNanotech", &mNanotechReconstruction},
    {"mPowerSpike", &mQuantumDecoherence},
    {"mSingularStrikeNew", &mSingularStrike},
    {"mVoidSlice", &mVoidSlice},
    {"oBullet", &oSplitShot},
    {"oWeaponDefault", &oBlaster},
};

}  // namespace getAssetByName_file

PKX_SCRIPT(getAssetByName)
{
    Value name = arg(0);
    for (const getAssetByName_file::Renamed& entry : getAssetByName_file::kRenamed)
        if (name == Value(entry.name)) return object(*entry.object);
    return asset_get_index(name);
}
PKX_BIND_SCRIPT(getAssetByName)

}  // namespace game
