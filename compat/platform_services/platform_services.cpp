// The platform-services library the game's extension package names: its
// entries answer locally. Achievements and leaderboards live in two files of
// the save area; leaderboard requests are answered by asynchronous events
// (sub-type 69) with "id", "event_type", "status" and, for downloads,
// "entries"; the overlay, screenshot and on-screen keyboard calls do nothing.
//
// The library reaches the runner only through the table it is handed when it
// is loaded.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/extension/runner_interface.h"

#define PLATFORM_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kPlatformEvent = 69;
constexpr double kLocalUserId = 1000001.0;
const char* const kAchievementsFile = "platform_achievements.txt";
const char* const kLeaderboardsFile = "platform_leaderboards.txt";

VQRunnerInterface g_runner{};
bool g_connected = false;
int g_nextRequest = 1;

struct Entry {
    std::string name;
    double userId = 0;
    double score = 0;
};

std::string SavePath(const char* name)
{
    if (!g_connected || g_runner.ResolveSavePath == nullptr) return {};
    char path[2048];
    if (!g_runner.ResolveSavePath(path, sizeof path, name)) return {};
    return path;
}

std::set<std::string> ReadAchievements()
{
    std::set<std::string> out;
    std::ifstream in(SavePath(kAchievementsFile));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.insert(line);
    return out;
}

void WriteAchievements(const std::set<std::string>& names)
{
    const std::string path = SavePath(kAchievementsFile);
    if (path.empty()) return;
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& n : names) out << n << '\n';
}

// Board name -> entries, best first. A line: board, user id, score, name (tabs).
std::map<std::string, std::vector<Entry>> ReadBoards()
{
    std::map<std::string, std::vector<Entry>> boards;
    std::ifstream in(SavePath(kLeaderboardsFile));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string board, user, score, name;
        if (!std::getline(fields, board, '\t') || !std::getline(fields, user, '\t') ||
            !std::getline(fields, score, '\t'))
            continue;
        std::getline(fields, name);
        boards[board].push_back(Entry{name, std::strtod(user.c_str(), nullptr), std::strtod(score.c_str(), nullptr)});
    }
    for (auto& [board, entries] : boards)
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    return boards;
}

void WriteBoards(const std::map<std::string, std::vector<Entry>>& boards)
{
    const std::string path = SavePath(kLeaderboardsFile);
    if (path.empty()) return;
    std::ofstream out(path, std::ios::trunc);
    char number[64];
    for (const auto& [board, entries] : boards)
        for (const Entry& e : entries) {
            std::snprintf(number, sizeof number, "%.17g\t%.17g", e.userId, e.score);
            out << board << '\t' << number << '\t' << e.name << '\n';
        }
}

std::string PlayerName()
{
    const char* user = std::getenv("USER");
    return user != nullptr && user[0] != '\0' ? user : "Player";
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else out += char(c);
    }
    return out + "\"";
}

// Posts one result; nothing before the runner handed its table over.
int Post(const char* type, const char* board, const std::string* entries)
{
    const int id = g_nextRequest++;
    if (!g_connected) return id;
    const int map = g_runner.CreateDsMap(0);
    g_runner.DsMap_AddReal(map, "id", double(id));
    g_runner.DsMap_AddString(map, "event_type", type);
    g_runner.DsMap_AddReal(map, "status", 0.0);
    g_runner.DsMap_AddString(map, "lb_name", board != nullptr ? board : "");
    if (entries != nullptr) g_runner.DsMap_AddString(map, "entries", entries->c_str());
    g_runner.PostAsyncEvent(map, kPlatformEvent);
    return id;
}

// Ranks first..last (1-based, inclusive) of a board as the download's JSON text.
int Download(const char* board, long first, long last)
{
    const auto boards = ReadBoards();
    std::string json = "{\"entries\":[";
    const auto found = boards.find(board != nullptr ? board : "");
    if (found != boards.end()) {
        bool any = false;
        char number[160];
        for (long rank = std::max(1L, first); rank <= last && rank <= long(found->second.size()); ++rank) {
            const Entry& e = found->second[size_t(rank - 1)];
            std::snprintf(number, sizeof number, "\"rank\":%ld,\"score\":%.17g,\"userID\":%.17g", rank, e.score,
                          e.userId);
            json += std::string(any ? "," : "") + "{" + number + ",\"name\":" + JsonText(e.name) + "}";
            any = true;
        }
    }
    json += "]}";
    return Post("leaderboard_download", board, &json);
}

}  // namespace

extern "C++" __attribute__((visibility("default"))) void VQExtensionInitialise(const VQRunnerInterface* table,
                                                                                 unsigned long long size)
{
    if (table == nullptr || size < sizeof(VQRunnerInterface)) return;
    g_runner = *table;
    g_connected = true;
}

PLATFORM_ENTRY double steam_update() { return 0.0; }
PLATFORM_ENTRY double steam_initialised() { return g_connected ? 1.0 : 0.0; }
PLATFORM_ENTRY double steam_is_user_logged_on() { return g_connected ? 1.0 : 0.0; }
PLATFORM_ENTRY double steam_stats_ready() { return g_connected ? 1.0 : 0.0; }
PLATFORM_ENTRY double steam_utils_is_steam_running_on_steam_deck() { return 0.0; }
PLATFORM_ENTRY double steam_get_user_steam_id() { return kLocalUserId; }
PLATFORM_ENTRY double steam_is_overlay_activated() { return 0.0; }
PLATFORM_ENTRY double steam_send_screenshot(const char*, double, double) { return 0.0; }
PLATFORM_ENTRY double steam_show_floating_gamepad_text_input(double, double, double, double, double) { return 0.0; }
PLATFORM_ENTRY double steam_dismiss_floating_gamepad_text_input() { return 0.0; }

PLATFORM_ENTRY double steam_get_achievement(const char* name)
{
    return name != nullptr && ReadAchievements().count(name) != 0 ? 1.0 : 0.0;
}

PLATFORM_ENTRY double steam_set_achievement(const char* name)
{
    if (name == nullptr || name[0] == '\0' || std::string(name).find('\n') != std::string::npos) return 0.0;
    std::set<std::string> names = ReadAchievements();
    if (names.insert(name).second) WriteAchievements(names);
    return 1.0;
}

PLATFORM_ENTRY double steam_create_leaderboard(const char* board, double, double)
{
    return double(Post("create_leaderboard", board, nullptr));
}

// The player's best score stays on the board.
PLATFORM_ENTRY double steam_upload_score(const char* board, double score)
{
    if (board == nullptr || board[0] == '\0' || std::string(board).find_first_of("\t\n") != std::string::npos)
        return -1.0;
    auto boards = ReadBoards();
    std::vector<Entry>& entries = boards[board];
    auto mine = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.userId == kLocalUserId; });
    if (mine == entries.end()) entries.push_back(Entry{PlayerName(), kLocalUserId, score});
    else mine->score = std::max(mine->score, score);
    WriteBoards(boards);
    return double(Post("leaderboard_upload", board, nullptr));
}

PLATFORM_ENTRY double steam_download_scores(const char* board, double first, double last)
{
    return double(Download(board, long(first), long(last)));
}

PLATFORM_ENTRY double steam_download_scores_around_user(const char* board, double before, double after)
{
    const auto boards = ReadBoards();
    long rank = 0;
    const auto found = boards.find(board != nullptr ? board : "");
    if (found != boards.end())
        for (size_t i = 0; i < found->second.size(); ++i)
            if (found->second[i].userId == kLocalUserId) rank = long(i) + 1;
    if (rank == 0) return double(Download(board, 1, 0));
    return double(Download(board, rank + long(before), rank + long(after)));
}
