// The language of the module's own texts. The texts are written in Russian; a message catalogue per
// language, "locale/<LANG>/LC_MESSAGES/Fiskora.po" beside the module, gives them in another one. A
// text the catalogue lacks, or a language without a catalogue, shows as written.
#pragma once

#include <QString>
#include <map>

namespace tillon::driver {

// The catalogue's translations by original text; texts with an empty translation are left out.
// A missing or unreadable file gives none.
std::map<QString, QString> ReadCatalogue(const QString& file_name);

// The language that the settings name ("RU" or "EN"), from the catalogues beside the module.
void SetTranslationLanguage();
// The given language, from the catalogues of `locale_folder` (by default the one beside the module).
void SetCustomTranslationLanguage(const QString& language, const QString& locale_folder = {});

}  // namespace tillon::driver
