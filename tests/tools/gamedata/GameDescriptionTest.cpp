// The game's asset description: it matches the program's code, the object
// indices the game relies on hold, damage to it is caught naming the asset,
// and the data file made of it is stable and loads as the runner loads it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Compiled/CompiledAssets.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/MainThread.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "game/AssetIds.h"
#include "tests/tools/gamedata/GameDescriptionTestSupport.h"
#include "tools/gamedata/GameDescription.h"

namespace {

using namespace gamedata;
using gamedatatest::ReadGame;

const ObjectDesc* Find(const Description& d, const std::string& name)
{
    for (const ObjectDesc& o : d.objects) {
        if (o.name == name) return &o;
        for (const std::string& a : o.aliases)
            if (a == name) return &o;
    }
    return nullptr;
}

TEST(GameDescriptionTest, MatchesTheProgramsCode)
{
    const Description d = ReadGame();
    EXPECT_EQ(Check(d, ProgramCodeNames()), std::vector<std::string>{});
    ASSERT_TRUE(d.game.has_value());
    EXPECT_EQ(d.game->project, "Halvane");
    EXPECT_EQ(d.game->speed, 60.0);
}

// Indices the game's code and rules rely on, through the generated constants
// and the description alike.
TEST(GameDescriptionTest, PinnedObjectIndices)
{
    namespace o = game::assets::object;
    struct Pin {
        const char* name;
        int32_t constant;
        int32_t index;
    };
    const Pin pins[] = {
        {"oBeam", o::oBeam, 256}, {"oBeamcaster", o::oBeamcaster, 257}, {"oBeamcasterShot", o::oBeamcasterShot, 258},
        {"oBoltThrower", o::oBoltThrower, 273}, {"oBoltThrowerJawRight", o::oBoltThrowerJawRight, 275},
        {"oBountyLargeGet", o::oBountyLargeGet, 287}, {"oBoxLarge", o::oBoxLarge, 293},
        {"oBulwarkBarrier", o::oBulwarkBarrier, 296}, {"oColCrimson", o::oColCrimson, 348},
        {"oColLaserTeal", o::oColLaserTeal, 352}, {"oColPink", o::oColPink, 355},
        {"oConstructMine", o::oConstructMine, 365}, {"oController", o::oController, 376},
        {"oCosmicEgg", o::oCosmicEgg, 378}, {"oCustomizeGamepad", o::oCustomizeGamepad, 385},
        {"oEclipseVortex", o::oEclipseVortex, 441}, {"oEnemyBeamReflected", o::oEnemyBeamReflected, 460},
        {"oEnemyStandard", o::oEnemyStandard, 481}, {"oGhost", o::oGhost, 503},
        {"oPushable", o::oPushable, 514}, {"oGuiCursor", o::oGuiCursor, 521}, {"oHitFlash", o::oHitFlash, 539},
        {"oMenuCursor2", o::oMenuCursor2, 577}, {"oNebula", o::oNebula, 592},
        {"oHalvaneTitle", o::oHalvaneTitle, 594}, {"oPlayer", o::oPlayer, 601}, {"oPowers", o::oPowers, 619},
        {"oPulsar", o::oPulsar, 626}, {"oScionLance", o::oScionLance, 665}, {"oSolid", o::oSolid, 738},
        {"oSpikeMini", o::oSpikeMini, 749}, {"oSwords", o::oSwords, 789}, {"oUpgrade", o::oUpgrade, 824},
        {"oVanguardMine", o::oVanguardMine, 827}, {"oNoWeapon", o::oNoWeapon, 859},
        {"oBlasterVariant", o::oBlasterVariant, 859},
    };
    const Description d = ReadGame();
    for (const Pin& p : pins) {
        EXPECT_EQ(p.constant, p.index) << p.name;
        const ObjectDesc* found = Find(d, p.name);
        ASSERT_NE(found, nullptr) << p.name;
        EXPECT_EQ(found->index, p.index) << p.name;
    }
    // The chain every enemy inherits through.
    EXPECT_EQ(Find(d, "oEnemyStandard")->parent, "oSolid");
    EXPECT_EQ(Find(d, "oSolid")->parent, "oTarget");
    EXPECT_EQ(Find(d, "oTarget")->parent, "oEverything");
    // Every index up to the highest holds an object.
    std::vector<bool> seen(d.objects.size());
    for (const ObjectDesc& obj : d.objects)
        if (obj.index >= 0 && size_t(obj.index) < seen.size()) seen[size_t(obj.index)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

bool DescendsFrom(const Description& d, const std::string& name, const std::string& ancestor)
{
    for (const ObjectDesc* o = Find(d, name); o != nullptr && !o->parent.empty(); o = Find(d, o->parent))
        if (o->parent == ancestor) return true;
    return false;
}

// Parents the game's rules rely on, among them those the description chose.
TEST(GameDescriptionTest, ParentsTheGameReliesOn)
{
    const Description d = ReadGame();
    const std::pair<const char*, const char*> under[] = {
        {"oSaucerShot", "oEnemyProjectile"}, {"oMyrmidonBomb", "oEnemyProjectile"},
        {"oSaucerShotMega", "oSaucerShot"},  {"oBoxLarge", "oSolid"},
        {"oBoxSmall", "oSolid"},             {"oVanguardMine", "oEnemyStandard"},
        {"oStarEaterVortex", "oEnemyProjectile"},
    };
    for (const auto& [child, ancestor] : under) EXPECT_TRUE(DescendsFrom(d, child, ancestor)) << child << " under " << ancestor;
    // The reflected attacks and clones stay out of the enemy attack families,
    // whose collisions would otherwise hurt the player with them.
    for (const char* clone : {"oEnemyBeamReflected", "oEnemyBlastReflected", "oEnemyProjectileReflectedObjectClone",
                              "oObjectClone_UnusedTemplate"})
        for (const char* family : {"oEnemyProjectile", "oEnemyBeam", "oEnemyBlast", "oEnemyExplosive"})
            EXPECT_FALSE(DescendsFrom(d, clone, family)) << clone << " under " << family;
}

// The sprite, sound and other slots through the generated constants.
TEST(GameDescriptionTest, MediaSlots)
{
    namespace a = game::assets;
    const Description d = ReadGame();
    EXPECT_EQ(a::sprite::sprite0, 0);
    EXPECT_EQ(a::sprite::sprite1261, 1261);
    EXPECT_EQ(a::sprite::sprite1734, 1734);
    EXPECT_EQ(a::sprite::sConstructAlly, 1348);  // named sprites follow the indexed ones
    EXPECT_EQ(a::sound::sound10, 10);
    EXPECT_EQ(a::sound::sound453, 453);
    EXPECT_EQ(a::shader::AsteroidBrightnessShader, 0);
    EXPECT_EQ(a::shader::greyscale, 1);
    EXPECT_EQ(a::sequence::EndingSequence, 0);
    EXPECT_EQ(a::animcurve::EndingGlowCurve, 0);
    EXPECT_EQ(a::audiogroup::audiogroup2, 2);
    EXPECT_EQ(a::texturegroup::Default, 0);
    EXPECT_EQ(d.sprites.size(), 646u);
    EXPECT_EQ(d.sounds.size(), 357u);
    for (const SoundDesc& s : d.sounds) {
        EXPECT_GE(s.index, 10) << s.name;
        EXPECT_LE(s.index, 453) << s.name;
    }
}

// Each damage, added as one more file, is reported naming its asset.
TEST(GameDescriptionTest, DamageFailsNamingTheAsset)
{
    struct Case {
        const char* json;
        std::vector<std::string> code;
        const char* message;
    };
    const Case cases[] = {
        {R"({"objects":[{"name":"oDuplicate","index":601}]})", {}, "object oDuplicate: index 601 is also object oPlayer"},
        {R"({"objects":[{"name":"oOrphan","index":5000,"parent":"oNowhere"}]})", {}, "object oOrphan: unknown parent oNowhere"},
        {R"({"objects":[{"name":"oCycleA","index":5000,"parent":"oCycleB"},{"name":"oCycleB","index":5001,"parent":"oCycleA"}]})",
         {}, "object oCycleA: its parents form a cycle"},
        {R"({"objects":[{"name":"oSilent","index":5000,"events":["Step_0"]}]})", {},
         "object oSilent: event Step_0 has no code (pkx_Object_oSilent_Step_0)"},
        {R"({"objects":[{"name":"oOdd","index":5000,"events":["Bounce_0"]}]})", {}, "object oOdd: Bounce_0 is no event"},
        {R"({})", {"pkx_Object_oGhostly_Create_0"}, "object oGhostly: the code has pkx_Object_oGhostly_Create_0 but the description has no such object"},
        {R"({})", {"pkx_Object_oPlayer_Alarm_3"}, "object oPlayer: the code has pkx_Object_oPlayer_Alarm_3 but the object does not list the event"},
        {R"({"rooms":[{"name":"rmBad","index":40,"width":8,"height":8,"layers":[{"name":"Instances"}],"instances":[{"object":"oNobody","layer":"Instances"}]}]})",
         {}, "room rmBad: instance of unknown object oNobody"},
        {R"({"rooms":[{"name":"rmTwice","index":10,"width":8,"height":8}]})", {}, "room rmTwice: index 10 is also room rmArena"},
        {R"({"sprites":[{"name":"sTwin","index":1261}]})", {}, "sprite sTwin: index 1261 is also sprite sprite1261"},
        {R"({"sounds":[{"name":"sndLost","index":9,"group":7}]})", {}, "sound sndLost: unknown audio group 7"},
        {R"({"shaders":[{"name":"bad-name","index":9}]})", {}, "shader bad-name: the name is no constant's name"},
        {R"({"texture_groups":[{"name":"Far","index":40}]})", {}, "texture group Far: index 40 leaves a gap"},
        {R"({"sprites":[{"name":"sLost","index":5000,"texture_group":"Nowhere"}]})", {}, "sprite sLost: unknown texture group Nowhere"},
        {R"({"sequences":[{"name":"seqCut","index":3,"length":10,"moments":[{"frame":2,"function":"NoSuchMoment"}]}]})", {},
         "sequence seqCut: moment function NoSuchMoment has no code"},
        {R"({"sequences":[{"name":"seqOdd","index":3,"length":10,"moments":[{"frame":2,"function":"no such","awaits_code":true}]}]})", {},
         "sequence seqOdd: moment function no such is no function's name"},
    };
    for (const Case& c : cases) {
        Description d = ReadGame();
        std::string error;
        ASSERT_TRUE(ReadDescriptionText(c.json, "damage.json", d, error)) << error;
        const std::vector<std::string> faults = Check(d, c.code);
        // (A cycle is reported for each of its objects.)
        ASSERT_FALSE(faults.empty()) << c.message;
        EXPECT_EQ(faults[0], c.message);
    }
    // A format fault names the file and the asset.
    Description d;
    std::string error;
    EXPECT_FALSE(ReadDescriptionText(R"({"objects":[{"name":"oNoIndex"}]})", "bad.json", d, error));
    EXPECT_EQ(error, "bad.json: object oNoIndex: no \"index\"");
    EXPECT_FALSE(ReadDescriptionText(R"({"included_files":[{"path":"../escape.txt"}]})", "bad.json", d, error));
    EXPECT_EQ(error, "bad.json: included file ../escape.txt: leaves the data file's folder");
    EXPECT_FALSE(ReadDescriptionText(R"({"sprites":[{"index":4,"frames":0}]})", "bad.json", d, error));
    EXPECT_EQ(error, "bad.json: sprite sprite4: has no frame");
    EXPECT_FALSE(ReadDescriptionText(R"({"shaders":[{"name":"sHalf","index":9,"vertex":"shaders/textured.vsh"}]})", "bad.json", d, error));
    EXPECT_EQ(error, "bad.json: shader sHalf: has only one of \"vertex\" and \"pixel\"");
    EXPECT_FALSE(ReadDescriptionText(R"({"included_files":[{"path":"a.txt","source":"../../etc/passwd"}]})", "bad.json", d, error));
    EXPECT_EQ(error, "bad.json: included file a.txt: its source leaves the description's folder");
    // A source file that is not there fails naming the asset and the file.
    Description sourced;
    ASSERT_TRUE(ReadDescriptionText(R"({"included_files":[{"path":"a.txt","source":"included/none.txt"}]})", "ok.json", sourced, error));
    EXPECT_FALSE(ReadSources(PKX_GAME_ASSETS_DIR, sourced, error));
    EXPECT_EQ(error, "included file a.txt: source included/none.txt cannot be read");
    // Sprite art fields: each bad value names the sprite.
    const std::pair<const char*, const char*> sprites[] = {
        {R"({"sprites":[{"name":"sOdd","index":4,"style":"teapot"}]})", "bad.json: sprite sOdd: \"style\" teapot is no sprite style"},
        {R"({"sprites":[{"name":"sOdd","index":4,"colour":"#12345"}]})", "bad.json: sprite sOdd: \"colour\" #12345 is not #rrggbb"},
        {R"({"sprites":[{"name":"sOdd","index":4,"colour":"#12345g"}]})", "bad.json: sprite sOdd: \"colour\" #12345g is not #rrggbb"},
        {R"({"sprites":[{"name":"sOdd","index":4,"mask":"round"}]})", "bad.json: sprite sOdd: \"mask\" round is neither \"precise\" nor \"box\""},
        {R"({"sprites":[{"name":"sOdd","index":4,"variant":-1}]})", "bad.json: sprite sOdd: \"variant\" is negative"},
        {R"({"sprites":[{"name":"sOdd","index":4,"label":"LONGER"}]})", "bad.json: sprite sOdd: \"label\" LONGER is longer than 4 characters"},
    };
    for (const auto& [json, message] : sprites) {
        Description bad;
        EXPECT_FALSE(ReadDescriptionText(json, "bad.json", bad, error)) << json;
        EXPECT_EQ(error, message);
    }
    {
        Description good;
        ASSERT_TRUE(ReadDescriptionText(R"({"sprites":[{"index":4,"style":"hull","colour":"#A0b0C0","label":"ÉTÉS","variant":2},
                                                       {"index":5,"style":"icon","mask":"precise"},{"index":6}]})",
                                        "good.json", good, error))
            << error;
        EXPECT_EQ(good.sprites[0].colour, 0xA0B0C0u);
        EXPECT_EQ(good.sprites[0].textureGroup, "Default");
        EXPECT_TRUE(SpriteHasPreciseMask(good.sprites[0]));
        EXPECT_TRUE(SpriteHasPreciseMask(good.sprites[1]));
        EXPECT_EQ(good.sprites[2].style, "block");
        EXPECT_FALSE(good.sprites[2].colour.has_value());
        EXPECT_FALSE(SpriteHasPreciseMask(good.sprites[2]));
    }
    EXPECT_FALSE(ReadDescriptionText(R"({"objects":[)", "cut.json", d, error));
    EXPECT_EQ(error.rfind("cut.json: not valid JSON", 0), 0u) << error;
}

TEST(GameDescriptionTest, GenerationIsByteIdentical)
{
    const Description d = ReadGame();
    const CodeNames code = ProgramCodeNames();
    const std::vector<uint8_t> first = MakeDataFile(d, code).Build();
    const std::vector<uint8_t> second = MakeDataFile(ReadGame(), code).Build();
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
    EXPECT_EQ(MakeConstantsHeader(d), MakeConstantsHeader(ReadGame()));
    EXPECT_EQ(MakeBundleFiles(d), MakeBundleFiles(ReadGame()));
}

// Every asset the game code names resolves to an asset of its kind, at the
// index the generated constants give; a name of the wrong kind or of no asset
// is a fault naming it.
TEST(GameDescriptionTest, AssetNamesOfTheGameCode)
{
    namespace k = pkx::asset_kind;
    const Description d = ReadGame();
    const CodeNames code = ProgramCodeNames();
    const std::vector<NamedAsset> used = ProgramAssetNames();
    EXPECT_EQ(CheckAssetNames(d, code, used), std::vector<std::string>{});
    for (const NamedAsset& n : used) {
        const pkx::AssetName* declared = pkx::AssetName::First();
        while (declared != nullptr && (declared->kind() != n.kind || n.name != declared->name())) declared = declared->Next();
        ASSERT_NE(declared, nullptr) << n.name;
        EXPECT_GE(FindAsset(d, code, n.kind, n.name), 0) << n.name;
    }
    struct Case {
        int32_t kind;
        const char* name;
        int32_t index;  // -1: a fault
    };
    const Case cases[] = {
        {k::object, "oPlayer", game::assets::object::oPlayer},
        {k::object, "oBlasterVariant", 859},  // an alias
        {k::sprite, "sConstructMine", game::assets::sprite::sConstructMine},
        {k::sound, "sound243", 243},
        {k::room, "rmArena", game::assets::room::rmArena},
        {k::shader, "greyscale", 1},
        {k::animcurve, "EndingGlowCurve", 0},
        {k::sprite, "oPlayer", -1},  // an object is no sprite
        {k::sound, "sound5", -1},    // no sound on that index
        {k::font, "fontBoss", -1},   // fonts come from files at run time
        {k::script, "noSuchScript", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAsset(d, code, c.kind, c.name), c.index) << c.name;
        const std::vector<std::string> faults = CheckAssetNames(d, code, {{c.kind, c.name}});
        EXPECT_EQ(faults.size(), c.index < 0 ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(CheckAssetNames(d, code, {{k::sprite, "sNothing"}}),
              std::vector<std::string>{"sprite sNothing: the game code names it but the description has no such asset"});
}

// The data file the build put beside the runner starts there without an error.
TEST(GameDescriptionTest, RunnerLoadsTheBuiltDataFile)
{
    const std::string out = testing::TempDir() + "gamedata_runner_output.txt";
    const std::string debugFile = testing::TempDir() + "gamedata_runner_debug.txt";
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '") +
                                PKX_RUNNER_PATH + "' -headless -debugoutput '" + debugFile + "' -game '" +
                                PKX_GAME_DATA_PATH + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    EXPECT_NE(text.find("Preparing 876 objects"), std::string::npos) << text;
    const Description d = ReadGame();
    const std::string counts = "Game data holds " + std::to_string(d.objects.size()) + " objects, " +
                               std::to_string(d.rooms.size()) + " rooms, " + std::to_string(d.sprites.size()) +
                               " sprites, " + std::to_string(d.sounds.size()) + " sounds\n";
    EXPECT_NE(text.find(counts), std::string::npos) << counts << text;
    // The save file backup reports on the machine's own save area (a first
    // start's missing save file is a warning there), not on the data file.
    for (size_t at; (at = text.find("Backup Log: ")) != std::string::npos;)
        text.erase(at, text.find('\n', at) == std::string::npos ? std::string::npos : text.find('\n', at) - at + 1);
    for (const char* bad : {"ERROR", "Error:", "error:", "WARNING", "Warning:", "unresolved"})
        EXPECT_EQ(text.find(bad), std::string::npos) << bad << "\n" << text;
}

using GameDescriptionRoomTest = gamedatatest::GameDataLoadTest;

TEST_F(GameDescriptionRoomTest, RoomsRoundTripThroughTheLoader)
{
    const Description d = ReadGame();
    const std::vector<uint8_t> bytes = MakeDataFile(d, {}).Build();
    ASSERT_TRUE(ScanAndLoad(bytes)) << log;
    EXPECT_EQ(g_GameHeader.roomOrder, d.game->roomOrder);
    std::map<std::string, int32_t> index;
    for (const ObjectDesc& o : d.objects) index[o.name] = o.index;
    for (const RoomDesc& r : d.rooms) {
        CRoom* room = Room_Get(r.index);
        ASSERT_NE(room, nullptr) << r.name;
        EXPECT_STREQ(room->name, r.name.c_str());
        EXPECT_EQ(room->width, r.width) << r.name;
        EXPECT_EQ(room->height, r.height) << r.name;
        if (r.index >= 1 && r.index <= 12) {
            EXPECT_EQ(room->width, 2304) << r.name;
            EXPECT_EQ(room->height, 1296) << r.name;
        }
        ASSERT_EQ(room->PlacementCount(), int32_t(r.instances.size())) << r.name;
        for (size_t k = 0; k < r.instances.size(); ++k)
            EXPECT_EQ(room->Placement(int32_t(k))->objectIndex, index.at(r.instances[k].object)) << r.name << " " << k;
    }
    // The other slots as the runner's loaders read them.
    const CSprite* plate = Sprite_Get(game::assets::sprite::sprite1261);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->width, 1200);
    EXPECT_EQ(plate->height, 116);
    EXPECT_EQ(Sprite_GetFrameCount(765), 3);  // one frame per rarity
    EXPECT_EQ(Sprite_CountExisting(), int32_t(d.sprites.size()));
    EXPECT_EQ(Sprite_Find("sConstructAlly"), game::assets::sprite::sConstructAlly);
    EXPECT_EQ(TextureGroup_Count(), int32_t(d.textureGroups.size()));
    EXPECT_NE(TextureGroup_Find("EndingSequenceTexture", nullptr), nullptr);
    EXPECT_EQ(Sequence_FindByName("EndingSequence"), game::assets::sequence::EndingSequence);
    EXPECT_EQ(AnimCurve_FindByName("EndingGlowCurve"), game::assets::animcurve::EndingGlowCurve);
    // The arena makes its controller before the powers object.
    EXPECT_EQ(Room_Get(game::assets::room::rmArena)->Placement(0)->objectIndex, game::assets::object::oController);
    EXPECT_EQ(Room_Get(game::assets::room::rmArena)->Placement(1)->objectIndex, game::assets::object::oPowers);
}

// The sprites whose size, frame count or origin the game's code relies on, as
// the runner reads them back from the data file. 0 marks what is free.
TEST_F(GameDescriptionRoomTest, SpritesKeepTheMeasuresTheGameUses)
{
    struct Case {
        int32_t index, width, height, frames;
        bool centred;
        const char* why;
    };
    const Case cases[] = {
        {1261, 1200, 116, 1, false, "the plate is cut at 100 and 1100, 116 high"},
        {765, 0, 0, 3, true, "one frame per rarity"},
        {786, 0, 0, 3, true, "one frame per rarity"},
        {874, 0, 0, 2, true, "frame 1 is drawn"},
        {124, 0, 0, 4, false, "the node's roll picks frame 0 to 3"},
        {728, 0, 0, 5, false, "a link shows frame 4 first, then 0 to 3"},
        {732, 0, 0, 5, false, "a link shows frame 4 first, then 0 to 3"},
        {127, 0, 0, 2, false, "a check box shows its value as the frame"},
        {788, 0, 0, 5, true, "large nebulae pick frame 0 to 4"},
        {789, 0, 0, 4, true, "small nebulae pick frame 0 to 3"},
        {790, 0, 0, 5, true, "large nebulae pick frame 0 to 4"},
        {791, 0, 0, 4, true, "small nebulae pick frame 0 to 3"},
        {792, 0, 0, 5, true, "large nebulae pick frame 0 to 4"},
        {793, 0, 0, 4, true, "small nebulae pick frame 0 to 3"},
        {223, 0, 0, 1, true, "circles are drawn about their centre"},
    };
    const Description d = ReadGame();
    ASSERT_TRUE(ScanAndLoad(MakeDataFile(d, {}).Build())) << log;
    for (const Case& c : cases) {
        const CSprite* s = Sprite_Get(c.index);
        ASSERT_NE(s, nullptr) << c.index;
        if (c.width) EXPECT_EQ(s->width, c.width) << c.index << ": " << c.why;
        if (c.height) EXPECT_EQ(s->height, c.height) << c.index << ": " << c.why;
        EXPECT_EQ(Sprite_GetFrameCount(c.index), c.frames) << c.index << ": " << c.why;
        if (c.centred) {
            EXPECT_EQ(s->xorigin, s->width / 2) << c.index << ": " << c.why;
            EXPECT_EQ(s->yorigin, s->height / 2) << c.index << ": " << c.why;
        }
    }
    // The turret's mod variants are sprites of their own.
    for (int32_t turret : {1247, 1255, 1257, 1259}) EXPECT_NE(Sprite_Get(turret), nullptr) << turret;
}

}  // namespace
