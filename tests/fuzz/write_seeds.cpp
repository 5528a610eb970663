// Writes the binary seeds of the fuzz corpora with the runtime's own writers:
// serialised values (every kind, strings, nested arrays), a saved globals
// block, saved instance records, a saved virtual-key block, saved games, short Ogg Vorbis sounds from the tests' encoder, tiny images and
// short Matroska videos. Run once when
// the forms change; its output is checked in.
//
//   fuzz_write_seeds <corpus folder>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzInstance.h"
#include "FuzzSaveGame.h"
#include "Files/Run/GameSave.h"
#include "FuzzSupport.h"
#include "ImageSeeds.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ObjectTeardown.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/IO/IO_Input.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"
#include "support/OggVorbis.h"
#include "support/VideoFixture.h"
#include "tools/datafile/AudioChunkWriter.h"
#include "tools/datafile/BackgroundChunkWriter.h"
#include "tools/datafile/ExtensionChunkWriter.h"
#include "tools/datafile/ShaderChunkWriter.h"
#include "tools/datafile/ParticleChunkWriter.h"
#include "tools/datafile/FontChunkWriter.h"
#include "tools/datafile/SequenceChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"
#include "tools/datafile/VectorPayloadWriter.h"

namespace {

bool SaveBytes(const std::string& path, const void* bytes, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

bool Save(const std::string& path, const IBuffer& buffer)
{
    return SaveBytes(path, buffer.data, size_t(buffer.usedSize));
}

RValue Number(double real)
{
    RValue v{};
    RValue_InitReal(&v, real);
    return v;
}

// [1, "text", [true, int64, ref], undefined]
void MakeNested(RValue* out)
{
    ArrayRef* inner = ArrayRef_Create();
    RValueArray_Resize(inner, 3);
    inner->items[0].kind = VALUE_BOOL;
    inner->items[0].real = 1;
    inner->items[1].kind = VALUE_INT64;
    inner->items[1].v64 = 0x123456789;
    inner->items[2].kind = VALUE_REF;
    inner->items[2].v64 = (int64_t(0x2000002) << 32) | 3;
    ArrayRef* outer = ArrayRef_Create();
    RValueArray_Resize(outer, 4);
    outer->items[0] = Number(1);
    RValue_InitString(&outer->items[1], "text");
    outer->items[2].arr = inner;
    outer->items[2].kind = VALUE_ARRAY;
    outer->items[3].kind = VALUE_UNDEFINED;
    out->arr = outer;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
}

// Two fonts (one kerned) and an empty slot, in the layout of a format version.
std::vector<uint8_t> FontSeed(uint8_t version)
{
    DataFileWriter writer;
    writer.header->version = version;
    FontDescription f;
    f.name = "fntSeed";
    f.firstWord = 32u | (3u << 24);
    for (uint16_t ch : {uint16_t(32), uint16_t('A'), uint16_t('V')}) {
        FontGlyphDescription g;
        g.ch = ch;
        g.x = int16_t(ch - 30);
        g.w = 6;
        g.h = 9;
        g.shift = 7;
        if (ch == 'V') g.kerning = {{int16_t('A'), -2}};
        f.glyphs.push_back(g);
    }
    FontChunk chunk;
    chunk.versioned = version >= 17;
    chunk.fonts = {f, std::nullopt, f};
    chunk.AddTo(writer);
    return writer.Build();
}

// Curves, two sequences (sub-tracks, a link, owned and embedded curves,
// message and moment keys, event functions, every keyed model) and tags.
std::vector<uint8_t> SequenceSeed()
{
    using Track = SequenceTrackDescription;
    using Keyframe = SequenceKeyframeDescription;
    using Key = SequenceKeyDescription;
    CurveDescription line;
    line.channels.push_back(CurveChannelDescription{std::string("y"), 1, 4, {{0, 0}, {0.5f, 3}, {1, 1}}});
    Key plain;
    plain.ints = {1, 2, 3};
    plain.text = "text";
    Key curved;
    curved.embeddedCurve = line;
    Key messages;
    messages.messages = {std::string("go"), std::nullopt};
    Key moment;
    moment.moment = "seed_moment";
    SequenceDescription s;
    s.name = "seqSeed";
    s.messageKeyframes = {Keyframe{59.9999f, 0, false, false, {messages}}};
    s.momentKeyframes = {Keyframe{10, 0, false, false, {moment}}};
    s.eventFunctions = {{3, std::string("seed_step")}, {-1, std::nullopt}};
    Track group{"GroupTrack", std::string("group")};
    group.tags = {{1, 0}, {2, 0}};
    for (const char* model : {"GraphicTrack", "AudioTrack", "RealTrack", "ColourTrack", "BoolTrack", "StringTrack",
                              "SequenceTrack", "SpriteFramesTrack", "InstanceTrack", "TextTrack", "ParticleTrack",
                              "AudioEffectTrack", "ClipMaskTrack"}) {
        Track t{model, std::string(model)};
        t.keyframes = {Keyframe{0, 10, false, false, {plain}}, Keyframe{20, 0, true, false, {curved}}};
        group.subTracks.push_back(t);
    }
    Track owner{"RealTrack", std::string("position"), 14};
    owner.resources = {{"BXAnimCurve", line}, {"Other", std::nullopt}};
    owner.tags = {{0, 1}};
    s.tracks = {group, owner};
    SequenceChunks chunks;
    chunks.curves = std::vector<std::optional<CurveDescription>>{line, std::nullopt};
    chunks.sequences = std::vector<std::optional<SequenceDescription>>{s, std::nullopt, SequenceDescription{}};
    chunks.tags = TagsDescription{1, {"boss", "Boss"}, {{9 << 24, {"boss"}}, {1 << 24 | 5, {"boss", "Boss"}}}};
    DataFileWriter w;
    w.header.reset();
    chunks.AddTo(w);
    return w.Build();
}

// Sounds of each kind (one empty slot), two groups and the data of group 0,
// and a group file with one present and one empty entry.
std::vector<uint8_t> AudioSeed()
{
    AudioChunks chunks;
    SoundDescription wav{"sndShot", 101, std::nullopt, 0.5f, 0, 0, 0.1f};
    SoundDescription music{"sndMusic", 102, std::nullopt, 1.0f, 1, 0, 2.0f};
    SoundDescription stream{"sndStream", 100, std::string("music.ogg"), 1.0f, 0, -1, 3.0f};
    chunks.sounds = {wav, std::nullopt, music, stream};
    chunks.groups = {std::string("audiogroup_default"), std::string("music")};
    chunks.data = {std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0}};
    DataFileWriter w;
    w.header.reset();
    chunks.AddTo(w);
    return w.Build();
}
std::vector<uint8_t> AudioGroupFileSeed() { return AudioGroupFile_Build({std::vector<uint8_t>{1, 2, 3}, std::nullopt}); }
// Two tilesets (one animated) and a plain background over one page entry.
std::vector<uint8_t> BackgroundSeed()
{
    DataFileWriter w;
    w.header.reset();
    TextureChunks textures;
    TextureEntryDescription e;
    e.width = e.croppedWidth = e.frameWidth = 32;
    e.height = e.croppedHeight = e.frameHeight = 16;
    textures.entries.push_back(e);
    textures.AddTo(w);
    BackgroundChunk chunk;
    BackgroundDescription plain;
    plain.name = "bgSky";
    plain.version = 1;
    plain.entry = 0;
    BackgroundDescription tiles;
    tiles.name = "tsWalls";
    tiles.entry = 0;
    tiles.tileWidth = tiles.tileHeight = 8;
    tiles.columns = 4;
    tiles.framesPerTile = 2;
    tiles.tileCount = 3;
    tiles.frameLength = 100000;
    tiles.frames = {0, 0, 1, 2, 3, 4};
    chunk.backgrounds = {plain, std::nullopt, tiles};
    chunk.AddTo(w);
    return w.Build();
}

// A usable shader with GLSL, an empty slot, one carrying an error text and
// an extended entry.
std::vector<uint8_t> ShaderSeed()
{
    DataFileWriter w;
    w.header.reset();
    ShaderChunk chunk;
    ShaderDescription plain;
    plain.name = "shGrey";
    plain.vertex = MakeTexturedVertexReflection();
    plain.pixel = MakeTexturedPixelReflection("u_tint");
    plain.vertexBytecode = d3d11::BuildShaderBytecode(*plain.vertex);
    plain.pixelBytecode = d3d11::BuildShaderBytecode(*plain.pixel);
    plain.vertexGlsl = "void main() { gl_Position = vec4(0.0); }";
    plain.pixelGlsl = "out vec4 o; void main() { o = vec4(1.0); }";
    ShaderDescription broken;
    broken.name = "shBroken";
    broken.pixelError = "error";
    ShaderDescription extended = plain;
    extended.name = "shExt";
    extended.extended = true;
    extended.version = 1;
    chunk.shaders = {plain, std::nullopt, broken, extended};
    chunk.AddTo(w);
    return w.Build();
}

// Two packages and an empty slot: a library file with every argument type,
// a script file, and options of each kind.
std::vector<uint8_t> ExtensionSeed()
{
    DataFileWriter w;
    w.header.reset();
    ExtensionFunctionDescription f;
    f.name = "steam_upload_score";
    f.id = 3;
    f.argumentTypes = {1, 2};
    ExtensionFunctionDescription wide = f;
    wide.name = "wide";
    wide.id = 7;
    wide.returnType = 1;
    wide.argumentTypes.assign(18, 2);
    ExtensionFileDescription library;
    library.fileName = "platform_services.dll";
    library.initName = "init";
    library.finalName = "";
    library.functions = {f, wide};
    ExtensionFileDescription script;
    script.fileName = "code.pkx";
    ExtensionPackageDescription first;
    first.name = "Platform";
    first.origin = "QuillonGames";
    first.files = {library, script};
    first.options = {{"enabled", "True", 0}, {"ratio", "0.1", 1}, {"label", "text", 2}, {"odd", "x", 3}};
    ExtensionPackageDescription second;
    second.name = "Second";
    ExtensionChunk chunk;
    chunk.packages = {first, std::nullopt, second};
    chunk.AddTo(w);
    return w.Build();
}

// Two templates (one slot empty) and two assets, one unnamed.
std::vector<uint8_t> ParticleSeed()
{
    DataFileWriter w;
    w.header.reset();
    ParticleChunks chunks;
    EmitterTemplateDescription spark;
    spark.name = "spark";
    spark.mode = 1;
    spark.number = 2.5f;
    spark.width = 40.0f;
    spark.height = 20.0f;
    spark.colours[0] = 0x80FF0000u;
    EmitterTemplateDescription smoke = spark;
    smoke.name = "smoke";
    smoke.mode = 0;
    smoke.regionShape = 1;
    smoke.delayMax = 10.0f;
    chunks.templates = {spark, std::nullopt, smoke};
    ParticleSystemDescription burst;
    burst.templates = {2, 0, 1};
    ParticleSystemDescription plain;
    plain.name.reset();
    plain.templates = {0};
    chunks.systems = {burst, std::nullopt, plain};
    chunks.AddTo(w);
    return w.Build();
}

}  // namespace

// The vertex target's inputs: a format, a kind, a primitive, six parameters,
// then vertices (x, y as buffer_f32 and a colour as buffer_u32) written by
// the buffer writer.
bool VertexSeed(const std::string& path, std::vector<uint8_t> elements, uint8_t kind, uint8_t prim,
                const std::vector<int16_t>& parameters, int32_t vertices)
{
    IBuffer seed;
    RValue v = Number(double(elements.size() - 1));
    seed.Write(buffer_u8, &v);
    for (uint8_t e : elements) {
        v = Number(e);
        seed.Write(buffer_u8, &v);
    }
    v = Number(kind);
    seed.Write(buffer_u8, &v);
    v = Number(prim);
    seed.Write(buffer_u8, &v);
    for (int16_t q : parameters) {
        v = Number(q);
        seed.Write(buffer_s16, &v);
    }
    for (int32_t i = 0; i < vertices; ++i) {
        v = Number(i * 8.0);
        seed.Write(buffer_f32, &v);
        v = Number(64.0 - i);
        seed.Write(buffer_f32, &v);
        v = Number(0xFF00FF00u + i);
        seed.Write(buffer_u32, &v);
    }
    return Save(path, seed);
}

bool VertexSeeds(const std::string& folder)
{
    // Element bytes: type = b % 6 + 1, usage = (b >> 3) % 14 + 1.
    const uint8_t position = 1, colour = 4 | (1 << 3);
    bool ok = VertexSeed(folder + "triangles", {position, colour}, 0, 4, {0, 3, 4, 0, 8, 1}, 6);
    ok &= VertexSeed(folder + "grow-strip", {position, colour}, 1, 5, {12, -1, 0, 12, -1, 2}, 8);
    ok &= VertexSeed(folder + "wrap-points", {position, colour, 3 | (3 << 3)}, 2, 1, {-5, 40, 6, 2, 100, -3}, 12);
    return ok;
}

// Vector sprite data behind the byte that picks its reader: SWF with every
// fill kind, own bitmaps, lines, fringes and masks; SWF of the plain header;
// SVG with a gradient.
bool VectorSeeds(const std::string& folder)
{
    VectorSubShapeDescription tri;
    tri.vertices = {0, 0, 200, 0, 0, 200};
    tri.colours = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    tri.triangles = {0, 1, 2};
    tri.edges = {0, 1, 1, 2};
    tri.lineColour = 0;
    tri.lineVertices = {0, 0, 10, 0, 0, 10};
    tri.lineTriangles = {0, 1, 2};
    tri.fillAAEdges = {0, 1};
    tri.fillAAPoints = {0, -1, 0, -1, -1, 0};
    tri.lineAAEdges = {1, 2};
    tri.lineAAPoints = {0, 1, 1, 0, 1, 1};
    VectorStyleGroupDescription group;
    VectorFillDescription solid, gradient, bitmapFill;
    gradient.type = 2;
    gradient.gradientKind = 1;
    gradient.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    bitmapFill.type = 3;
    bitmapFill.bitmapId = 7;
    group.fills = {solid, gradient, bitmapFill};
    group.lineColours = {0xFF00FFFFu};
    for (int32_t f = 0; f < 3; ++f) {
        group.subshapes.push_back(tri);
        group.subshapes.back().fillStyle = f;
    }
    SWFDescription swf;
    swf.formatVersion = 7;
    SWFItemDescription pixels;
    pixels.type = 2, pixels.id = 7, pixels.format = 6, pixels.width = 2, pixels.height = 1;
    pixels.image = {1, 2, 3, 255, 4, 5, 6, 255};
    SWFItemDescription mapped;
    mapped.type = 2, mapped.id = 8, mapped.format = 5, mapped.width = 2, mapped.height = 2;
    mapped.image = {0, 1, 0, 0, 1, 0, 0, 0};
    mapped.palette = {255, 0, 0, 255, 0, 255, 0, 128};
    SWFItemDescription shape;
    shape.id = 1;
    shape.shape.groups = {group};
    swf.items = {pixels, mapped, shape};
    swf.bounds[1] = swf.bounds[3] = 200;
    swf.frames.resize(2);
    SWFObjectDescription mask, inside;
    mask.item = 2, mask.depth = 1, mask.clipDepth = 3;
    inside.item = 2, inside.depth = 2;
    swf.frames[0].objects = {mask, inside};
    swf.frames[1].objects = {inside};
    swf.width = swf.height = 10;
    swf.masks = {{0x85, 0x02, 0x83}, {0x90}};
    std::vector<uint8_t> bytes = VectorPayload_BuildSWF(swf);
    bytes.insert(bytes.begin(), uint8_t(0));
    bool ok = SaveBytes(folder + "swf-every-fill", bytes.data(), bytes.size());

    SWFDescription plain;
    plain.formatVersion = 4;
    plain.items = {shape};
    plain.items[0].shape.groups[0].subshapes.resize(1);
    plain.frames.resize(1);
    plain.frames[0].objects = {inside};
    plain.frames[0].objects[0].item = 0;
    bytes = VectorPayload_BuildSWF(plain);
    bytes.insert(bytes.begin(), uint8_t(0));
    ok &= SaveBytes(folder + "swf-plain-header", bytes.data(), bytes.size());

    SVGDescription svg;
    svg.shape.bounds[1] = svg.shape.bounds[3] = 10;
    svg.shape.groups = {group};
    svg.width = svg.height = 10;
    svg.masks = {{0x89}};
    bytes = VectorPayload_BuildSVG(svg);
    bytes.insert(bytes.begin(), uint8_t(1));
    ok &= SaveBytes(folder + "svg-gradient", bytes.data(), bytes.size());
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_write_seeds <corpus folder>\n");
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    Fuzz_QuietRuntime();
    bool ok = true;

    {
        IBuffer scalars;
        RValue values[6]{};
        values[0] = Number(-2.5);
        RValue_InitString(&values[1], "h\xC3\xA9llo");
        values[2].kind = VALUE_INT32;
        values[2].v32 = -7;
        values[3].kind = VALUE_UNSET;
        values[4].kind = VALUE_NULL;
        values[5].kind = VALUE_OBJECT;
        for (const RValue& v : values) RValue_WriteToBuffer(&v, &scalars);
        ok &= Save(root + "value/scalars", scalars);
        RValue_ReleaseIfRef(&values[1]);

        IBuffer nested;
        RValue array{};
        MakeNested(&array);
        RValue_WriteToBuffer(&array, &nested);
        ok &= Save(root + "value/nested-array", nested);
    }

    {
        VariableNames_Resize(0, 8);
        Variable_CreateGlobalObject(4);
        Variable_InitGlobalFlags();
        g_GlobalVariableCount = 3;
        VQObjectBase* global = g_GlobalObject;
        global->SetSlotReal(0, 11, 7);
        RValue array{};
        MakeNested(&array);
        global->SetPropertyValue("build", &array, 7);
        global->SetPropertyString("title", "Star", 7);
        global->SetPropertyReal("score", 120, 7);
        IBuffer saved;
        Variable_SaveGlobals(&saved);
        ok &= Save(root + "globals/saved-globals", saved);
        g_GlobalVariableCount = 0;
    }
    Objects_DestroyAllForTests();
    VariableNames_Free();

    {
        FuzzInstanceGame game;
        CInstance* plain = game.NewInstance();
        IBuffer record;
        plain->WriteSaveState(&record);
        ok &= Save(root + "instance/plain", record);
        CInstance* full = game.NewInstance();
        full->SetAlarm(3, 20);
        full->SetPathIndex(0);
        full->SetPathPosition(0.5f);
        full->SetTimelineIndex(1);
        full->SetPropertyString("name", "Star", 0);
        full->SetPropertyReal("hp", 12, 0);
        RValue array{};
        MakeNested(&array);
        full->SetPropertyValue("list", &array, 0);
        IBuffer fullRecord;
        full->WriteSaveState(&fullRecord);
        ok &= Save(root + "instance/variables-and-path", fullRecord);
    }

    // The virtual-key block of a saved game: two keys, one of them shown.
    {
        VirtualKey_CreateTable();
        VirtualKey_Add(10, 20, 64, 32, 65);
        VirtualKey_Table()[VirtualKey_Add(100, 20, 64, 32, 0)].mouseButton = 1;
        VirtualKey_SetShown(1, true);
        IBuffer saved;
        VirtualKey_Write(&saved);
        ok &= Save(root + "virtualkeys/saved-virtual-keys", saved);
        VirtualKey_FreeTable();
    }

    // Saved games: the whole state, the camera block and the room block of a
    // small room, each behind the byte that picks its reader.
    {
        FuzzSaveGame game;
        game.BuildRoom();
        const auto seed = [&](const char* name, uint8_t reader, void (*write)(IBuffer*)) {
            IBuffer saved;
            const uint8_t pick = reader;
            saved.WriteBytes(&pick, 1, 1);
            write(&saved);
            return Save(root + "savegame/" + name, saved);
        };
        ok &= seed("whole", 0, &SaveGame_Write);
        ok &= seed("cameras", 1, [](IBuffer* b) { g_CameraManager.WriteState(b); });
        ok &= seed("rooms", 2, &SaveGame_WriteRooms);
    }

    // A tenth of a second, mono and stereo, at the lowest quality: small pages.
    for (int channels : {1, 2}) {
        const std::vector<uint8_t> ogg = EncodeOgg(TonePcm(2205, channels, 22050), channels, 22050, {-0.1f});
        ok &= SaveBytes(root + "ogg/tone-" + std::to_string(channels) + "ch", ogg.data(), ogg.size());
    }
    ok &= Fuzz_WriteImageSeeds(root + "image");
    ok &= VertexSeeds(root + "vertex/");
    const std::vector<uint8_t> sequences = SequenceSeed();
    ok &= SaveBytes(root + "sequence/chunks", sequences.data(), sequences.size());
    const std::vector<uint8_t> audio = AudioSeed();
    ok &= SaveBytes(root + "audio/chunks", audio.data(), audio.size());
    const std::vector<uint8_t> groupFile = AudioGroupFileSeed();
    ok &= SaveBytes(root + "audio/groupfile", groupFile.data(), groupFile.size());
    const std::vector<uint8_t> backgrounds = BackgroundSeed();
    ok &= SaveBytes(root + "background/tilesets", backgrounds.data(), backgrounds.size());
    for (uint8_t version : {uint8_t(16), uint8_t(17)}) {
        const std::vector<uint8_t> fonts = FontSeed(version);
        ok &= SaveBytes(root + "font/fonts-" + std::to_string(version), fonts.data(), fonts.size());
    }
    const std::vector<uint8_t> shaders = ShaderSeed();
    ok &= SaveBytes(root + "shader/shaders", shaders.data(), shaders.size());
    const std::vector<uint8_t> extensions = ExtensionSeed();
    ok &= SaveBytes(root + "extension/packages", extensions.data(), extensions.size());
    const std::vector<uint8_t> particles = ParticleSeed();
    ok &= SaveBytes(root + "particles/assets", particles.data(), particles.size());
    ok &= VectorSeeds(root + "vector/");
    // Videos: frames alone, frames with sound, and sound alone.
    ok &= video_fixture::Write(root + "video/frames.mkv", 2, false);
    ok &= video_fixture::Write(root + "video/frames-and-sound.mkv", 2, true);
    ok &= video_fixture::Write(root + "video/sound-only.mkv", 1, true, false);
    if (!ok) std::fprintf(stderr, "fuzz_write_seeds: could not write into %s\n", root.c_str());
    return ok ? 0 : 1;
}
