// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace solvane {

// Moves from one window to another: the target is shown first, then the
// current one hidden; neither is otherwise touched.
void switchWindow(QWidget& current, QWidget& target);

// Places a window in the middle of the primary screen.
void centreOnScreen(QWidget& window);

} // namespace solvane
