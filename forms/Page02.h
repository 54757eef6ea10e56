#pragma once

#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace solvane {

// The theory page: how major and minor scales are built, and a way back.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2();

    // The window that the back button switches to.
    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    QFrame* Bevel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void BitBtn1Click();

private:
    QWidget* mainWindow_ = nullptr;
};

} // namespace solvane
