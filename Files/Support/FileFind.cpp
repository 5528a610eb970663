#include "Files/Support/FileFind.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"

namespace {

struct FindFileList {
    std::vector<std::string> names;
    size_t index = 0;
    bool active = false;
};
FindFileList g_find;

void Search(const std::string& pattern, int32_t wanted)
{
    if (pattern.empty()) return;
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : pattern.substr(0, slash == 0 ? 1 : slash);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // "*.*" stands for every name, with or without a dot.
    if (mask == "*.*") mask = "*";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        found.push_back(std::move(name));
    }
    closedir(dir);
    // A stable order within one folder, whatever order the system lists it in:
    // alphabetical with letter case aside, as the game's own platform lists.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    for (const std::string& name : found) {
        int32_t bits = FileAttributesUTF8((folder == "/" ? "/" + name : folder + "/" + name).c_str());
        if (bits < 0) continue;
        bool take;
        if ((bits & FILE_ATTR_DIRECTORY) != 0)
            take = (wanted & FILE_ATTR_DIRECTORY) != 0;
        else
            take = wanted == 0 || wanted == FILE_ATTR_DIRECTORY || (bits & wanted & FILE_ATTR_KNOWN) != 0;
        if (!take) continue;
        if (std::find(g_find.names.begin(), g_find.names.end(), name) != g_find.names.end()) continue;
        g_find.names.push_back(name);
    }
}

}  // namespace

const char* FileFind_First(const char* mask, int32_t attributes)
{
    FileFind_Close();
    std::string savePattern;
    std::string bundlePattern;
    ResolveSavePath(savePattern, mask);
    ResolveBundlePath(bundlePattern, mask);
    Search(savePattern, attributes);
    Search(bundlePattern, attributes);
    if (g_find.names.empty()) return "";
    g_find.active = true;
    return g_find.names[0].c_str();
}

const char* FileFind_Next()
{
    if (!g_find.active) return "";
    ++g_find.index;
    if (g_find.index >= g_find.names.size()) {
        g_find.index = g_find.names.size();
        return "";
    }
    return g_find.names[g_find.index].c_str();
}

void FileFind_Close()
{
    g_find.names.clear();
    g_find.names.shrink_to_fit();
    g_find.index = 0;
    g_find.active = false;
}
