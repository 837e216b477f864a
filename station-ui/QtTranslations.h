#pragma once

// Qt's own texts in German, as the programs' own are: the buttons of message
// boxes, the file dialog ("Suchen in", "Dateiname", "Speichern"), its
// question before replacing a file, the context menus of text fields. From
// Debian's qt6-translations-l10n; where it is missing the texts stay English.
// Returns whether they were found.
bool InstallQtTranslations();
