#include "tools/gamedata/GameDescription.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Files/Compiled/CompiledAssets.h"
#include "Files/Compiled/CompiledProgram.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Script/CompiledGame.h"
#include "tools/datafile/ExtensionChunkWriter.h"
#include "tools/datafile/ShaderChunkWriter.h"
#include "tools/datafile/AudioChunkWriter.h"
#include "tools/gamedata/Parallel.h"
#include "tools/gamedata/SoundSynth.h"
#include "tools/datafile/LayerRecordWriter.h"
#include "tools/datafile/SequenceChunkWriter.h"
#include "tools/datafile/SpriteChunkWriter.h"
#include "tools/datafile/TextureChunkWriter.h"
#include "tools/gamedata/ArtGenerator.h"

namespace gamedata {

namespace {

// Event names as the compiled events spell them, by event type.
constexpr const char* kEventNames[] = {"Create",   "Destroy",  "Alarm",      "Step",    "Collision",
                                       "Keyboard", "Mouse",    "Other",      "Draw",    "KeyPress",
                                       "KeyRelease", "Trigger", "CleanUp",   "Gesture", "PreCreate"};

// One file's reading: names the file and the asset in every message.
struct Reader {
    std::string file;
    std::string error;

    bool Fail(const std::string& where, const std::string& what)
    {
        error = file + ": " + where + ": " + what;
        return false;
    }

    bool Int(json_object* o, const char* key, int32_t& out, const std::string& where, bool required = false)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return !required || Fail(where, std::string("no \"") + key + "\"");
        if (!json_object_is_type(v, json_type_int)) return Fail(where, std::string("\"") + key + "\" is not a whole number");
        const int64_t n = json_object_get_int64(v);
        if (n < INT32_MIN || n > INT32_MAX) return Fail(where, std::string("\"") + key + "\" is out of range");
        out = int32_t(n);
        return true;
    }
    bool Num(json_object* o, const char* key, double& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
            return Fail(where, std::string("\"") + key + "\" is not a number");
        out = json_object_get_double(v);
        return true;
    }
    bool Bool(json_object* o, const char* key, bool& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_boolean)) return Fail(where, std::string("\"") + key + "\" is not true or false");
        out = json_object_get_boolean(v);
        return true;
    }
    bool Str(json_object* o, const char* key, std::string& out, const std::string& where, bool required = false)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return !required || Fail(where, std::string("no \"") + key + "\"");
        if (!json_object_is_type(v, json_type_string)) return Fail(where, std::string("\"") + key + "\" is not a text");
        out = json_object_get_string(v);
        if (required && out.empty()) return Fail(where, std::string("\"") + key + "\" is empty");
        return true;
    }
    // A list of texts (absent: empty).
    bool Strs(json_object* o, const char* key, std::vector<std::string>& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(where, std::string("\"") + key + "\" is not a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_string)) return Fail(where, std::string("\"") + key + "\" holds a non-text");
            out.push_back(json_object_get_string(e));
        }
        return true;
    }
    bool Ints(json_object* o, const char* key, std::vector<int32_t>& out, const std::string& where)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(o, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(where, std::string("\"") + key + "\" is not a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_int)) return Fail(where, std::string("\"") + key + "\" holds a non-number");
            out.push_back(int32_t(json_object_get_int(e)));
        }
        return true;
    }
    // The records of a list key, each checked to be a JSON object.
    bool Records(json_object* root, const char* key, std::vector<json_object*>& out)
    {
        json_object* v = nullptr;
        if (!json_object_object_get_ex(root, key, &v)) return true;
        if (!json_object_is_type(v, json_type_array)) return Fail(key, "is not a list");
        for (size_t i = 0; i < json_object_array_length(v); ++i) {
            json_object* e = json_object_array_get_idx(v, i);
            if (!json_object_is_type(e, json_type_object))
                return Fail(std::string(key) + " entry " + std::to_string(i), "is not a record");
            out.push_back(e);
        }
        return true;
    }

    bool Object(json_object* o, ObjectDesc& d)
    {
        if (!Str(o, "name", d.name, "an object", true)) return false;
        const std::string w = "object " + d.name;
        return Int(o, "index", d.index, w, true) && Strs(o, "aliases", d.aliases, w) && Str(o, "parent", d.parent, w) &&
               Int(o, "sprite", d.sprite, w) && Int(o, "mask", d.mask, w) && Int(o, "depth", d.depth, w) &&
               Bool(o, "visible", d.visible, w) && Bool(o, "solid", d.solid, w) &&
               Bool(o, "persistent", d.persistent, w) && Strs(o, "events", d.events, w);
    }

    bool Room(json_object* o, RoomDesc& d)
    {
        if (!Str(o, "name", d.name, "a room", true)) return false;
        const std::string w = "room " + d.name;
        if (!Int(o, "index", d.index, w, true) || !Int(o, "width", d.width, w, true) ||
            !Int(o, "height", d.height, w, true) || !Bool(o, "persistent", d.persistent, w))
            return false;
        if (d.width <= 0 || d.height <= 0) return Fail(w, "has no size");
        std::vector<json_object*> layers, instances;
        if (!RecordsOf(o, "layers", layers, w) || !RecordsOf(o, "instances", instances, w)) return false;
        for (json_object* l : layers) {
            LayerDesc ld;
            if (!Str(l, "name", ld.name, w + " layer", true) || !Int(l, "depth", ld.depth, w + " layer " + ld.name)) return false;
            d.layers.push_back(ld);
        }
        for (json_object* i : instances) {
            InstanceDesc id;
            if (!Str(i, "object", id.object, w + " instance", true) || !Int(i, "x", id.x, w + " instance of " + id.object) ||
                !Int(i, "y", id.y, w + " instance of " + id.object) ||
                !Str(i, "layer", id.layer, w + " instance of " + id.object, true))
                return false;
            d.instances.push_back(id);
        }
        return true;
    }

    // The records of a list key of an asset, a fault naming the asset.
    bool RecordsOf(json_object* o, const char* key, std::vector<json_object*>& out, const std::string& where)
    {
        return Records(o, key, out) || Fail(where, std::string("\"") + key + "\" is not a list of records");
    }

    // The name of an indexed slot: given, or the kind's word and the index.
    bool SlotName(json_object* o, const char* kind, std::string& name, int32_t& index)
    {
        if (!Str(o, "name", name, std::string("a ") + kind)) return false;
        if (!Int(o, "index", index, std::string(kind) + (name.empty() ? "" : " " + name), true)) return false;
        if (name.empty()) name = kind + std::to_string(index);
        return true;
    }

    bool Sprite(json_object* o, SpriteDesc& d)
    {
        if (!SlotName(o, "sprite", d.name, d.index)) return false;
        const std::string w = "sprite " + d.name;
        if (!Str(o, "role", d.role, w) || !Int(o, "width", d.width, w) || !Int(o, "height", d.height, w) ||
            !Int(o, "frames", d.frames, w) || !Int(o, "xorigin", d.xorigin, w) || !Int(o, "yorigin", d.yorigin, w) ||
            !Ints(o, "nine_slice", d.nineSlice, w))
            return false;
        if (d.width <= 0 || d.height <= 0) return Fail(w, "has no size");
        if (d.width > 16384 || d.height > 16384) return Fail(w, "is larger than 16384 pixels");
        if (d.frames < 1) return Fail(w, "has no frame");
        if (d.frames > 1024) return Fail(w, "has more than 1024 frames");
        if (!d.nineSlice.empty() && d.nineSlice.size() != 4) return Fail(w, "\"nine_slice\" is not left, top, right, bottom");
        std::string colour;
        if (!Str(o, "style", d.style, w) || !Str(o, "colour", colour, w) || !Str(o, "texture_group", d.textureGroup, w) ||
            !Str(o, "mask", d.mask, w) || !Int(o, "variant", d.variant, w) || !Str(o, "label", d.label, w))
            return false;
        const std::vector<std::string>& styles = SpriteStyles();
        if (std::find(styles.begin(), styles.end(), d.style) == styles.end())
            return Fail(w, "\"style\" " + d.style + " is no sprite style");
        if (json_object_object_get_ex(o, "colour", nullptr)) {
            const bool hex = colour.size() == 7 && colour[0] == '#' &&
                             std::all_of(colour.begin() + 1, colour.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
            if (!hex) return Fail(w, "\"colour\" " + colour + " is not #rrggbb");
            d.colour = uint32_t(std::stoul(colour.substr(1), nullptr, 16));
        }
        if (d.textureGroup.empty()) return Fail(w, "\"texture_group\" is empty");
        if (!d.mask.empty() && d.mask != "precise" && d.mask != "box")
            return Fail(w, "\"mask\" " + d.mask + " is neither \"precise\" nor \"box\"");
        if (d.variant < 0) return Fail(w, "\"variant\" is negative");
        const auto characters = std::count_if(d.label.begin(), d.label.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
        if (characters > 4) return Fail(w, "\"label\" " + d.label + " is longer than 4 characters");
        return true;
    }

    bool Sound(json_object* o, SoundDesc& d)
    {
        if (!SlotName(o, "sound", d.name, d.index)) return false;
        const std::string w = "sound " + d.name;
        if (!Str(o, "role", d.role, w) || !Str(o, "kind", d.kind, w) || !Num(o, "length", d.length, w) ||
            !Int(o, "group", d.group, w))
            return false;
        if (d.kind != "sfx" && d.kind != "music") return Fail(w, "\"kind\" is neither \"sfx\" nor \"music\"");
        if (d.kind == "music") d.recipe = "music";
        if (!Str(o, "recipe", d.recipe, w) || !Num(o, "frequency", d.frequency, w) ||
            !Num(o, "frequency_end", d.frequencyEnd, w) || !Num(o, "volume", d.volume, w) ||
            !Num(o, "noise", d.noise, w) || !Num(o, "attack", d.attack, w) || !Num(o, "decay", d.decay, w) ||
            !Num(o, "rate", d.rate, w) || !Num(o, "tempo", d.tempo, w))
            return false;
        const std::string fault = CheckRecipe(d);
        return fault.empty() || Fail(w, fault);
    }

    // Shaders, texture groups and audio groups: a name and an index.
    template <class T>
    bool Named(json_object* o, const char* kind, T& d)
    {
        if (!Str(o, "name", d.name, std::string("a ") + kind, true)) return false;
        return Int(o, "index", d.index, std::string(kind) + " " + d.name, true);
    }

    bool Sequence(json_object* o, SequenceDesc& d)
    {
        if (!Named(o, "sequence", d)) return false;
        const std::string w = "sequence " + d.name;
        std::vector<json_object*> moments;
        if (!Num(o, "length", d.length, w) || !Num(o, "speed", d.speed, w) || !RecordsOf(o, "moments", moments, w))
            return false;
        if (!(d.length > 0.0) || !(d.speed > 0.0)) return Fail(w, "\"length\" and \"speed\" must be above 0");
        for (json_object* m : moments) {
            MomentDesc md;
            if (!Num(m, "frame", md.frame, w + " moment") || !Str(m, "function", md.function, w + " moment", true) ||
                !Bool(m, "awaits_code", md.awaitsCode, w + " moment " + md.function))
                return false;
            if (md.frame < 0.0 || md.frame > d.length) return Fail(w, "moment " + md.function + " lies outside the sequence");
            d.moments.push_back(md);
        }
        return true;
    }

    bool Curve(json_object* o, CurveDesc& d)
    {
        if (!Named(o, "curve", d)) return false;
        const std::string w = "curve " + d.name;
        std::vector<json_object*> channels;
        if (!RecordsOf(o, "channels", channels, w)) return false;
        for (json_object* c : channels) {
            CurveChannelDesc cd;
            std::vector<json_object*> points;
            if (!Str(c, "name", cd.name, w + " channel", true) || !Int(c, "type", cd.type, w + " channel " + cd.name) ||
                !RecordsOf(c, "points", points, w + " channel " + cd.name))
                return false;
            if (cd.type < 0 || cd.type > 2) return Fail(w + " channel " + cd.name, "\"type\" is not 0, 1 or 2");
            for (json_object* p : points) {
                CurvePointDesc pd;
                if (!Num(p, "x", pd.x, w + " point") || !Num(p, "value", pd.value, w + " point")) return false;
                if (!cd.points.empty() && pd.x <= cd.points.back().x)
                    return Fail(w + " channel " + cd.name, "points are not in rising x order");
                cd.points.push_back(pd);
            }
            d.channels.push_back(std::move(cd));
        }
        return true;
    }

    bool IncludedFile(json_object* o, IncludedFileDesc& d)
    {
        if (!Str(o, "path", d.path, "an included file", true)) return false;
        const std::string w = "included file " + d.path;
        if (!Str(o, "content", d.content, w) || !Str(o, "source", d.source, w)) return false;
        if (!d.content.empty() && !d.source.empty()) return Fail(w, "has both a \"content\" and a \"source\"");
        // Written beside the data file: a relative path that stays in its folder.
        if (!InFolder(d.path)) return Fail(w, "leaves the data file's folder");
        if (!d.source.empty() && !InFolder(d.source)) return Fail(w, "its source leaves the description's folder");
        return true;
    }

    bool Shader(json_object* o, ShaderDesc& d)
    {
        if (!Named(o, "shader", d)) return false;
        const std::string w = "shader " + d.name;
        if (!Str(o, "vertex", d.vertexSource, w) || !Str(o, "pixel", d.pixelSource, w) ||
            !Strs(o, "uniforms", d.uniforms, w))
            return false;
        if (d.vertexSource.empty() != d.pixelSource.empty()) return Fail(w, "has only one of \"vertex\" and \"pixel\"");
        for (const std::string* source : {&d.vertexSource, &d.pixelSource})
            if (!source->empty() && !InFolder(*source)) return Fail(w, "a program leaves the description's folder");
        return true;
    }

    // A relative path that stays inside its folder.
    static bool InFolder(const std::string& text)
    {
        const std::filesystem::path path(text);
        if (path.is_absolute() || text.find('\\') != std::string::npos) return false;
        for (const auto& part : path)
            if (part == "..") return false;
        return true;
    }

    bool Extension(json_object* o, ExtensionDesc& d)
    {
        if (!Str(o, "name", d.name, "an extension", true)) return false;
        const std::string w = "extension " + d.name;
        std::vector<json_object*> functions;
        if (!Str(o, "file", d.file, w, true) || !RecordsOf(o, "functions", functions, w)) return false;
        for (json_object* f : functions) {
            ExtensionFunctionDesc fd;
            if (!Str(f, "name", fd.name, w + " function", true) ||
                !Int(f, "arguments", fd.arguments, w + " function " + fd.name) ||
                !Ints(f, "text_arguments", fd.textArguments, w + " function " + fd.name) ||
                !Bool(f, "returns_text", fd.returnsText, w + " function " + fd.name))
                return false;
            if (fd.arguments < 0 || fd.arguments > 16) return Fail(w + " function " + fd.name, "takes 0 to 16 arguments");
            for (int32_t a : fd.textArguments)
                if (a < 0 || a >= fd.arguments) return Fail(w + " function " + fd.name, "a text argument is out of range");
            d.functions.push_back(fd);
        }
        return true;
    }

    bool Game(json_object* o, GameDesc& d)
    {
        const std::string w = "game";
        if (!Str(o, "name", d.name, w, true) || !Str(o, "project", d.project, w, true) || !Num(o, "speed", d.speed, w) ||
            !Int(o, "window_width", d.windowWidth, w, true) || !Int(o, "window_height", d.windowHeight, w, true) ||
            !Ints(o, "room_order", d.roomOrder, w) || !Strs(o, "foreign_code_objects", d.foreignCodeObjects, w))
            return false;
        json_object* options = nullptr;
        if (json_object_object_get_ex(o, "options", &options) && !Ints(options, "bits", d.optionBits, "game options"))
            return false;
        for (int32_t bit : d.optionBits)
            if (bit < 0 || bit > 63) return Fail("game options", "bit " + std::to_string(bit) + " is out of range");
        if (!(d.speed > 0.0)) return Fail(w, "\"speed\" is not above 0");
        return true;
    }
};

}  // namespace

const std::vector<std::string>& SpriteStyles()
{
    static const std::vector<std::string> styles = {
        "block",    "hull",     "enemy", "boss", "projectile", "beam",  "glow",   "burst",
        "ring",     "debris",   "asteroid", "particle", "star", "backdrop", "shield", "pickup",
        "icon",     "panel",    "bar",   "button", "cursor", "logo",  "wordmark"};
    return styles;
}

bool StyleHasPreciseMask(const std::string& style)
{
    for (const char* s : {"hull", "enemy", "boss", "projectile", "asteroid", "debris"})
        if (style == s) return true;
    return false;
}

bool SpriteHasPreciseMask(const SpriteDesc& sprite)
{
    return sprite.mask.empty() ? StyleHasPreciseMask(sprite.style) : sprite.mask == "precise";
}

bool ReadDescriptionText(const std::string& text, const std::string& fileName, Description& out, std::string& error)
{
    Reader r{fileName, {}};
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), int(text.size()) + 1);
    const json_tokener_error jerr = json_tokener_get_error(tok);
    json_tokener_free(tok);
    if (!root || jerr != json_tokener_success) {
        if (root) json_object_put(root);
        error = fileName + ": not valid JSON (" + json_tokener_error_desc(jerr) + ")";
        return false;
    }
    bool ok = json_object_is_type(root, json_type_object) || r.Fail("file", "is not a JSON record");
    // Each list: its records read one by one into the description.
    auto list = [&](const char* key, auto& into, auto read) {
        std::vector<json_object*> records;
        ok = ok && r.Records(root, key, records);
        for (json_object* o : records) {
            if (!ok) break;
            typename std::remove_reference_t<decltype(into)>::value_type d;
            ok = read(o, d);
            if (ok) into.push_back(std::move(d));
        }
    };
    list("objects", out.objects, [&](json_object* o, ObjectDesc& d) { return r.Object(o, d); });
    list("rooms", out.rooms, [&](json_object* o, RoomDesc& d) { return r.Room(o, d); });
    list("sprites", out.sprites, [&](json_object* o, SpriteDesc& d) { return r.Sprite(o, d); });
    list("sounds", out.sounds, [&](json_object* o, SoundDesc& d) { return r.Sound(o, d); });
    list("shaders", out.shaders, [&](json_object* o, ShaderDesc& d) { return r.Shader(o, d); });
    list("sequences", out.sequences, [&](json_object* o, SequenceDesc& d) { return r.Sequence(o, d); });
    list("curves", out.curves, [&](json_object* o, CurveDesc& d) { return r.Curve(o, d); });
    list("texture_groups", out.textureGroups, [&](json_object* o, TextureGroupDesc& d) { return r.Named(o, "texture group", d); });
    list("audio_groups", out.audioGroups, [&](json_object* o, AudioGroupDesc& d) { return r.Named(o, "audio group", d); });
    list("included_files", out.includedFiles, [&](json_object* o, IncludedFileDesc& d) { return r.IncludedFile(o, d); });
    list("extensions", out.extensions, [&](json_object* o, ExtensionDesc& d) { return r.Extension(o, d); });
    json_object* game = nullptr;
    if (ok && json_object_object_get_ex(root, "game", &game)) {
        if (out.game) {
            ok = r.Fail("game", "is described twice");
        } else if (!json_object_is_type(game, json_type_object)) {
            ok = r.Fail("game", "is not a record");
        } else {
            GameDesc d;
            ok = r.Game(game, d);
            if (ok) out.game = std::move(d);
        }
    }
    json_object_put(root);
    if (!ok) error = r.error;
    return ok;
}

bool ReadDescription(const std::string& folder, Description& out, std::string& error)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            error = path.string() + ": cannot be read";
            return false;
        }
        if (!ReadDescriptionText(text.str(), path.filename().string(), out, error)) return false;
    }
    if (!out.game) {
        error = folder + ": no file describes the \"game\"";
        return false;
    }
    return ReadSources(folder, out, error);
}

bool ReadSources(const std::string& folder, Description& out, std::string& error)
{
    auto read = [&](const std::string& who, const std::string& source, std::string& text) {
        const std::filesystem::path path = std::filesystem::path(folder) / source;
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in || !std::filesystem::is_regular_file(path)) {
            error = who + ": source " + source + " cannot be read";
            return false;
        }
        text = bytes.str();
        return true;
    };
    for (ShaderDesc& s : out.shaders) {
        if (s.vertexSource.empty()) continue;
        if (!read("shader " + s.name, s.vertexSource, s.vertexGlsl) ||
            !read("shader " + s.name, s.pixelSource, s.pixelGlsl))
            return false;
    }
    for (IncludedFileDesc& f : out.includedFiles)
        if (!f.source.empty() && !read("included file " + f.path, f.source, f.content)) return false;
    return true;
}

CodeNames ProgramCodeNames()
{
    CompiledGameInfo info{};
    pkx::Program_FillInfo(&info);
    CodeNames names;
    for (int32_t i = 0; i < info.codeCount; ++i) names.push_back(info.codeTable[i].name);
    return names;
}

namespace {

const ObjectDesc* FindObject(const Description& d, const std::string& name)
{
    for (const ObjectDesc& o : d.objects) {
        if (o.name == name) return &o;
        for (const std::string& a : o.aliases)
            if (a == name) return &o;
    }
    return nullptr;
}

std::string CodeName(const ObjectDesc& o, const std::string& event, const Description& d)
{
    int32_t type = 0, number = 0;
    if (!EventOf(d, event, type, number)) return {};
    return "pkx_Object_" + o.name + "_" + kEventNames[type] + "_" + std::to_string(number);
}

constexpr const char* kObjectPrefix = "pkx_Object_";

}  // namespace

bool EventOf(const Description& d, const std::string& event, int32_t& type, int32_t& number)
{
    const size_t cut = event.rfind('_');
    if (cut == std::string::npos || cut + 1 >= event.size()) return false;
    const std::string kind = event.substr(0, cut), arg = event.substr(cut + 1);
    for (type = 0; type < int32_t(std::size(kEventNames)); ++type)
        if (kind == kEventNames[type]) break;
    if (type == int32_t(std::size(kEventNames))) return false;
    if (type == 4 && !std::isdigit(static_cast<unsigned char>(arg[0]))) {
        const ObjectDesc* other = FindObject(d, arg);
        if (!other) return false;
        number = other->index;
        return true;
    }
    for (char c : arg)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (arg.size() > 9) return false;
    number = std::stoi(arg);
    return true;
}

namespace {

bool IsIdentifier(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Slots of one kind: each index once and not negative, each name once and
// usable as a constant's name.
template <class T>
void CheckSlots(const char* kind, const std::vector<T>& slots, std::vector<std::string>& faults)
{
    std::map<int32_t, std::string> at;
    std::set<std::string> names;
    for (const T& s : slots) {
        const std::string who = std::string(kind) + " " + s.name + ": ";
        if (s.index < 0) faults.push_back(who + "index " + std::to_string(s.index) + " is negative");
        auto [there, fresh] = at.emplace(s.index, s.name);
        if (!fresh) faults.push_back(who + "index " + std::to_string(s.index) + " is also " + kind + " " + there->second);
        if (!names.insert(s.name).second) faults.push_back(who + "the name is given twice");
        if (!IsIdentifier(s.name)) faults.push_back(who + "the name is no constant's name");
    }
}

void CheckMedia(const Description& d, const std::set<std::string>& code, bool withCode, std::vector<std::string>& faults)
{
    CheckSlots("sprite", d.sprites, faults);
    CheckSlots("sound", d.sounds, faults);
    CheckSlots("shader", d.shaders, faults);
    CheckSlots("sequence", d.sequences, faults);
    CheckSlots("curve", d.curves, faults);
    CheckSlots("texture group", d.textureGroups, faults);
    CheckSlots("audio group", d.audioGroups, faults);
    // The texture group chunk has no empty slots.
    for (const TextureGroupDesc& g : d.textureGroups)
        if (g.index >= int32_t(d.textureGroups.size()))
            faults.push_back("texture group " + g.name + ": index " + std::to_string(g.index) + " leaves a gap");
    std::set<int32_t> groups;
    for (const AudioGroupDesc& g : d.audioGroups) groups.insert(g.index);
    for (const SoundDesc& s : d.sounds)
        if (!groups.count(s.group)) faults.push_back("sound " + s.name + ": unknown audio group " + std::to_string(s.group));
    if (!d.sounds.empty() && !groups.count(0)) faults.push_back("audio group 0: the default group is missing");
    std::set<std::string> textureGroups;
    for (const TextureGroupDesc& g : d.textureGroups) textureGroups.insert(g.name);
    for (const SpriteDesc& s : d.sprites) {
        if (!s.nineSlice.empty() && (s.nineSlice[0] + s.nineSlice[2] > s.width || s.nineSlice[1] + s.nineSlice[3] > s.height))
            faults.push_back("sprite " + s.name + ": the nine-slice borders exceed its size");
        // "Default" is the home of every sprite when the description lists no group.
        if (!textureGroups.count(s.textureGroup) && !(textureGroups.empty() && s.textureGroup == "Default"))
            faults.push_back("sprite " + s.name + ": unknown texture group " + s.textureGroup);
    }
    for (const ObjectDesc& o : d.objects)
        for (int32_t sprite : {o.sprite, o.mask})
            if (sprite >= 0 && std::none_of(d.sprites.begin(), d.sprites.end(), [&](const SpriteDesc& s) { return s.index == sprite; }))
                faults.push_back("object " + o.name + ": unknown sprite " + std::to_string(sprite));
    for (const SequenceDesc& s : d.sequences)
        for (const MomentDesc& m : s.moments) {
            if (!IsIdentifier(m.function))
                faults.push_back("sequence " + s.name + ": moment function " + m.function + " is no function's name");
            else if (withCode && !m.awaitsCode && !code.count("pkx_Script_" + m.function))
                faults.push_back("sequence " + s.name + ": moment function " + m.function + " has no code");
        }
    std::set<std::string> paths;
    for (const IncludedFileDesc& f : d.includedFiles)
        if (!paths.insert(f.path).second) faults.push_back("included file " + f.path + ": listed twice");
    std::set<std::string> functions;
    for (const ExtensionDesc& e : d.extensions)
        for (const ExtensionFunctionDesc& f : e.functions)
            if (!functions.insert(f.name).second) faults.push_back("extension " + e.name + ": function " + f.name + " is given twice");
}

}  // namespace

std::vector<std::string> Check(const Description& d, const CodeNames& code, bool withCode)
{
    std::vector<std::string> faults;
    std::map<int32_t, std::string> objectAt;
    std::map<std::string, const ObjectDesc*> byName;
    for (const ObjectDesc& o : d.objects) {
        if (o.index < 0) faults.push_back("object " + o.name + ": index " + std::to_string(o.index) + " is negative");
        auto [at, fresh] = objectAt.emplace(o.index, o.name);
        if (!fresh)
            faults.push_back("object " + o.name + ": index " + std::to_string(o.index) + " is also object " + at->second);
        std::vector<std::string> names = o.aliases;
        names.push_back(o.name);
        for (const std::string& n : names)
            if (!byName.emplace(n, &o).second) faults.push_back("object " + n + ": the name is given twice");
    }
    for (const ObjectDesc& o : d.objects) {
        if (o.parent.empty()) continue;
        if (!byName.count(o.parent)) {
            faults.push_back("object " + o.name + ": unknown parent " + o.parent);
            continue;
        }
        // Walk up; a walk longer than the object count has met a cycle.
        const ObjectDesc* p = &o;
        for (size_t steps = 0; p && !p->parent.empty(); ++steps) {
            auto it = byName.find(p->parent);
            p = it == byName.end() ? nullptr : it->second;
            if (p == &o || steps > d.objects.size()) {
                faults.push_back("object " + o.name + ": its parents form a cycle");
                break;
            }
        }
    }

    std::set<std::string> codeSet(code.begin(), code.end());
    std::set<std::string> listed;
    for (const ObjectDesc& o : d.objects) {
        for (const std::string& e : o.events) {
            const std::string name = CodeName(o, e, d);
            if (name.empty()) {
                faults.push_back("object " + o.name + ": " + e + " is no event");
            } else if (withCode && !codeSet.count(name)) {
                faults.push_back("object " + o.name + ": event " + e + " has no code (" + name + ")");
            } else if (!listed.insert(name).second) {
                faults.push_back("object " + o.name + ": event " + e + " is listed twice");
            }
        }
    }
    std::set<std::string> foreign;
    if (d.game) foreign.insert(d.game->foreignCodeObjects.begin(), d.game->foreignCodeObjects.end());
    for (const std::string& name : code) {
        if (name.rfind(kObjectPrefix, 0) != 0 || listed.count(name)) continue;
        // "pkx_Object_<object>_<Event>_<n>": the object's name may hold '_'.
        const std::string rest = name.substr(std::strlen(kObjectPrefix));
        const size_t numberCut = rest.rfind('_');
        const size_t eventCut = numberCut == std::string::npos || numberCut == 0 ? std::string::npos : rest.rfind('_', numberCut - 1);
        const std::string object = eventCut == std::string::npos ? rest : rest.substr(0, eventCut);
        if (foreign.count(object)) continue;
        if (!byName.count(object))
            faults.push_back("object " + object + ": the code has " + name + " but the description has no such object");
        else
            faults.push_back("object " + object + ": the code has " + name + " but the object does not list the event");
    }

    std::map<int32_t, std::string> roomAt;
    for (const RoomDesc& r : d.rooms) {
        if (r.index < 0) faults.push_back("room " + r.name + ": index " + std::to_string(r.index) + " is negative");
        auto [at, fresh] = roomAt.emplace(r.index, r.name);
        if (!fresh) faults.push_back("room " + r.name + ": index " + std::to_string(r.index) + " is also room " + at->second);
        for (const InstanceDesc& i : r.instances) {
            if (!byName.count(i.object)) faults.push_back("room " + r.name + ": instance of unknown object " + i.object);
            const bool onLayer = std::any_of(r.layers.begin(), r.layers.end(), [&](const LayerDesc& l) { return l.name == i.layer; });
            if (!onLayer) faults.push_back("room " + r.name + ": instance of " + i.object + " on unknown layer " + i.layer);
        }
    }
    if (d.game)
        for (int32_t index : d.game->roomOrder)
            if (!roomAt.count(index)) faults.push_back("game: the room order names unknown room " + std::to_string(index));
    CheckMedia(d, codeSet, withCode, faults);
    return faults;
}

namespace {

// The sounds by index, the order their data entries are written in.
std::vector<const SoundDesc*> SoundsByIndex(const Description& d)
{
    std::vector<const SoundDesc*> byIndex;
    for (const SoundDesc& s : d.sounds) byIndex.push_back(&s);
    std::sort(byIndex.begin(), byIndex.end(), [](const SoundDesc* a, const SoundDesc* b) { return a->index < b->index; });
    return byIndex;
}

// The sprites' generated art: texture pages per texture group, a page entry
// per frame, and the boxes and masks of the drawn pixels.
void AddSprites(const Description& d, DataFileWriter& w)
{
    GeneratedArt art = GenerateArt(d);
    art.textures.AddTo(w);

    SpriteChunk chunk;
    chunk.sprites.resize(size_t(SlotCount(d.sprites)));
    for (size_t i = 0; i < d.sprites.size(); ++i) {
        const SpriteDesc& s = d.sprites[i];
        SpriteArt& a = art.sprites[i];
        SpriteDescription sd;
        sd.name = s.name;
        sd.width = s.width;
        sd.height = s.height;
        sd.bboxLeft = a.bboxLeft;
        sd.bboxTop = a.bboxTop;
        sd.bboxRight = a.bboxRight;
        sd.bboxBottom = a.bboxBottom;
        sd.collisionKind = a.precise ? 1 : 0;  // precise from the masks, else the box
        sd.xorigin = s.xorigin;
        sd.yorigin = s.yorigin;
        sd.playbackSpeed = 1.0f;
        sd.playbackSpeedType = 1;  // frames per game step
        sd.frames = std::move(a.frames);
        sd.masks = std::move(a.masks);
        if (!s.nineSlice.empty()) {
            sd.nineSlice.emplace();
            sd.nineSlice->left = s.nineSlice[0];
            sd.nineSlice->top = s.nineSlice[1];
            sd.nineSlice->right = s.nineSlice[2];
            sd.nineSlice->bottom = s.nineSlice[3];
        }
        chunk.sprites[size_t(s.index)] = std::move(sd);
    }
    chunk.AddTo(w);
}

// Each effect's WAVE image is an entry of its group: group 0's in the data
// file, the others' in their group files. Music is streamed from its own
// file beside the data file (MakeBundleFiles) and has no entry.
void AddSounds(const Description& d, DataFileWriter& w)
{
    AudioChunks audio;
    audio.sounds.resize(size_t(SlotCount(d.sounds)));
    audio.groups.resize(size_t(SlotCount(d.audioGroups)));
    for (const AudioGroupDesc& g : d.audioGroups) audio.groups[size_t(g.index)] = g.name;
    std::map<int32_t, int32_t> entries;  // group -> entries so far
    for (const SoundDesc* s : SoundsByIndex(d)) {
        SoundDescription sd;
        sd.name = s->name;
        sd.group = s->group;
        sd.duration = float(SoundDuration(*s));
        if (s->kind == "music") {
            sd.kind = 100;
            sd.fileName = MusicFileName(*s);
            sd.dataIndex = -1;
        } else {
            sd.kind = 101;
            sd.dataIndex = entries[s->group]++;
            if (s->group == 0) audio.data.push_back(WaveImage(SynthesiseSound(*s), kEffectRate));
        }
        audio.sounds[size_t(s->index)] = std::move(sd);
    }
    audio.AddTo(w);
}

void AddShaders(const Description& d, DataFileWriter& w)
{
    if (!d.shaders.empty()) MakeShaderChunk(d).AddTo(w);
}

void AddSequences(const Description& d, DataFileWriter& w)
{
    SequenceChunks chunks;
    chunks.curves.emplace(size_t(SlotCount(d.curves)));
    for (const CurveDesc& c : d.curves) {
        CurveDescription cd;
        cd.name = c.name;
        for (const CurveChannelDesc& ch : c.channels) {
            CurveChannelDescription chd;
            chd.name = ch.name;
            chd.type = ch.type;
            for (const CurvePointDesc& p : ch.points) {
                CurvePointDescription pd;
                pd.posx = float(p.x);
                pd.value = float(p.value);
                chd.points.push_back(pd);
            }
            cd.channels.push_back(std::move(chd));
        }
        (*chunks.curves)[size_t(c.index)] = std::move(cd);
    }
    chunks.sequences.emplace(size_t(SlotCount(d.sequences)));
    for (const SequenceDesc& s : d.sequences) {
        SequenceDescription sd;
        sd.name = s.name;
        sd.length = float(s.length);
        sd.playbackSpeed = float(s.speed);
        for (const MomentDesc& m : s.moments) {
            SequenceKeyframeDescription k;
            k.frame = float(m.frame);
            k.length = 1.0f;
            SequenceKeyDescription key;
            key.moment = m.function;
            k.keys.push_back(std::move(key));
            sd.momentKeyframes.push_back(std::move(k));
        }
        (*chunks.sequences)[size_t(s.index)] = std::move(sd);
    }
    chunks.AddTo(w);
}

// The extension packages: each file names the library the runner loads from
// its own folder ("<name>.dll" is looked for as "<name>.so" and
// "lib<name>.so"); the game calls the functions by name.
void AddExtensions(const Description& d, DataFileWriter& w)
{
    if (d.extensions.empty()) return;
    ExtensionChunk chunk;
    int32_t id = 0;
    for (const ExtensionDesc& e : d.extensions) {
        ExtensionPackageDescription package;
        package.name = e.name;
        ExtensionFileDescription file;
        file.fileName = e.file;
        file.initName = file.finalName = "";
        for (const ExtensionFunctionDesc& f : e.functions) {
            ExtensionFunctionDescription fd;
            fd.name = f.name;
            fd.id = id++;
            fd.returnType = f.returnsText ? 1 : 2;
            for (int32_t a = 0; a < f.arguments; ++a) {
                const bool text = std::find(f.textArguments.begin(), f.textArguments.end(), a) != f.textArguments.end();
                fd.argumentTypes.push_back(text ? 1 : 2);
            }
            file.functions.push_back(std::move(fd));
        }
        package.files.push_back(std::move(file));
        chunk.packages.push_back(std::move(package));
    }
    chunk.AddTo(w);
}

}  // namespace

DataFileWriter MakeDataFile(const Description& d, const CodeNames& code)
{
    DataFileWriter w;
    const GameDesc& g = *d.game;
    w.header->gameName = g.name;
    w.header->projectName = g.project;
    w.header->windowWidth = uint32_t(g.windowWidth);
    w.header->windowHeight = uint32_t(g.windowHeight);
    w.header->gameSpeed = float(g.speed);
    w.header->roomOrder.assign(g.roomOrder.begin(), g.roomOrder.end());
    w.options = DataFileWriter::Options{};
    for (int32_t bit : g.optionBits) w.options->bits |= uint64_t(1) << bit;

    std::map<std::string, int32_t> codeId;
    for (size_t i = 0; i < code.size(); ++i) codeId.emplace(code[i], int32_t(i));

    std::map<std::string, int32_t> objectIndex;
    int32_t objectCount = 0;
    for (const ObjectDesc& o : d.objects) {
        objectIndex[o.name] = o.index;
        for (const std::string& a : o.aliases) objectIndex[a] = o.index;
        objectCount = std::max(objectCount, o.index + 1);
    }
    w.objects.emplace(size_t(objectCount));
    for (const ObjectDesc& o : d.objects) {
        ObjectImageEntry e;
        e.name = o.name;
        e.sprite = o.sprite;
        e.mask = o.mask;
        e.depth = o.depth;
        e.visible = o.visible;
        e.solid = o.solid;
        e.persistent = o.persistent;
        e.parent = o.parent.empty() ? -1 : objectIndex.at(o.parent);
        for (const std::string& ev : o.events) {
            int32_t type = 0, number = 0;
            EventOf(d, ev, type, number);
            e.events.push_back({type, number, codeId.at(CodeName(o, ev, d))});
        }
        // The loader wants each event type's entries in number order.
        std::stable_sort(e.events.begin(), e.events.end(), [](const ObjectImageEvent& a, const ObjectImageEvent& b) {
            return a.type != b.type ? a.type < b.type : a.number < b.number;
        });
        (*w.objects)[size_t(o.index)] = std::move(e);
    }

    int32_t roomCount = 0;
    for (const RoomDesc& r : d.rooms) roomCount = std::max(roomCount, r.index + 1);
    w.rooms.emplace(size_t(roomCount));
    int32_t nextId = 100001;
    for (const RoomDesc& r : d.rooms) {
        DataFileWriter::Room room;
        room.name = r.name;
        room.width = uint32_t(r.width);
        room.height = uint32_t(r.height);
        room.speed = uint32_t(g.speed);
        room.persistent = r.persistent;
        std::vector<LayerRecordWriter::Layer> layers;
        for (size_t k = 0; k < r.layers.size(); ++k) {
            LayerRecordWriter::Layer l;
            l.name = r.layers[k].name;
            l.id = int32_t(k);
            l.depth = r.layers[k].depth;
            layers.push_back(std::move(l));
        }
        for (const InstanceDesc& i : r.instances) {
            const int32_t id = nextId++;
            room.placements.push_back(DataFileWriter::RoomPlacement::At(objectIndex.at(i.object), id, i.x, i.y));
            room.creationOrder.push_back(id);
            for (size_t k = 0; k < r.layers.size(); ++k)
                if (r.layers[k].name == i.layer) layers[k].instances.push_back(id);
        }
        room.writeLayers = [layers](DataFileWriter::Chunk& c, const std::string& prefix) {
            LayerRecordWriter::WriteList(c, layers, prefix);
        };
        (*w.rooms)[size_t(r.index)] = std::move(room);
    }
    w.header->lastInstanceId = uint32_t(nextId - 1);
    AddExtensions(d, w);
    AddSprites(d, w);
    AddSounds(d, w);
    AddShaders(d, w);
    AddSequences(d, w);
    w.AddProgramScripts(code);
    return w;
}

// Each shader with programs carries its GLSL texts and, for the runner's
// tables, the reflection of a textured program pair: the vertex program reads
// in_Position, in_Colour and in_TextureCoord and has bx_Matrices; the pixel
// program samples bx_BaseTexture and has the shader's float uniforms, one
// register each. A shader without programs keeps an error, and the game
// checks whether each compiled and falls back when not.
ShaderChunk MakeShaderChunk(const Description& d)
{
    ShaderChunk chunk;
    chunk.shaders.resize(size_t(SlotCount(d.shaders)));
    for (const ShaderDesc& s : d.shaders) {
        ShaderDescription entry;
        entry.name = s.name;
        if (s.vertexGlsl.empty()) {
            entry.attributes.clear();
            chunk.shaders[size_t(s.index)] = std::move(entry);
            continue;
        }
        entry.vertex = MakeTexturedVertexReflection();
        entry.pixel = MakeTexturedPixelReflection();
        if (!s.uniforms.empty()) {
            d3d11::ShaderConstantBuffer cb;
            cb.name = "Constants";
            cb.size = uint32_t(16 * s.uniforms.size());
            for (size_t i = 0; i < s.uniforms.size(); ++i) {
                d3d11::ShaderVariable v;
                v.name = s.uniforms[i];
                v.offset = uint32_t(16 * i);
                v.size = 4;
                cb.variables.push_back(v);
            }
            entry.pixel->constantBuffers.push_back(cb);
            d3d11::ShaderBinding binding;
            binding.name = "Constants";
            binding.type = d3d11::InputType::CBuffer;
            binding.dimension = 0;
            entry.pixel->bindings.insert(entry.pixel->bindings.begin(), binding);
        }
        entry.vertexBytecode = d3d11::BuildShaderBytecode(*entry.vertex);
        entry.pixelBytecode = d3d11::BuildShaderBytecode(*entry.pixel);
        entry.vertexGlsl = s.vertexGlsl;
        entry.pixelGlsl = s.pixelGlsl;
        chunk.shaders[size_t(s.index)] = std::move(entry);
    }
    return chunk;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeBundleFiles(const Description& d)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::map<int32_t, std::vector<std::optional<std::vector<uint8_t>>>> groups;
    for (const AudioGroupDesc& g : d.audioGroups)
        if (g.index > 0) groups[g.index];
    std::vector<const SoundDesc*> music;
    for (const SoundDesc* s : SoundsByIndex(d)) {
        if (s->kind == "music")
            music.push_back(s);
        else if (s->group > 0)
            groups[s->group].push_back(WaveImage(SynthesiseSound(*s), kEffectRate));
    }
    for (const auto& [group, entries] : groups)
        files.emplace_back("audiogroup" + std::to_string(group) + ".dat", AudioGroupFile_Build(entries));
    // Encoding is most of the generation's time: the tracks are shared out
    // among a few threads; each track's bytes depend only on its recipe.
    std::vector<std::vector<uint8_t>> encoded(music.size());
    ForEachOnThreads(music.size(), [&](size_t i) {
        encoded[i] = EncodeVorbis(SynthesiseSound(*music[i]), 1, kMusicRate, kMusicQuality, kMusicSerial);
    });
    for (size_t i = 0; i < music.size(); ++i) files.emplace_back(MusicFileName(*music[i]), std::move(encoded[i]));
    for (const IncludedFileDesc& f : d.includedFiles) files.emplace_back(f.path, std::vector<uint8_t>(f.content.begin(), f.content.end()));
    return files;
}

std::vector<NamedAsset> ProgramAssetNames()
{
    std::vector<NamedAsset> names;
    for (const pkx::AssetName* a = pkx::AssetName::First(); a != nullptr; a = a->Next()) names.push_back({a->kind(), a->name()});
    std::sort(names.begin(), names.end(), [](const NamedAsset& a, const NamedAsset& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
    });
    return names;
}

namespace {

template <class T>
int32_t IndexByName(const std::vector<T>& slots, const std::string& name)
{
    for (const T& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

}  // namespace

int32_t FindAsset(const Description& d, const CodeNames& code, int32_t kind, const std::string& name)
{
    namespace k = pkx::asset_kind;
    switch (kind) {
        case k::object: {
            const ObjectDesc* o = FindObject(d, name);
            return o ? o->index : -1;
        }
        case k::sprite: return IndexByName(d.sprites, name);
        case k::sound: return IndexByName(d.sounds, name);
        case k::room: return IndexByName(d.rooms, name);
        case k::shader: return IndexByName(d.shaders, name);
        case k::sequence: return IndexByName(d.sequences, name);
        case k::animcurve: return IndexByName(d.curves, name);
        case k::script: {
            int32_t index = 0;
            for (const std::string& c : code) {
                if (c.rfind("pkx_Script_", 0) != 0) continue;
                if (c == "pkx_Script_" + name) return index;
                ++index;
            }
            return -1;
        }
        default: return -1;  // paths, fonts, time lines, particle systems, tilesets: the game has none
    }
}

std::vector<std::string> CheckAssetNames(const Description& d, const CodeNames& code, const std::vector<NamedAsset>& names)
{
    std::vector<std::string> faults;
    for (const NamedAsset& n : names)
        if (FindAsset(d, code, n.kind, n.name) < 0)
            faults.push_back(std::string(AssetKind_Name(n.kind)) + " " + n.name + ": the game code names it but the description has no such asset");
    return faults;
}

std::string MakeConstantsHeader(const Description& d)
{
    std::ostringstream h;
    h << "#pragma once\n"
         "// Generated from game/assets by tools/gamedata: do not edit.\n"
         "// The index of every asset the game's description holds, by name.\n"
         "#include <cstdint>\n\n"
         "namespace game::assets {\n\nnamespace object {\n";
    std::vector<std::pair<int32_t, std::string>> objects;
    for (const ObjectDesc& o : d.objects) {
        objects.emplace_back(o.index, o.name);
        for (const std::string& a : o.aliases) objects.emplace_back(o.index, a);
    }
    std::sort(objects.begin(), objects.end());
    for (const auto& [index, name] : objects) h << "constexpr int32_t " << name << " = " << index << ";\n";
    h << "}  // namespace object\n\nnamespace room {\n";
    std::vector<std::pair<int32_t, std::string>> rooms;
    for (const RoomDesc& r : d.rooms) rooms.emplace_back(r.index, r.name);
    std::sort(rooms.begin(), rooms.end());
    for (const auto& [index, name] : rooms) h << "constexpr int32_t " << name << " = " << index << ";\n";
    h << "}  // namespace room\n";
    // The other kinds, each in index order.
    auto kind = [&h](const char* space, const auto& slots) {
        std::vector<std::pair<int32_t, std::string>> list;
        for (const auto& s : slots) list.emplace_back(s.index, s.name);
        std::sort(list.begin(), list.end());
        h << "\nnamespace " << space << " {\n";
        for (const auto& [index, name] : list) h << "constexpr int32_t " << name << " = " << index << ";\n";
        h << "}  // namespace " << space << "\n";
    };
    kind("sprite", d.sprites);
    kind("sound", d.sounds);
    kind("shader", d.shaders);
    kind("sequence", d.sequences);
    kind("animcurve", d.curves);
    // The game loads its fonts from files at run time: the data file has none.
    kind("font", std::vector<ShaderDesc>{});
    kind("texturegroup", d.textureGroups);
    kind("audiogroup", d.audioGroups);
    h << "\n}  // namespace game::assets\n";
    return h.str();
}

}  // namespace gamedata
