// The code both highscore tables share: loading with its re-sort and the
// conversion of older mod entries, rewriting, recording a run and clearing.
#include "game/scripts/HighscoreTables.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace game::highscore_tables {

namespace HighscoreTables_file {

constexpr int32_t kNoObject = -4;

int32_t SlotCount(const Table& table) { return toInt(global[*table.slots]); }

// The plain copy of a name keeps it on one line of the file: a typed CR or LF
// would otherwise end the line and let the rest read as keys or sections. The
// Base64 twin keeps the exact text, and readers prefer it.
Value PlainName(const Value& name)
{
    std::string text = toString(name);
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return Value(text);
}

// The score list holds each slot's score as memory has it (or 0 when cleared).
void WriteScoreList(const Table& table, int32_t slots, bool zero)
{
    for (int32_t i = 0; i < slots; ++i) {
        Value score = zero ? Value(0) : Value(global[*table.numbers[0]][i]);
        ini_write_real(table.scoreList, Numbered(kScorePrefix, i + 1), score);
    }
}

void WriteMods(const Value& stats, const Value& list)
{
    const int32_t count = toInt(ds_list_size(list));
    for (int32_t j = 0; j < count; ++j)
        call(pkx_Script_ini_write_object, stats, Numbered(kModPrefix, j + 1), ds_list_find_value(list, j));
}

// Fills `list`, already holding the older list form, with the "mod" keys of
// the stats section; a position without a key keeps the older entry,
// converted from an old object number where it names an object now.
void MergeMods(const Value& stats, const Value& modsSection, const Value& list)
{
    for (int32_t j = 0;; ++j) {
        Value key = Numbered(kModPrefix, j + 1);
        if (toBool(ini_key_exists(stats, key))) {
            ds_list_set(list, j, call(pkx_Script_ini_read_object, stats, key, kNoObject));
            continue;
        }
        if (j >= toInt(ds_list_size(list))) break;
        Value old = ds_list_find_value(list, j);
        // The list text is outside input: an entry that is neither a number
        // nor an object names no mod, like a mod name that names nothing.
        const bool usable = toBool(is_handle(old)) ? toBool(object_exists(old)) : toBool(is_numeric(old));
        if (!usable) {
            show_debug_message("unknown "_s + modsSection + " entry "_s + asText(j) + ": "_s + asText(old));
            ds_list_set(list, j, kNoObject);
            continue;
        }
        Value converted = call(pkx_Script_convertOldType, old);
        show_debug_message("convert "_s + modsSection + " entry "_s + asText(j) + ": "_s + asText(old) + " -> "_s +
                           asText(converted) + " "_s + object_get_name(converted));
        if (toBool(object_exists(converted))) ds_list_set(list, j, converted);
    }
}

// Reads the entry of the file's sections `from` into memory slot `i`.
void LoadEntry(const Table& table, int32_t i, int32_t from)
{
    Value stats = Numbered(table.statsPrefix, from + 1);
    Value modsSection = Numbered(table.modsPrefix, from + 1);
    global[*table.weapon][i] = call(pkx_Script_ini_read_object, stats, kWeapon, object(oBlaster));
    global[*table.body][i] = save_file::ReadNumber(stats, kBody, 1);
    global[*table.shield][i] = save_file::ReadNumber(stats, kShield, 1);
    Value list = global[*table.modLists][i];
    ds_list_clear(list);
    global[*table.modLists][i] = call(pkx_Script_ini_read_list, modsSection, kModListKey, list);
    MergeMods(stats, modsSection, list);
    for (int k = 0; k < kNumberCount; ++k)
        global[*table.numbers[k]][i] = save_file::ReadNumber(stats, kNumberKeys[k], 0);
    if (toBool(ini_key_exists(stats, kNameBase64)))
        global[*table.name][i] = base64_decode(ini_read_string(stats, kNameBase64, ""_s));
    else
        global[*table.name][i] = ini_read_string(stats, kName, ""_s);
    global[*table.customSkinUsed][i] = save_file::ReadTruth(stats, kCustomSkinUsed, 0);
    for (int m = 0; m < kModeCount; ++m) global[*table.modes[m]][i] = save_file::ReadTruth(stats, kModes[m].key, false);
}

}  // namespace HighscoreTables_file

using namespace HighscoreTables_file;

Value Numbered(const char* prefix, int32_t number) { return Value(std::string(prefix) + std::to_string(number)); }

void CreateLists(const Table& table)
{
    if (toBool(variable_global_exists(Value(table.modLists->name)))) return;
    // From the last slot down, so the array is sized once.
    for (int32_t i = SlotCount(table) - 1; i >= 0; --i) global[*table.modLists][i] = ds_list_create();
}

void Load(const Table& table)
{
    const int32_t slots = SlotCount(table);
    bool moved = false;
    {
        save_file::Bracket bracket;
        // (slot in the file, its score); a slot without a score sorts below every stored one.
        std::vector<std::pair<int32_t, double>> order;
        for (int32_t i = 0; i < slots; ++i)
            order.emplace_back(i, toReal(save_file::ReadNumber(Numbered(table.statsPrefix, i + 1), kNumberKeys[0], -1)));
        // Stable, so equal scores keep their places and a sorted file is never rewritten.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (int32_t i = 0; i < slots; ++i) {
            if (order[i].first != i) moved = true;
            LoadEntry(table, i, order[i].first);
        }
    }
    if (moved) Resave(table);
}

void Resave(const Table& table)
{
    const int32_t slots = SlotCount(table);
    save_file::Bracket bracket;
    WriteScoreList(table, slots, false);
    for (int32_t i = 0; i < slots; ++i) {
        Value stats = Numbered(table.statsPrefix, i + 1);
        Value modsSection = Numbered(table.modsPrefix, i + 1);
        // Nothing of the entry that held this slot before may remain.
        ini_section_delete(stats);
        call(pkx_Script_ini_write_object, stats, kWeapon, global[*table.weapon][i]);
        ini_write_real(stats, kBody, global[*table.body][i]);
        ini_write_real(stats, kShield, global[*table.shield][i]);
        Value list = global[*table.modLists][i];
        call(pkx_Script_ini_write_list, modsSection, kModListKey, list);
        WriteMods(stats, list);
        for (int m = kModeCount - 1; m >= 0; --m)
            call(pkx_Script_ini_write_bool, stats, kModes[m].key, global[*table.modes[m]][i]);
        for (int k = 0; k < kNumberCount; ++k) ini_write_real(stats, kNumberKeys[k], global[*table.numbers[k]][i]);
        Value name = global[*table.name][i];
        ini_write_string(stats, kName, PlainName(name));
        ini_write_string(stats, kNameBase64, base64_encode(name));
        call(pkx_Script_ini_write_bool, stats, kCustomSkinUsed, global[*table.customSkinUsed][i]);
    }
}

void Record(const Table& table, Object caller)
{
    const int32_t slots = SlotCount(table);
    save_file::Bracket bracket;
    WriteScoreList(table, slots, false);
    Value slot = global[*table.recorded];
    if (!(slot >= 0 && slot < slots)) return;
    const int32_t number = toInt(slot) + 1;
    Value stats = Numbered(table.statsPrefix, number);
    Value modsSection = Numbered(table.modsPrefix, number);
    Value powers = object(oPowers), controller = object(oController);
    // The mod-list section is not deleted: its one key is overwritten.
    ini_section_delete(stats);
    call(pkx_Script_ini_write_object, stats, kWeapon, powers[weaponType]);
    ini_write_real(stats, kBody, powers[bodyType]);
    ini_write_real(stats, kShield, powers[shieldType]);
    Value mods = powers[playerMods];
    call(pkx_Script_ini_write_list, modsSection, kModListKey, mods);
    WriteMods(stats, mods);
    for (const Mode& mode : kModes) call(pkx_Script_ini_write_bool, stats, mode.key, global[*mode.flag]);
    const Value numbers[kNumberCount] = {global[playerScore],   controller[distance],    caller[averageDeeps],
                                         controller[damageRecord], caller[totalDeeps], global[wave],
                                         global[level]};
    for (int k = 0; k < kNumberCount; ++k) ini_write_real(stats, kNumberKeys[k], numbers[k]);
    call(pkx_Script_ini_write_bool, stats, kCustomSkinUsed, global[customSkin] > 0);
}

void Clear(const Table& table)
{
    const int32_t slots = SlotCount(table);
    WriteScoreList(table, slots, true);
    for (int32_t i = 0; i < slots; ++i) {
        ini_section_delete(Numbered(table.modsPrefix, i + 1));
        ini_section_delete(Numbered(table.statsPrefix, i + 1));
    }
}

}  // namespace game::highscore_tables
