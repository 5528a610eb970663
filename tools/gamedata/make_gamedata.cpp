// Writes the game's data file and its header of asset constants from the
// asset description (game/assets) and this program's compiled-code table,
// which is the runner's (both link the same game code).
//
//   make_gamedata <description folder> --data <data file>
//   make_gamedata <description folder> --header <constants header>
//
// Exits 1, listing every fault, when the description does not match itself
// or the code; nothing is written then.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gamedata/ArtGenerator.h"
#include "tools/gamedata/GameDescription.h"

namespace {

// Writes only when the content differs, so that a build does not recompile
// the game code for an unchanged header.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in && in.tellg() == std::streamoff(text.size())) {
            std::string old(text.size(), '\0');
            in.seekg(0);
            if (in.read(old.data(), std::streamsize(old.size())) && old == text) return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 4 ? argv[2] : "";
    if (mode != "--data" && mode != "--header") {
        std::fprintf(stderr, "usage: make_gamedata <description folder> --data <data file> | --header <constants header>\n");
        return 2;
    }
    const char* output = argv[3];
    gamedata::Description description;
    std::string error;
    if (!gamedata::ReadDescription(argv[1], description, error)) {
        std::fprintf(stderr, "make_gamedata: %s\n", error.c_str());
        return 1;
    }
    if (mode == "--header") {
        // Made before the game code compiles, so checked against no code.
        const std::vector<std::string> faults = gamedata::Check(description, {}, false);
        for (const std::string& f : faults) std::fprintf(stderr, "make_gamedata: %s\n", f.c_str());
        if (!faults.empty()) return 1;
        if (!WriteIfChanged(output, gamedata::MakeConstantsHeader(description))) {
            std::fprintf(stderr, "make_gamedata: cannot write %s\n", output);
            return 1;
        }
        return 0;
    }
    const gamedata::CodeNames code = gamedata::ProgramCodeNames();
    std::vector<std::string> faults = gamedata::Check(description, code);
    // A name the game code uses that no asset has fails the build here, not the game.
    for (const std::string& f : gamedata::CheckAssetNames(description, code, gamedata::ProgramAssetNames()))
        faults.push_back(f);
    for (const std::string& f : faults) std::fprintf(stderr, "make_gamedata: %s\n", f.c_str());
    if (!faults.empty()) return 1;
    DataFileWriter writer = gamedata::MakeDataFile(description, code);
    if (!writer.WriteTo(output)) {
        std::fprintf(stderr, "make_gamedata: cannot write %s\n", output);
        return 1;
    }
    // The audio group files and included files go beside the data file.
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    for (const auto& [name, bytes] : gamedata::MakeBundleFiles(description)) {
        const std::filesystem::path path = folder / name;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!WriteIfChanged(path.string(), std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "make_gamedata: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    // A picture of every sprite slot, for a person to look over the art.
    const std::vector<uint8_t> sheet = gamedata::MakeContactSheet(description);
    const std::filesystem::path sheetPath = folder / "contact_sheet.png";
    if (sheet.empty() || !WriteIfChanged(sheetPath.string(), std::string(sheet.begin(), sheet.end()))) {
        std::fprintf(stderr, "make_gamedata: cannot write %s\n", sheetPath.string().c_str());
        return 1;
    }
    std::printf("make_gamedata: wrote %s (%zu objects, %zu rooms, %zu sprites, %zu sounds)\n", output,
                description.objects.size(), description.rooms.size(), description.sprites.size(),
                description.sounds.size());
    return 0;
}
