// masterText(): the texts, fonts and layout flag of the chosen language: the
// English table (without its first line), then the language's own table over
// it, so a key the language lacks keeps its English text; then its display
// name, font files, base sizes and texture page size, the fonts, and the
// changelog text.
#include "game/scripts/Bindings.h"

namespace game {

namespace masterText_file {

constexpr int32_t kBufferText = 13;

struct Language {
    const char* name;
    const char* ownName;
    const char* table;  // null: English only
    bool bigPage;
    double sizes[6];  // Small, Medium, Large, XLarge, XXLarge, Title
    const char* font;
    const char* titleFont;
    bool wide;
};

const Language kLanguages[] = {
    {"english", "English", nullptr, false, {38, 48, 56, 64, 100, 120}, "Gidole-Regular.otf", "Ailerons-Typeface.otf", false},
    {"french", "Français", "french.csv", false, {38, 48, 56, 64, 100, 120}, "Gidole-Regular.otf", "Ailerons-Typeface.otf", true},
    {"spanish", "Español", "spanish.csv", false, {38, 48, 56, 64, 100, 120}, "Gidole-Regular.otf", "Ailerons-Typeface.otf", false},
    {"russian", "Русский", "russian.csv", false, {38, 48, 56, 64, 100, 120}, "RobotoCondensed-Regular.ttf",
     "RobotoCondensed-Regular.ttf", true},
    {"tchinese", "繁體中文", "chineseTraditional.csv", true, {38, 48, 56, 64, 85, 85}, "Taipei Sans TC Beta Regular.ttf",
     "Taipei Sans TC Beta Regular.ttf", false},
    {"schinese", "简体中文", "chineseSimplified.csv", true, {38, 48, 56, 64, 78, 78}, "NotoSansSC-Medium.ttf",
     "NotoSansSC-Medium.ttf", false},
    {"japanese", "日本語", "japanese.csv", true, {35, 45, 52, 60, 90, 90}, "03SmartFontUI.ttf", "03SmartFontUI.ttf", false},
    {"brazilian", "Português-Brasil", "brazilianPortuguese.csv", false, {38, 48, 56, 64, 100, 120},
     "Gidole-Regular.otf", "Ailerons-Typeface.otf", true},
    {"polish", "Polski", "polish.csv", false, {38, 48, 56, 64, 100, 120}, "Gidole-Regular.otf",
     "RobotoCondensed-Regular.ttf", true},
    {"korean", "한국어", "korean.csv", true, {33, 42, 49, 56, 88, 105}, "NotoSansKR-Medium.otf", "NotoSansKR-Medium.otf",
     false},
    {"german", "Deutsch", "german.csv", false, {38, 48, 56, 64, 100, 120}, "Gidole-Regular.otf",
     "RobotoCondensed-Regular.ttf", true},
};

const Var* const kBaseSizes[] = {&fontSmall_base_size, &fontMedium_base_size, &fontLarge_base_size,
                                 &fontXLarge_base_size, &fontXXLarge_base_size, &fontTitle_base_size};

}  // namespace masterText_file

PKX_PROCEDURE(masterText)
{
    using namespace masterText_file;
    global[strEmpty] = ""_s;
    bindings::SetConstructLabels();
    global[strChangelogContent] = ""_s;
    global[language] = call(pkx_Script_chooseLanguage);
    show_debug_message("Current language (selected): "_s + asText(global[language]));
    call(pkx_Script_getLocFromFile, "localization.csv"_s, 1);
    global[fontConsoleName] = "Gidole-Regular.otf"_s;

    const Language* chosen = &kLanguages[0];
    Value name = global[language];
    for (const Language& entry : kLanguages)
        if (name == entry.name) chosen = &entry;
    global[languageString] = chosen->ownName;
    if (chosen->table != nullptr) call(pkx_Script_getLocFromFile, chosen->table, 0);
    if (chosen->bigPage) builtin[font_texture_page_size] = 2048;
    for (int i = 0; i < 6; ++i) global[*kBaseSizes[i]] = chosen->sizes[i];
    global[fontName] = chosen->font;
    global[fontTitleName] = chosen->titleFont;
    global[wideLanguage] = chosen->wide;

    call(pkx_Script_loadFonts);
    call(pkx_Script_loadScaledFonts);

    if (toBool(file_exists("changelog.txt"_s))) {
        Value buffer = buffer_load("changelog.txt"_s);
        if (toBool(buffer_exists(buffer))) {
            global[strChangelogContent] = buffer_read(buffer, kBufferText);
            buffer_delete(buffer);
        }
    }
}
PKX_BIND_SCRIPT(masterText)

}  // namespace game
