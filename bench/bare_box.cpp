// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of start-up without a device: the program's no-device box shown
// by Qt Widgets alone, with the same title, text and button.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Construction de gammes"),
                    QStringLiteral("Aucun instrument MIDI n'a été trouvé"), QMessageBox::Ok);
    return box.exec();
}
