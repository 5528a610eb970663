#pragma once
// A throw-away pair of file areas for the file tests: a save folder
// ".../save/Halvane/" and a bundle folder ".../bundle/" in a new temporary
// folder, with the game named "Halvane" and its data file loaded from the
// bundle. Everything is put back and deleted at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Run/GameIdentity.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileSystem.h"

class FileTestSandbox {
public:
    FileTestSandbox()
    {
        char pattern[] = "/tmp/pkx_files_XXXXXX";
        const char* made = mkdtemp(pattern);
        root = made != nullptr ? made : "/tmp";
        root += "/";
        save = root + "save/Halvane/";
        bundle = root + "bundle/";
        ::mkdir(bundle.c_str(), 0777);
        GameIdentity_SetName("Halvane");
        GameIdentity_SetOptionFlags(0);
        FileAreas_SetSaveFolder(save.c_str());
        FileAreas_SetBundleFolder(bundle.c_str());
        GameIdentity_SetGameFileFolder(bundle.c_str());
        FileSandboxDisabled = false;
    }
    ~FileTestSandbox()
    {
        FileSystem_SetAtomicWriteHook(nullptr);
        AllowedPathList_Clear(&AllowedReadPaths);
        AllowedPathList_Clear(&AllowedWritePaths);
        FileAreas_SetSaveFolder(nullptr);
        FileAreas_SetBundleFolder(nullptr);
        GameIdentity_SetGameFileFolder(nullptr);
        GameIdentity_SetName(nullptr);
        FileSandboxDisabled = false;
        ::chmod(root.c_str(), 0700);
        DeleteDirectoryTree(root.c_str());
    }
    FileTestSandbox(const FileTestSandbox&) = delete;
    FileTestSandbox& operator=(const FileTestSandbox&) = delete;

    static void Write(const std::string& path, const std::string& bytes)
    {
        CreateParentDirectory(path.c_str());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0;
    }

    std::string root;
    std::string save;
    std::string bundle;
};
