// backupSaveFile(): keeps dated copies of "save.ini" beside it, named
// save-<UTC yyyymmddhhmmss>-<n>.bak with n the first free number of that
// second. A copy is made only when the save file differs from the newest
// backup (by the timestamp and number in the names, not file times), checked
// by its digest, and only then are the oldest beyond ten deleted. Names that
// do not follow the pattern are neither counted nor deleted. Every step is a
// "Backup Log: " line; the date built-ins are left in UTC. The script file
// runs it once as it loads, before binding it.
#include <algorithm>
#include <string>
#include <vector>

#include "game/scripts/SaveFile.h"

namespace game {

namespace backupSaveFile_file {

constexpr int32_t kTimezoneUtc = 1;
constexpr int32_t kMaxSequence = 1000;

Var backupSaveFile{"backupSaveFile"};

struct Backup {
    std::string name;
    double timestamp;
    double sequence;
};

void Log(const Value& text) { show_debug_message("Backup Log: "_s + text); }

Value Plural(bool plural) { return plural ? Value("s"_s) : Value(""_s); }

// The backup's two numbers when the name follows prefix-digits-digits.ext.
bool ReadName(const Value& name, Backup& backup)
{
    if (string_count("-"_s, name) != 2 || string_count("."_s, name) != 1) return false;
    Value fields = string_split(filename_change_ext(name, ""_s), "-"_s);
    if (array_length(fields) != 3) return false;
    for (int32_t i = 1; i <= 2; ++i) {
        Value field = fields[i];
        if (field == ""_s || string_length(string_digits(field)) != string_length(field)) return false;
    }
    backup = Backup{toString(name), real(fields[1]).toReal(), real(fields[2]).toReal()};
    return true;
}

}  // namespace backupSaveFile_file

PKX_PROCEDURE(backupSaveFile)
{
    using namespace backupSaveFile_file;
    Value saveName = save_file::kFileName;
    Value prefix = string_replace_all(string_replace_all("save"_s, "."_s, ""_s), "-"_s, ""_s);
    Value extension = string_replace_all(string_replace_all("bak"_s, "."_s, ""_s), "-"_s, ""_s);
    const int32_t kept = std::max(10, 1);
    Value start = get_timer();

    date_set_timezone(kTimezoneUtc);
    Value now = date_current_datetime();
    Value timestamp = asText(date_get_year(now));
    for (Value part : {date_get_month(now), date_get_day(now), date_get_hour(now), date_get_minute(now),
                       date_get_second(now)})
        timestamp += string_format(part, 2, 0);
    timestamp = string_replace_all(timestamp, " "_s, "0"_s);

    [&] {
        if (!toBool(file_exists(saveName))) {
            Log("WARNING: "_s + saveName + " does not exist"_s);
            return;
        }
        Log("INFO: "_s + saveName + " exists"_s);
        Log("INFO: finding existing backups..."_s);
        std::vector<Backup> backups;
        Value found = filename_name(file_find_first(prefix + "-*-*."_s + extension, 0));
        for (; found != ""_s; found = file_find_next()) {
            if (toBool(directory_exists(found))) continue;
            Backup backup;
            if (ReadName(found, backup)) backups.push_back(backup);
        }
        file_find_close();
        std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
            if (a.timestamp != b.timestamp) return a.timestamp < b.timestamp;
            return a.sequence < b.sequence;
        });
        const int32_t count = int32_t(backups.size());
        Log("INFO: "_s + asText(count) + " backup"_s + Plural(count != 1) + " found"_s);

        if (!backups.empty() && md5_file(saveName) == md5_file(Value(backups.back().name))) {
            Log("INFO: "_s + saveName + " matches most recent backup - no action needed"_s);
            return;
        }
        Log("INFO: "_s + saveName + " needs backing up"_s);
        Value target;
        for (int32_t n = 0; n < kMaxSequence && target.isUndefined(); ++n) {
            Value candidate = prefix + "-"_s + timestamp + "-"_s + asText(n) + "."_s + extension;
            if (!toBool(file_exists(candidate)) && !toBool(directory_exists(candidate))) target = candidate;
        }
        if (target.isUndefined()) {
            Log("WARNING: couldn't find an available file name after 1000 tries. Giving up - no backup created"_s);
            return;
        }
        Log("INFO: copying "_s + saveName + " to "_s + target + "..."_s);
        file_copy(saveName, target);
        if (!toBool(file_exists(target))) {
            Log("ERROR: "_s + target + " failed to be created"_s);
            return;
        }
        Log("INFO: "_s + target + " created"_s);
        if (md5_file(saveName) != md5_file(target)) {
            Log("ERROR: "_s + target + " does not match "_s + saveName + " - problem writing files?"_s);
            return;
        }
        Log("INFO: "_s + target + " matches "_s + saveName + " - success"_s);

        if (count > kept - 1) {
            const int32_t excess = count - (kept - 1);
            Log("INFO: deleting "_s + asText(excess) + " oldest backup"_s + Plural(excess > 1) + ", so that "_s +
                asText(kept) + " remain"_s + Plural(kept == 1));
            for (int32_t i = 0; i < excess; ++i) file_delete(Value(backups[size_t(i)].name));
        }
    }();

    Log("INFO: "_s + string_format((get_timer() - start) / 1000.0, 0, 3) + "ms taken"_s);
}

PKX_GLOBAL_SCRIPT(backupSaveFile)
{
    call(pkx_Script_backupSaveFile);
    global[backupSaveFile_file::backupSaveFile] = method(undefined, &pkx_Script_backupSaveFile);
}

}  // namespace game
