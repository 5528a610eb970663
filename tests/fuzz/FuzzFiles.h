#pragma once
// A throw-away bundle and save area for the targets whose reader takes a file
// name: made once in a new temporary folder, deleted when the target ends.
// The input is written as a bundle file and read back by the reader.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"

inline std::string& Fuzz_FileRoot()
{
    static std::string root;
    return root;
}

inline void Fuzz_MakeFileAreas()
{
    if (!Fuzz_FileRoot().empty()) return;
    char pattern[] = "/tmp/pkx_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    std::string root = std::string(made) + "/";
    Fuzz_FileRoot() = root;
    const std::string save = root + "save/Fuzz/";
    const std::string bundle = root + "bundle/";
    ::mkdir((root + "save").c_str(), 0777);
    ::mkdir(save.c_str(), 0777);
    ::mkdir(bundle.c_str(), 0777);
    GameIdentity_SetName("Fuzz");
    GameIdentity_SetOptionFlags(0);
    FileAreas_SetSaveFolder(save.c_str());
    FileAreas_SetBundleFolder(bundle.c_str());
    GameIdentity_SetGameFileFolder(bundle.c_str());
    std::atexit([] { DeleteDirectoryTree(Fuzz_FileRoot().c_str()); });
}

// Writes the bytes as the bundle file of that name.
inline void Fuzz_WriteBundleFile(const char* name, const uint8_t* data, size_t size)
{
    Fuzz_MakeFileAreas();
    const std::string path = Fuzz_FileRoot() + "bundle/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}
