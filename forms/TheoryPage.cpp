// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/TheoryPage.h"

#include "assets/Pictures.h"
#include "forms/WindowSwitch.h"
#include "forms/Widgets.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

namespace solvane {

namespace {

const QColor pageColour(0xD2, 0xFF, 0xEA);

// Each entry becomes one line of the page, and an empty entry a blank line. The accented letters
// are read back as UTF-8, so the literals must be compiled in that encoding. The interval lists
// each add up to an octave of six tones: 1 + 1 + 1/2 + 1 + 1 + 1 + 1/2 for the major scale, and 1
// + 1/2 + 1 + 1 + 1/2 + 1 1/2 + 1/2 for the harmonic minor.
const char* const theoryText[] = {
    "La gamme Majeure est constituée de",
    "1 ton, 1 ton, 1/2 ton, 1 ton, 1 ton, 1 ton, 1/2 ton",
    "(comme dans DO  RE  MI  FA  SOL  LA  SI  DO).",
    "Donc 1/2 ton entre les degrés 3 et 4 et 1/2 ton entre 7 et 8.",
    "Des tons partout ailleurs.",
    "Pour construire une gamme Majeure, il suffit de respecter cette alternance de tons et de ",
    "demi tons.",
    "",
    "Pour trouver les notes, il suffit de respecter la séquence des noms de notes et de trouver ",
    "l'altération en conséquence.",
    "",
    "___________________________________________________",
    "",
    "Le modèle de la gamme mineure harmonique est",
    "LA  SI  DO  RE  MI  FA SOL#  LA",
    "La séquence est donc",
    "1,  1/2, 1, 1, 1/2, 1 et demi (seconde augmentée!!!!) et 1/2.",
    "",
    "___________________________________________________",
    "",
    "Pour les deux autres gammes, il faut deviner.",
    "Attention: mélodique ascendant et descendant ne veut pas dire que les gammes",
    "montent et descendent!",
};

} // namespace

TheoryPage::TheoryPage()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("theoryPage"));
    // The children are placed by absolute coordinates with no layout, so the size has to stay
    // fixed.
    setFixedSize(640, 480);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, pageColour);
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    setWindowTitle(QStringLiteral("Explications"));
    // Closing the theory page never ends the program; only the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Created first so that it lies beneath the text and the button: later siblings are stacked on
    // top, and a frame above them would take their mouse clicks.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(2, 2, 636, 476);

    auto* theory = new QPlainTextEdit(this);
    theory->setObjectName(QStringLiteral("theoryText"));
    theory->setGeometry(44, 29, 551, 384);
    theory->setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    theory->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    theory->setWordWrapMode(QTextOption::WordWrap);
    theory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus to the next control; otherwise the text field would keep the key for
    // itself.
    theory->setTabChangesFocus(true);
    theory->setAccessibleName(QStringLiteral("Comment construire les gammes"));
    QStringList lines;
    for (const char* line : theoryText)
        lines << QString::fromUtf8(line);
    theory->setPlainText(lines.join(QLatin1Char('\n')));

    backButton_ = new QPushButton(this);
    backButton_->setObjectName(QStringLiteral("backButton"));
    backButton_->setGeometry(5, 439, 45, 35);
    backButton_->setAccessibleName(QStringLiteral("Retour à l'exercice"));
    setButtonGlyph(*backButton_, backArrowGlyph());

    // The button comes first in the tab order although it was created last.
    QWidget::setTabOrder(backButton_, theory);
    backButton_->setFocus();
    // This looks up the buttons that exist at the time of the call, so it must follow the creation
    // of backButton_.
    letKeysPressButtons(*this);
    connect(backButton_, &QPushButton::clicked, this, &TheoryPage::goBack);
}

void TheoryPage::goBack()
{
    // Until setMainWindow has been called there is nowhere to go, and the click does nothing.
    if (mainWindow_ != nullptr)
        switchWindow(*this, *mainWindow_);
}

} // namespace solvane
