#pragma once

#include <QString>

// The toolkit's own texts in French: the menus of text fields (Annuler, Couper, Copier, Coller…),
// the buttons and captions of its dialogs. They come from the toolkit's French translation, which
// the Windows program ships in its data folder and Debian installs with its Qt translations.
namespace toolkit_translation {

// The file name of that translation.
inline const QString fileName = QStringLiteral("qtbase_fr.qm");

// The translation to read: the one in `shippedFolder` when it is there, else the toolkit's own in
// its translations folder; empty when neither exists.
QString locate(const QString& shippedFolder);

// Installs that translation into the running application, once. False when it could not be read:
// the toolkit's texts then stay English.
bool install(const QString& shippedFolder);

}
