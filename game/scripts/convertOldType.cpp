// convertOldType(value): the object an object index number of an older
// version of the game stands for now; any other value comes back unchanged.
#include "game/Game.h"

namespace game {

namespace convertOldType_file {

struct OldType {
    double number;
    const char* name;
};

// Old index numbers (gear, mods, then weapon objects) and the current objects' names.
const OldType kOldTypes[] = {
    {56, "gAssault"}, {57, "gHullbreaker"}, {58, "gStealth"}, {59, "gSentinel"}, {60, "gBattery"}, {61, "gEngineer"},
    {62, "gResearch"}, {63, "gArchitect"}, {66, "gHalo"}, {67, "gReflect"}, {68, "gBastion"}, {69, "gTemporal"},
    {70, "gAmp"}, {71, "gWarp"}, {72, "gSplitShot"}, {74, "gFlak"}, {77, "gRailgun"}, {78, "gGrenade"},
    {79, "gSalvo"}, {80, "gVortex"}, {81, "gPulse"}, {82, "gTorrent"}, {84, "gBlade"}, {85, "mDrones"},
    {86, "mGraceProtocol"}, {87, "mSubsumption"}, {88, "mAdvancedEngineering"}, {89, "mAssaultDrones"},
    {90, "mDefenseDrones"}, {91, "mReconstitution"}, {92, "mFleetCommander"}, {93, "mCounterpulse"},
    {94, "mTerminalDirective"}, {95, "mFormationBattalion"}, {96, "mArcBarrier"}, {97, "mAlly"},
    {98, "mNanotechReconstruction"}, {99, "mDoubleteam"}, {100, "mEvolution"}, {101, "mGuardian"},
    {102, "mDecoySignal"}, {104, "mService"}, {105, "mInterceptor"}, {106, "mEvasion"}, {107, "mRanger"},
    {108, "mInterceptor"}, {109, "mAddedProjectiles"}, {110, "mFocusFire"}, {111, "mFiringArray"},
    {112, "mFusillade"}, {113, "mBlastRadius"}, {114, "mConcentratedBlast"}, {115, "mHighExplosive"},
    {116, "mRupture"}, {117, "mVelocity"}, {118, "mCalibrate"}, {119, "mSnipe"}, {120, "mIncendiaryStrike"},
    {121, "mRapidFire"}, {122, "mBurstFire"}, {123, "mSiegeWeaponry"}, {124, "mWarpath"}, {125, "mMagnitude"},
    {126, "mPayload"}, {127, "mChargedShot"}, {128, "mSplinter"}, {129, "mTargetting"}, {130, "mConvergence"},
    {131, "mHomingStrike"}, {132, "mGuidance"}, {133, "mMines"}, {134, "mMinefield"}, {135, "mLoadedMines"},
    {136, "mRetribution"}, {137, "mStunningShots"}, {138, "mHullStrength"}, {139, "mJuggernaut"},
    {140, "mForceArmor"}, {141, "mAbsorption"}, {142, "mHullRegeneration"}, {143, "mAdrenalModule"},
    {144, "mRegenerativeShields"}, {145, "mRapidReconstruction"}, {146, "mImprovedThrusters"}, {147, "mDeadlyWake"},
    {148, "mStreamline"}, {149, "mEmergencySystems"}, {150, "mSelfDestruction"}, {151, "mShieldedDrones"},
    {152, "mElegantConstruction"}, {153, "mOverseer"}, {154, "mMagnetism"}, {155, "mShieldCooldown"},
    {156, "mDischarge"}, {157, "mFlashShielding"}, {158, "mVolatileShields"}, {159, "mShieldDurability"},
    {160, "mRetaliationShields"}, {161, "mOmniShield"}, {162, "mBarrier"}, {163, "mShieldRadius"},
    {164, "mRadiantShields"}, {165, "mWeaponizedShields"}, {166, "mFocusedShields"}, {167, "mEfficiency"},
    {168, "mAegis"}, {169, "mCelestialLance"}, {170, "mVadezo"}, {173, "mVoid"}, {174, "mRebirth"}, {175, "mTurret"},
    {176, "mOverclock"}, {177, "mTacticalLink"}, {178, "mSupportSpecialist"}, {179, "mStabilization"},
    {180, "mAgility"}, {181, "mPowerReserves"}, {182, "mStrafe"}, {183, "mSkirmish"}, {184, "mBlitz"},
    {185, "mTerminate"}, {186, "mEssenceSap"}, {187, "mCandescence"}, {188, "mCorrosion"}, {189, "mPurge"},
    {190, "mPurification"}, {191, "mAdaptiveArmor"}, {192, "mChanneling"}, {193, "mRebuke"}, {194, "mCoreShielding"},
    {195, "mLastStand"}, {196, "mMastery"}, {197, "mHiddenPower"}, {198, "mApotheosis"}, {199, "mTempestBreak"},
    {200, "mSanctuary"}, {201, "mLeafOnTheWind"}, {202, "mSaturationFire"}, {203, "mApexMachinery"},
    {204, "mCelestialSurge"}, {205, "mVitalBond"}, {206, "mAnnihilation"}, {207, "mAtaraxia"}, {208, "mDyingStar"},
    {209, "mWarpStrike"}, {210, "mRancor"}, {605, "oBlaster"}, {606, "oGrenade"}, {608, "oSalvo"}, {613, "oPulse"},
    {615, "oSplitShot"}, {619, "oBlade"}, {621, "oFlak"}, {623, "oVortex"}, {626, "oNoWeapon"}, {627, "oTorrent"},
    {628, "oRailgun"},
};

}  // namespace convertOldType_file

PKX_SCRIPT(convertOldType)
{
    if (arg.count() < 1) return undefined;
    Value value = arg(0);
    for (const convertOldType_file::OldType& entry : convertOldType_file::kOldTypes)
        if (value == Value(entry.number)) return asset_get_index(Value(entry.name));
    return value;
}
PKX_BIND_SCRIPT(convertOldType)

}  // namespace game
