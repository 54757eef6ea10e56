// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/WindowSwitch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace solvane {

// Handles the change from one window to the next and centres a window by the size it has at the
// time of the call.
void switchWindow(QWidget& current, QWidget& target)
{
    target.show();
    current.hide();
}

void centreOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    // A window 1000 pixels wide on a 1920-wide screen whose origin is x 0 lands at (1920 - 1000) /
    // 2 = 460.
    window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
}

} // namespace solvane
