// chooseLanguage(): the language name: from languageOverride (1 to 11) when
// it is above 0, else from the system locale: any language in Brazil is
// Brazilian Portuguese, Chinese is traditional in Hong Kong, Macao and
// Taiwan and simplified elsewhere; a language without a table is English.
#include "game/Game.h"

namespace game {

namespace chooseLanguage_file {

const char* const kByOverride[] = {"english", "french", "russian", "tchinese", "schinese", "japanese",
                                   "brazilian", "polish", "korean", "spanish", "german"};

struct BySystem {
    const char* code;
    const char* language;
};
const BySystem kBySystem[] = {{"fr", "french"},   {"es", "spanish"}, {"ru", "russian"}, {"ja", "japanese"},
                              {"pl", "polish"},   {"ko", "korean"},  {"de", "german"}};

}  // namespace chooseLanguage_file

PKX_SCRIPT(chooseLanguage)
{
    using namespace chooseLanguage_file;
    Value region = os_get_region();
    Value choice = global[languageOverride];
    if (choice > 0) {
        for (int32_t i = 0; i < 11; ++i)
            if (choice == i + 1) return kByOverride[i];
        return "english"_s;
    }
    if (region == "BR"_s) return "brazilian"_s;
    Value code = os_get_language();
    if (code == "zh"_s) return region == "HK"_s || region == "MO"_s || region == "TW"_s ? "tchinese"_s : "schinese"_s;
    for (const BySystem& entry : kBySystem)
        if (code == entry.code) return entry.language;
    return "english"_s;
}
PKX_BIND_SCRIPT(chooseLanguage)

}  // namespace game
