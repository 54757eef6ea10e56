// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/KeysHelp.h"

#include <QStringList>

namespace solvane {

// Returns the fixed French texts that explain playing from the computer keyboard, and keeps no
// state. The key letters are written out by hand, so they must go on agreeing with the places that
// pictureNoteForScanCode gives the notes: a change of layout has to be made there, in the long
// help and in the short keyboard sentence.
QString keysHelpTitle()
{
    return QStringLiteral("Aide : jouer au clavier de l'ordinateur");
}

QString keysHelpText()
{
    // Each entry becomes one line of the help, and an empty QString leaves a blank line between
    // paragraphs. The rows are listed from the digit row down, which puts octave 2 first.
    const QStringList lines{
        QStringLiteral("Les touches du clavier dessiné sont sur le clavier de l'ordinateur, placées comme sur un "
                       "piano : les touches blanches sur une rangée, les touches noires sur la rangée du dessus. "
                       "Chaque touche compte par sa place, en AZERTY comme en QWERTY."),
        QString(),
        QStringLiteral("Octave 2, touches noires (FA dièse, SOL dièse, LA dièse, DO dièse, RE dièse) : "
                       "é \" ' - è en AZERTY, 2 3 4 6 7 en QWERTY."),
        QStringLiteral("Octave 2, touches blanches (FA, SOL, LA, SI, DO, RE, MI) : "
                       "A Z E R T Y U en AZERTY, Q W E R T Y U en QWERTY."),
        QStringLiteral("Octave 1, touches noires (FA dièse, SOL dièse, LA dièse, DO dièse, RE dièse) : "
                       "S D F H J en AZERTY, S D F H J en QWERTY."),
        QStringLiteral("Octave 1, touches blanches (FA, SOL, LA, SI, DO, RE, MI) : "
                       "W X C V B N , en AZERTY, Z X C V B N M en QWERTY."),
        QString(),
        QStringLiteral("Pendant la recherche des touches, une touche jouée est jugée ; sinon, elle sonne."),
        QStringLiteral("Grille des noms de notes : les flèches déplacent le cadre rouge, Entrée ou Espace "
                       "choisissent le nom encadré."),
        QStringLiteral("Boutons : Tab passe de l'un à l'autre, Entrée ou Espace appuie sur celui qui a le focus."),
        QStringLiteral("F1 : cette aide."),
    };
    return lines.join(QLatin1Char('\n'));
}

QString keyboardKeysSentence()
{
    // The punctuation keys are spelled out as words, since a screen reader may pass over a bare
    // comma or quote.
    return QStringLiteral("Au clavier de l'ordinateur, en AZERTY : octave 1, touches blanches W X C V B N virgule, "
                          "touches noires S D F H J ; octave 2, touches blanches A Z E R T Y U, touches noires "
                          "é, guillemet, apostrophe, tiret, è. F1 : aide.");
}

QString gridKeysSentence()
{
    return QStringLiteral("Les flèches déplacent le cadre, Entrée ou Espace choisit le nom encadré. F1 : aide.");
}

} // namespace solvane
