#include "KeyboardFixture.h"

#include <QAccessible>
#include <QPlainTextEdit>

namespace solvane::testing {
namespace {

class Accessibility : public KeyboardFixture {
protected:
    static QAccessibleInterface* interfaceOf(QWidget* control)
    {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(control);
        if (found == nullptr)
            throw std::logic_error("no accessible interface for " + control->objectName().toStdString());
        return found;
    }
    static QString nameOf(QWidget* control) { return interfaceOf(control)->text(QAccessible::Name); }
    static QStringList childNames(QAccessibleInterface* parent)
    {
        QStringList names;
        for (int index = 0; index < parent->childCount(); ++index)
            names << parent->child(index)->text(QAccessible::Name);
        return names;
    }

    void startQuestionOnDo() { startQuestionOn(16); }
};

struct Readout {
    const char* control;
    QAccessible::Role role;
    const char* name;
};

TEST_F(Accessibility, ControlsOnShowAtStartHaveFrenchNamesAndRoles)
{
    const Readout readouts[] = {
        {"questionButton", QAccessible::Button, "Nouvelle question"},
        {"replayButton", QAccessible::Button, "Réécouter la gamme"},
        {"quitButton", QAccessible::Button, "Quitter"},
        {"settingsButton", QAccessible::Button, "Paramètres"},
        {"theoryButton", QAccessible::Button, "Explications"},
        {"keyboardPicture", QAccessible::Grouping, "Clavier"},
        {"nameGrid", QAccessible::List, "Noms des notes"},
        {"exactLabel", QAccessible::AlertMessage, "EXACT"},
        {"titleStrip", QAccessible::StaticText, " Programme de construction de gammes sur le clavier "},
        {"scaleLabel", QAccessible::StaticText, "Gamme Majeure"},
        {"levelLabel", QAccessible::StaticText, "Facile"},
        {"questionsLine", QAccessible::StaticText, "Questions: 0"},
        {"rightLine", QAccessible::StaticText, "Justes : 0"},
        {"wrongLine", QAccessible::StaticText, "Fausses : 0"},
        {"markLine", QAccessible::StaticText, "Note  :"},
    };
    for (const Readout& readout : readouts) {
        QAccessibleInterface* control = interfaceOf(child(QString::fromLatin1(readout.control)));
        EXPECT_EQ(control->role(), readout.role) << readout.control;
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(readout.name)) << readout.control;
    }
    EXPECT_EQ(interfaceOf(&window())->text(QAccessible::Name), QStringLiteral("Construction de gammes"));
}

TEST_F(Accessibility, TheTheoryPageNamesItsWindowItsTextAndItsBackButton)
{
    TheoryPage& page = program->theoryPage;
    const Readout readouts[] = {
        {"backButton", QAccessible::Button, "Retour à l'exercice"},
        {"theoryText", QAccessible::EditableText, "Comment construire les gammes"},
    };
    for (const Readout& readout : readouts) {
        QAccessibleInterface* control = interfaceOf(child(page, QString::fromLatin1(readout.control)));
        EXPECT_EQ(control->role(), readout.role) << readout.control;
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(readout.name)) << readout.control;
    }
    EXPECT_EQ(interfaceOf(&page)->text(QAccessible::Name), QStringLiteral("Explications"));
}

TEST_F(Accessibility, TheKeyboardHoldsItsTwentyFourKeysByNameAndOctave)
{
    click(questionButton());
    QAccessibleInterface* keyboardPicture = interfaceOf(keyboard());
    const QStringList expected{
        "FA, octave 1",       "FA dièse, octave 1", "SOL, octave 1", "SOL dièse, octave 1", "LA, octave 1",
        "LA dièse, octave 1", "SI, octave 1",       "DO, octave 1",  "DO dièse, octave 1",  "RE, octave 1",
        "RE dièse, octave 1", "MI, octave 1",       "FA, octave 2",  "FA dièse, octave 2", "SOL, octave 2",
        "SOL dièse, octave 2", "LA, octave 2",      "LA dièse, octave 2", "SI, octave 2",  "DO, octave 2",
        "DO dièse, octave 2", "RE, octave 2",       "RE dièse, octave 2", "MI, octave 2",
    };
    EXPECT_EQ(childNames(keyboardPicture), expected);
    for (int index = 0; index < keyboardPicture->childCount(); ++index) {
        QAccessibleInterface* key = keyboardPicture->child(index);
        EXPECT_EQ(key->role(), QAccessible::Button) << index;
        EXPECT_EQ(key->parent(), keyboardPicture) << index;
        EXPECT_EQ(keyboardPicture->indexOfChild(key), index);
        EXPECT_FALSE(key->state().invisible) << index;
    }
    EXPECT_TRUE(keyboardPicture->text(QAccessible::Help).contains(QStringLiteral("rangée des chiffres")))
        << "the help tells where the keys are on the computer keyboard";
    EXPECT_EQ(keyboardPicture->child(1)->text(QAccessible::Description), QStringLiteral("Touche noire"));
    EXPECT_EQ(keyboardPicture->child(2)->text(QAccessible::Description), QStringLiteral("Touche blanche"));
}

TEST_F(Accessibility, EachKeysPlaceOnScreenIsWhereAPressPlaysIt)
{
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    ASSERT_TRUE(inPhase(Phase::Answered)) << "every press is free play";
    QAccessibleInterface* keyboardPicture = interfaceOf(keyboard());
    for (int index = 0; index < keyboardPicture->childCount(); ++index) {
        QAccessibleInterface* key = keyboardPicture->child(index);
        const QPoint centre = key->rect().center();
        EXPECT_EQ(keyboardPicture->childAt(centre.x(), centre.y()), key) << index;
        const std::size_t before = outputs.messages().size();
        press(keyboard(), keyboard()->mapFromGlobal(centre));
        const auto sent = messagesSince(before);
        ASSERT_EQ(sent.size(), 2U) << index;
        EXPECT_EQ(sent[0].message, noteOn(53 + index)) << key->text(QAccessible::Name).toStdString();
    }
}

TEST_F(Accessibility, TheGridListsItsThirtyFiveNamesInReadingOrder)
{
    startQuestionOnDo();
    findAllKeys();
    QAccessibleInterface* nameGrid = interfaceOf(grid());
    const QStringList expected{
        "FA double dièse", "DO double dièse", "SOL double dièse", "RE double dièse", "LA double dièse",
        "MI double dièse", "SI double dièse", "FA dièse",        "DO dièse",        "SOL dièse",
        "RE dièse",        "LA dièse",        "MI dièse",        "SI dièse",        "FA",
        "DO",              "SOL",             "RE",              "LA",              "MI",
        "SI",              "FA bémol",        "DO bémol",        "SOL bémol",       "RE bémol",
        "LA bémol",        "MI bémol",        "SI bémol",        "FA double bémol", "DO double bémol",
        "SOL double bémol", "RE double bémol", "LA double bémol", "MI double bémol", "SI double bémol",
    };
    EXPECT_EQ(childNames(nameGrid), expected);
    for (int index = 0; index < nameGrid->childCount(); ++index) {
        QAccessibleInterface* name = nameGrid->child(index);
        EXPECT_EQ(name->role(), QAccessible::ListItem) << index;
        const QPoint centre = name->rect().center();
        EXPECT_EQ(nameGrid->childAt(centre.x(), centre.y()), name) << index;
    }
    EXPECT_EQ(nameGrid->text(QAccessible::Description),
              QStringLiteral("La gamme commence sur un DO. Trouvez les autres notes."));
}

TEST_F(Accessibility, TheGridsFocusedItemFollowsTheHighlight)
{
    startQuestionOnDo();
    playAllKeysOnComputer();
    QAccessibleInterface* nameGrid = interfaceOf(grid());
    ASSERT_NE(nameGrid->focusChild(), nullptr);
    EXPECT_EQ(nameGrid->focusChild()->text(QAccessible::Name), QStringLiteral("FA"));
    EXPECT_TRUE(nameGrid->focusChild()->state().focused);
    typeKey(Qt::Key_Up, keyCode::up);
    EXPECT_EQ(nameGrid->focusChild()->text(QAccessible::Name), QStringLiteral("FA dièse"));
    EXPECT_TRUE(nameGrid->child(7)->state().selected);
    EXPECT_FALSE(nameGrid->child(14)->state().focused);

    settingsButton()->setFocus();
    EXPECT_EQ(nameGrid->focusChild(), nullptr) << "no item is focused while the grid is not";
}

TEST_F(Accessibility, AQuestionIsDescribedOnTheKeyboardItsArrowsAndItsAnswers)
{
    startQuestionOnDo();
    EXPECT_EQ(interfaceOf(keyboard())->text(QAccessible::Description),
              QStringLiteral("Cliquez sur les touches qui correspondent à la Gamme Majeure qui commence à la "
                             "flèche. Commencez par le bas mais ne cliquez pas la première note . Flèche de la "
                             "tonique : DO, octave 1."));
    EXPECT_EQ(nameOf(instructionLine(1)), QStringLiteral("Cliquez sur les touches qui correspondent"));
    QAccessibleInterface* tonicArrow = interfaceOf(arrow(1));
    EXPECT_EQ(tonicArrow->role(), QAccessible::Graphic);
    EXPECT_EQ(tonicArrow->text(QAccessible::Name), QStringLiteral("Flèche de la tonique : DO, octave 1"));

    pressKey(62);
    EXPECT_EQ(nameOf(arrow(2)), QStringLiteral("Flèche du degré 2 : RE, octave 1"));
    pressKey(60);
    EXPECT_EQ(nameOf(label("markLine")), QStringLiteral("Moyenne  : 10")) << "the new mark";
    for (int key : {64, 65, 67, 69, 71, 72})
        pressKey(key);
    EXPECT_EQ(nameOf(arrow(8)), QStringLiteral("Flèche du degré 8 : DO, octave 2"));
    EXPECT_EQ(nameOf(answerButton(1)), QStringLiteral("Tonique : DO"));
    EXPECT_EQ(nameOf(answerButton(2)), QStringLiteral("Degré 2 : à trouver"));
    pressName(18);
    EXPECT_EQ(nameOf(answerButton(2)), QStringLiteral("Degré 2 : RE"));
}

TEST_F(Accessibility, HiddenControlsAreInvisibleToScreenReadersWithTheirKeys)
{
    EXPECT_TRUE(interfaceOf(keyboard())->state().invisible);
    EXPECT_TRUE(interfaceOf(keyboard())->child(0)->state().invisible);
    EXPECT_TRUE(interfaceOf(label("exactLabel"))->state().invisible);
    click(questionButton());
    EXPECT_FALSE(interfaceOf(keyboard())->child(0)->state().invisible);
    EXPECT_TRUE(interfaceOf(keyboard())->state().focused);
}

} // namespace
} // namespace solvane::testing
