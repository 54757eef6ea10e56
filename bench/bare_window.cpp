// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of start-up: Qt Widgets showing one frameless 640 x 480 window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(nullptr, Qt::FramelessWindowHint);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
