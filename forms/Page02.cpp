/*
 * Builds a fixed-size, frameless window once, in its constructor; the controls are its children,
 * so Qt deletes them with it. The text is a table of lines joined into one plain text. A click on
 * the button reaches BitBtn1Click, which switches to the window given to setMainWindow and does
 * nothing until there is one.
 */
#include "forms/Page02.h"

#include "assets/Pictures.h"
#include "forms/WindowSwitch.h"
#include "forms/Widgets.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

namespace solvane {

namespace {

const QColor pageColour(0xD2, 0xFF, 0xEA);

// One entry for each line, an empty one for a blank line; a line too wide for the box wraps at a
// word.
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

TForm2::TForm2()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(640, 480);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, pageColour);
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 11));
    // Closing the theory page never ends the program; only the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Made before its siblings, the frame lies under them; above them it would cover the button
    // and take its clicks.
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(2, 2, 636, 476);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(44, 29, 551, 384);
    Memo1->setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    // With no scroll bars, a longer text must still fit the 551 by 384 box.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise Tab would type a tab character and the focus would stay in the text.
    Memo1->setTabChangesFocus(true);
    QStringList lines;
    for (const char* line : theoryText)
        lines << QString::fromUtf8(line);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));

    BitBtn1 = new QPushButton(this);
    BitBtn1->setGeometry(5, 439, 45, 35);
    setButtonGlyph(*BitBtn1, backArrowGlyph());

    // Without this, Tab would follow the order of creation, text first.
    QWidget::setTabOrder(BitBtn1, Memo1);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
}

void TForm2::BitBtn1Click()
{
    if (mainWindow_ != nullptr)
        switchWindow(*this, *mainWindow_);
}

} // namespace solvane
