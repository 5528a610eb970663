#pragma once
// The game's asset description (the JSON files of game/assets) and what is
// made of it: the checks, the game data file and the header of asset
// constants the game code includes.
//
// Every *.json file of the folder is read, in file-name order; each may hold
// any of the lists "objects", "rooms", "sprites", "sounds", "shaders",
// "sequences", "curves", "texture_groups", "audio_groups", "included_files"
// and "extensions" and the "game" record, so that each area of the game keeps
// its assets in a file of its own.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/datafile/DataFileWriter.h"
#include "tools/datafile/ShaderChunkWriter.h"

namespace gamedata {

struct ObjectDesc {
    std::string name;
    int32_t index = -1;
    std::vector<std::string> aliases;  // further names of the same object
    std::string parent;                // empty: none
    int32_t sprite = -1;
    int32_t mask = -1;
    int32_t depth = 0;
    bool visible = true;
    bool solid = false;
    bool persistent = false;
    std::vector<std::string> events;   // "Create_0", "Alarm_1", "Collision_oSolid", ...
};

struct InstanceDesc {
    std::string object;
    int32_t x = 0, y = 0;
    std::string layer;
};

struct LayerDesc {
    std::string name;
    int32_t depth = 0;
};

struct RoomDesc {
    std::string name;
    int32_t index = -1;
    int32_t width = 0, height = 0;
    bool persistent = false;
    std::vector<LayerDesc> layers;
    std::vector<InstanceDesc> instances;  // in creation order
};

// A sprite slot. Its pixels are drawn by the art generator from the style,
// colour and variant, at exactly its size and frame count.
struct SpriteDesc {
    std::string name;  // "sprite<index>" when the game gives none
    int32_t index = -1;
    std::string role;
    int32_t width = 1, height = 1;
    int32_t frames = 1;
    int32_t xorigin = 0, yorigin = 0;
    std::vector<int32_t> nineSlice;  // left, top, right, bottom; empty: none
    std::string style = "block";     // one of SpriteStyles()
    std::optional<uint32_t> colour;  // 0xRRGGBB; none: derived from the index
    std::string textureGroup = "Default";
    std::string mask;                // "precise" or "box"; empty: the style's own
    int32_t variant = 0;             // varies the shape within a style
    std::string label;               // up to 4 characters, on icon, button, panel and pickup styles
};

// The sprite styles the art generator draws, "block" first.
const std::vector<std::string>& SpriteStyles();
// Whether a style's mask is precise (from the drawn alpha) unless the sprite
// says otherwise.
bool StyleHasPreciseMask(const std::string& style);
// The sprite's mask kind: its own, else its style's.
bool SpriteHasPreciseMask(const SpriteDesc& sprite);

// A sound slot and the recipe its samples are made from (SoundSynth.h).
// Effects: "tone" (a steady pitch), "sweep" (a glide from `frequency` to
// `frequencyEnd`), "noise" (noise whose brightness glides between the two)
// and "pulse" (a tone switched on and off `rate` times a second). Music:
// "music", a loop in the key of `frequency` at `tempo`, streamed as Ogg Vorbis.
struct SoundDesc {
    std::string name;  // "sound<index>" when the game gives none
    int32_t index = -1;
    std::string role;
    std::string kind = "sfx";  // "sfx" or "music"
    double length = 0.0;       // seconds; 0: not given (a short default)
    int32_t group = 0;         // audio group
    std::string recipe = "tone";
    double frequency = 440.0;  // Hz
    double frequencyEnd = 0.0; // Hz; 0: as `frequency`
    double volume = 0.7;       // peak, 0 .. 1
    double noise = 0.0;        // share of noise mixed into a tone, 0 .. 1
    double attack = 0.002;     // seconds of rise
    double decay = 0.05;       // seconds of fall at the end
    double rate = 0.0;         // Hz of the pulse or tremolo; 0: none
    double tempo = 120.0;      // music: beats per minute
};

// Shaders, sequences and animation curves: named slots whose content (shader
// programs, tracks, curve shapes) the description gives where it can.
// A shader's programs are GLSL 3.30 texts kept in source files of the
// description's folder ("vertex", "pixel"); its "uniforms" are the pixel
// program's float constants, in register order. Without programs the shader
// keeps an error and the game falls back.
struct ShaderDesc {
    std::string name;
    int32_t index = -1;
    std::string vertexSource, pixelSource;  // paths in the description's folder
    std::string vertexGlsl, pixelGlsl;      // their text, once read
    std::vector<std::string> uniforms;
};

struct MomentDesc {
    double frame = 0.0;
    std::string function;
    // The function is part of the game's contract but its code has not landed
    // yet: the runner skips a key whose function it cannot find.
    bool awaitsCode = false;
};

struct SequenceDesc {
    std::string name;
    int32_t index = -1;
    double length = 60.0;  // frames
    double speed = 60.0;   // frames per second
    std::vector<MomentDesc> moments;
};

struct CurvePointDesc {
    double x = 0.0, value = 0.0;
};

struct CurveChannelDesc {
    std::string name;
    int32_t type = 0;  // 0 linear, 1 smooth, 2 Bezier
    std::vector<CurvePointDesc> points;
};

struct CurveDesc {
    std::string name;
    int32_t index = -1;
    std::vector<CurveChannelDesc> channels;
};

struct TextureGroupDesc {
    std::string name;
    int32_t index = -1;
};

struct AudioGroupDesc {
    std::string name;
    int32_t index = -1;
};

// A file shipped beside the data file ("custom_skins/custom_skins.csv"):
// its "content" given in the description or read from its "source" file in
// the description's folder.
struct IncludedFileDesc {
    std::string path;
    std::string source;
    std::string content;
};

struct ExtensionFunctionDesc {
    std::string name;
    int32_t arguments = 0;
    std::vector<int32_t> textArguments;  // the arguments that are texts; the others are numbers
    bool returnsText = false;
};

struct ExtensionDesc {
    std::string name;
    std::string file;
    std::vector<ExtensionFunctionDesc> functions;
};

struct GameDesc {
    std::string name;
    std::string project;
    double speed = 60.0;
    int32_t windowWidth = 0, windowHeight = 0;
    std::vector<int32_t> optionBits;
    std::vector<int32_t> roomOrder;
    // Objects whose compiled events share the program but not this game
    // (the demonstration game's).
    std::vector<std::string> foreignCodeObjects;
};

struct Description {
    std::vector<ObjectDesc> objects;
    std::vector<RoomDesc> rooms;
    std::vector<SpriteDesc> sprites;
    std::vector<SoundDesc> sounds;
    std::vector<ShaderDesc> shaders;
    std::vector<SequenceDesc> sequences;
    std::vector<CurveDesc> curves;
    std::vector<TextureGroupDesc> textureGroups;
    std::vector<AudioGroupDesc> audioGroups;
    std::vector<IncludedFileDesc> includedFiles;
    std::vector<ExtensionDesc> extensions;
    std::optional<GameDesc> game;
};

// Reads every *.json file of `folder`, then the source files its shaders and
// included files name. False with a message naming the file (and the asset)
// when one cannot be read or does not follow the format.
bool ReadDescription(const std::string& folder, Description& out, std::string& error);
// Reads the source files the shaders and included files of `out` name, from
// `folder`. False with a message naming the asset and the file.
bool ReadSources(const std::string& folder, Description& out, std::string& error);
// The shader chunk of the description's shaders (with their programs).
ShaderChunk MakeShaderChunk(const Description& description);
// Reads one JSON text as if it were a file called `fileName`.
bool ReadDescriptionText(const std::string& text, const std::string& fileName, Description& out, std::string& error);

// The code table the description is checked against: every compiled function name.
using CodeNames = std::vector<std::string>;
// The program's own code table.
CodeNames ProgramCodeNames();

// Checks the description against itself and the code table. Gives every
// fault, one line each naming the asset; empty when there is none. Without
// `withCode` the events are not matched with the code.
std::vector<std::string> Check(const Description& description, const CodeNames& code, bool withCode = true);

// The event type and number of an event name ("Alarm_1" -> 2, 1); the
// number of a collision event is the other object's index. False for a name
// that is no event.
bool EventOf(const Description& description, const std::string& event, int32_t& type, int32_t& number);

// An asset the game code names by kind (pkx::asset_kind) and name.
struct NamedAsset {
    int32_t kind = 0;
    std::string name;
};
// Every asset the program's game code declares by name.
std::vector<NamedAsset> ProgramAssetNames();
// The index of the asset of that kind and name in the description; -1 when
// it has none. Scripts are looked up in `code`.
int32_t FindAsset(const Description& description, const CodeNames& code, int32_t kind, const std::string& name);
// One fault per name that resolves to no asset of its kind.
std::vector<std::string> CheckAssetNames(const Description& description, const CodeNames& code,
                                         const std::vector<NamedAsset>& names);

// The number of slots a list of indexed assets needs: its highest index + 1.
template <class T>
int32_t SlotCount(const std::vector<T>& slots)
{
    int32_t n = 0;
    for (const T& s : slots) n = std::max(n, s.index + 1);
    return n;
}

// The data file of a checked description; code ids are places in `code`.
DataFileWriter MakeDataFile(const Description& description, const CodeNames& code);

// The files that go beside the data file: the audio group files (group 1 on)
// and the included files, by path relative to the data file's folder.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeBundleFiles(const Description& description);

// The header of asset constants (namespace game::assets).
std::string MakeConstantsHeader(const Description& description);

}  // namespace gamedata
