// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPushButton;

namespace solvane {

// The theory page: how major and minor scales are built, and a way back.
class TheoryPage : public QWidget {
    Q_OBJECT
public:
    TheoryPage();

    // The window that the back button switches to.
    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

private:
    void goBack();

    QPushButton* backButton_ = nullptr;
    QWidget* mainWindow_ = nullptr;
};

} // namespace solvane
