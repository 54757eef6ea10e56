// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace solvane {

// Gives the window toolkit's own texts (the file dialog, the context menu of
// a text, the command-line help, Qt's error texts) in French, whatever the
// user's language: everything the programs show is French. The translations
// are Qt's (the qtbase_fr file of the system's Qt) and live as long as the
// application. Returns false, after a French warning on the standard error
// stream, when that file is missing; the texts then stay in English.
bool installFrenchToolkitTexts(QCoreApplication& application);

} // namespace solvane
