// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace solvane {

// What the keys of the computer keyboard do, in French: the help that F1
// opens, and the short forms that screen readers read with the keyboard
// picture and the name grid. The picture's keys are named as an AZERTY
// keyboard shows them, and as a QWERTY one does in the help; the program
// reads them by their place, whatever the layout.
[[nodiscard]] QString keysHelpTitle();
[[nodiscard]] QString keysHelpText();
[[nodiscard]] QString keyboardKeysSentence();
[[nodiscard]] QString gridKeysSentence();

} // namespace solvane
