#include "Files/Run/GameIdentity.h"

#include <string>

namespace {
std::string g_name;
bool g_hasFolder = false;
std::string g_folder;
uint64_t g_optionFlags = 0;
}  // namespace

void GameIdentity_SetName(const char* name) { g_name = name != nullptr ? name : ""; }

const char* GameIdentity_Name() { return g_name.empty() ? nullptr : g_name.c_str(); }

void GameIdentity_SetOptionFlags(uint64_t flags) { g_optionFlags = flags; }
uint64_t GameIdentity_OptionFlags() { return g_optionFlags; }

void GameIdentity_SetGameFileFolder(const char* folder)
{
    g_hasFolder = folder != nullptr;
    g_folder = folder != nullptr ? folder : "";
}

const char* GameIdentity_GameFileFolder() { return g_hasFolder ? g_folder.c_str() : nullptr; }
