// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyboardFixture.h"

#include <QAccessible>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <functional>

namespace solvane::testing {
namespace {

// Checks what a screen reader gets from the program: the names, roles, descriptions, states and
// screen places of its widgets, and presses made through accessibility actions. The tests bring
// the window to a phase with the keyboard fixture's helpers, then read it through Qt's QAccessible
// interfaces. Many of them play DO major, tonic index 16, whose keys are 60, 62, 64, 65, 67, 69,
// 71 and 72. The order of steps matters: the keys of a scale are found first, and then its names
// are asked in the grid. Where a sound or a pause is under way, callbacks on the fixture's clock
// place a press or a question inside it.
class Accessibility : public KeyboardFixture {
protected:
    // Throws instead of asserting, because the ASSERT macros cannot be used in a function that
    // returns a value; GoogleTest turns the exception into a failure that names the widget. Qt's
    // accessibility cache owns the interface, so callers must not delete it.
    static QAccessibleInterface* interfaceOf(QWidget* control)
    {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(control);
        if (found == nullptr)
            throw std::logic_error("no accessible interface for " + control->objectName().toStdString());
        return found;
    }
    static QString nameOf(QWidget* control) { return interfaceOf(control)->text(QAccessible::Name); }
    // Lists the names in child index order, which is the order a reader walks them. The tests
    // compare the whole list at once, so a missing, extra or moved child fails as well as a wrong
    // name.
    static QStringList childNames(QAccessibleInterface* parent)
    {
        QStringList names;
        for (int index = 0; index < parent->childCount(); ++index)
            names << parent->child(index)->text(QAccessible::Name);
        return names;
    }

    // 16 is DO in the easy major set, with its tonic on note 60. The key numbers written out in
    // the tests below depend on this choice.
    void startQuestionOnDo() { startQuestionOn(16); }
};

// One expected row: the widget's object name, its role and its accessible name. The names hold
// accented letters in UTF-8, so they must go through QString::fromUtf8; the object names are plain
// enough for fromLatin1.
struct Readout {
    const char* control;
    QAccessible::Role role;
    const char* name;
};

// Reads the window before any question. The keyboard picture and the EXACT label are in the table
// although they are still hidden then: a name and a role must be there whether or not the widget
// shows.
TEST_F(Accessibility, ControlsOnShowAtStartHaveFrenchNamesAndRoles)
{
    // The texts are compared exactly, including the spaces around the title and the two spaces
    // before the colon in "Note  :".
    const Readout readouts[] = {
        {"questionButton", QAccessible::Button, "Nouvelle question"},
        {"replayButton", QAccessible::Button, "Réécouter la gamme"},
        {"quitButton", QAccessible::Button, "Quitter"},
        {"settingsButton", QAccessible::Button, "Paramètres"},
        {"theoryButton", QAccessible::Button, "Explications"},
        {"keyboardPicture", QAccessible::Grouping, "Clavier"},
        {"nameGrid", QAccessible::Table, "Noms des notes"},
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
}

// The window title and the accessible name are checked apart, so that a failure tells which of the
// two has changed. The theory page is read without being shown.
TEST_F(Accessibility, BothWindowsAreWindowsNamedByTheirTitles)
{
    QAccessibleInterface* main = interfaceOf(&window());
    EXPECT_EQ(main->role(), QAccessible::Window);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Construction de gammes"));
    EXPECT_EQ(main->text(QAccessible::Name), QStringLiteral("Construction de gammes"));
    QAccessibleInterface* theory = interfaceOf(&program->theoryPage);
    EXPECT_EQ(theory->role(), QAccessible::Window);
    EXPECT_EQ(program->theoryPage.windowTitle(), QStringLiteral("Explications"));
    EXPECT_EQ(theory->text(QAccessible::Name), QStringLiteral("Explications"));
}

TEST_F(Accessibility, TheTheoryPageNamesItsWindowItsTextAndItsBackButton)
{
    TheoryPage& page = program->theoryPage;
    const Readout readouts[] = {
        {"backButton", QAccessible::Button, "Retour à l'exercice"},
        {"theoryText", QAccessible::EditableText, "Comment construire les gammes"},
    };
    for (const Readout& readout : readouts) {
        // The page is passed along because the back button and the text are looked up in the
        // theory page, not in the main window.
        QAccessibleInterface* control = interfaceOf(child(page, QString::fromLatin1(readout.control)));
        EXPECT_EQ(control->role(), readout.role) << readout.control;
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(readout.name)) << readout.control;
    }
    EXPECT_EQ(interfaceOf(&page)->text(QAccessible::Name), QStringLiteral("Explications"));
}

TEST_F(Accessibility, TheKeyboardHoldsItsTwentyFourKeysByNameAndOctave)
{
    // The keyboard is hidden until a question starts, and the visibility check in the loop below
    // needs it on show.
    click(questionButton());
    QAccessibleInterface* keyboardPicture = interfaceOf(keyboard());
    // The keys run upwards in semitones from note 53, so a child's index is its note minus 53.
    // Indexes 0 to 11 are octave 1 and 12 to 23 are octave 2: the second FA, note 65, is at 65 -
    // 53 = 12.
    const QStringList expected{
        "FA, octave 1",
        "FA dièse ou SOL bémol, octave 1",
        "SOL, octave 1",
        "SOL dièse ou LA bémol, octave 1",
        "LA, octave 1",
        "LA dièse ou SI bémol, octave 1",
        "SI, octave 1",
        "DO, octave 1",
        "DO dièse ou RE bémol, octave 1",
        "RE, octave 1",
        "RE dièse ou MI bémol, octave 1",
        "MI, octave 1",
        "FA, octave 2",
        "FA dièse ou SOL bémol, octave 2",
        "SOL, octave 2",
        "SOL dièse ou LA bémol, octave 2",
        "LA, octave 2",
        "LA dièse ou SI bémol, octave 2",
        "SI, octave 2",
        "DO, octave 2",
        "DO dièse ou RE bémol, octave 2",
        "RE, octave 2",
        "RE dièse ou MI bémol, octave 2",
        "MI, octave 2",
    };
    EXPECT_EQ(childNames(keyboardPicture), expected);
    for (int index = 0; index < keyboardPicture->childCount(); ++index) {
        QAccessibleInterface* key = keyboardPicture->child(index);
        EXPECT_EQ(key->role(), QAccessible::Button) << index;
        // A reader walks the tree in both directions, so the parent and the index must agree with
        // the child that was asked for.
        EXPECT_EQ(key->parent(), keyboardPicture) << index;
        EXPECT_EQ(keyboardPicture->indexOfChild(key), index);
        EXPECT_FALSE(key->state().invisible) << index;
    }
    EXPECT_TRUE(keyboardPicture->text(QAccessible::Help).contains(QStringLiteral("rangée des chiffres")))
        << "the help tells where the keys are on the computer keyboard";
    // Child 1 is FA dièse, a black key, and child 2 is SOL, a white one.
    EXPECT_EQ(keyboardPicture->child(1)->text(QAccessible::Description), QStringLiteral("Touche noire"));
    EXPECT_EQ(keyboardPicture->child(2)->text(QAccessible::Description), QStringLiteral("Touche blanche"));
}

TEST_F(Accessibility, EachKeysPlaceOnScreenIsWhereAPressPlaysIt)
{
    // The question is answered to its end first. Before that, a press would be judged as an answer
    // instead of just playing its key, and the messages counted below would not be those of a free
    // press.
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    ASSERT_TRUE(inPhase(Phase::Answered)) << "every press is free play";
    QAccessibleInterface* keyboardPicture = interfaceOf(keyboard());
    for (int index = 0; index < keyboardPicture->childCount(); ++index) {
        QAccessibleInterface* key = keyboardPicture->child(index);
        const QPoint centre = key->rect().center();
        // The place must hold both ways: the centre of the key's rectangle leads back to the same
        // key. The interfaces are compared as pointers, so the keyboard has to return the same
        // object for a key each time.
        EXPECT_EQ(keyboardPicture->childAt(centre.x(), centre.y()), key) << index;
        const std::size_t before = outputs.messages().size();
        // Accessible rectangles are in screen coordinates, while the press needs a point inside
        // the widget.
        press(keyboard(), keyboard()->mapFromGlobal(centre));
        const auto sent = messagesSince(before);
        // One press sends exactly two messages, and the first starts the note. For index 9 that is
        // 53 + 9 = 62, the lower RE.
        ASSERT_EQ(sent.size(), 2U) << index;
        EXPECT_EQ(sent[0].message, noteOn(53 + index)) << key->text(QAccessible::Name).toStdString();
    }
}

TEST_F(Accessibility, TheGridListsItsThirtyFiveNamesInReadingOrder)
{
    startQuestionOnDo();
    // The names are asked only once the keys of the scale are found, so the grid has to be reached
    // this way before its places on the screen can be tested.
    findAllKeys();
    QAccessibleInterface* nameGrid = interfaceOf(grid());
    // The names go row by row, seven to a row, although the lines here are broken differently. A
    // child's index is row × 7 + column: LA bémol, in row 3 and column 4, is child 3 × 7 + 4 = 25.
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
        EXPECT_EQ(name->role(), QAccessible::Cell) << index;
        const QPoint centre = name->rect().center();
        EXPECT_EQ(nameGrid->childAt(centre.x(), centre.y()), name) << index;
    }
    EXPECT_TRUE(nameGrid->text(QAccessible::Description)
                    .startsWith(QStringLiteral("La gamme commence sur un DO. Trouvez les autres notes. ")));
    EXPECT_TRUE(nameGrid->text(QAccessible::Description)
                    .contains(QStringLiteral("Les flèches déplacent le cadre, Entrée ou Espace choisit le nom")))
        << "the keys of the grid";
}

// A reader says a name's row (its sign) and column (its letter), as the
// grid shows them: signs from double sharp at the top to double flat, letters
// along the fifths.
TEST_F(Accessibility, TheGridIsATableOfSignsByLetters)
{
    startQuestionOnDo();
    findAllKeys();
    QAccessibleInterface* nameGrid = interfaceOf(grid());
    QAccessibleTableInterface* table = nameGrid->tableInterface();
    // A null table or a wrong size stops the test here, because the loops below use the table and
    // index their lists by these sizes.
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 5);
    ASSERT_EQ(table->columnCount(), 7);
    const QStringList letters{"FA", "DO", "SOL", "RE", "LA", "MI", "SI"};
    const QStringList signs{"double dièse", "dièse", "naturel", "bémol", "double bémol"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(table->columnDescription(column), letters[column]) << column;
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table->rowDescription(row), signs[row]) << row;
    struct Cell {
        int row;
        int column;
        const char* name;
    };
    // The samples take in each of the five rows and each of the seven columns, with the first and
    // last cells among them, so swapped or shifted indexes show up.
    const Cell cells[] = {{0, 0, "FA double dièse"}, {1, 1, "DO dièse"},  {2, 2, "SOL"},
                          {2, 4, "LA"},              {3, 6, "SI bémol"},  {3, 5, "MI bémol"},
                          {4, 1, "DO double bémol"}, {4, 6, "SI double bémol"}, {1, 3, "RE dièse"}};
    for (const Cell& expected : cells) {
        // The cell is found from its row and column, and then asked for its own row, column and
        // table. Both directions must agree, since a reader moves from cell to cell with the one
        // and announces the place with the other.
        QAccessibleInterface* cell = table->cellAt(expected.row, expected.column);
        ASSERT_NE(cell, nullptr) << expected.name;
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(expected.name));
        EXPECT_EQ(cell->role(), QAccessible::Cell) << expected.name;
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        ASSERT_NE(place, nullptr) << expected.name;
        EXPECT_EQ(place->rowIndex(), expected.row) << expected.name;
        EXPECT_EQ(place->columnIndex(), expected.column) << expected.name;
        EXPECT_EQ(place->table(), nameGrid) << expected.name;
        // Where the reader points on the screen is where a click chooses it.
        const QPoint centre = cell->rect().center();
        EXPECT_EQ(nameGrid->childAt(centre.x(), centre.y()), cell) << expected.name;
    }
    // Rows end at 4 and columns at 6. One step past either edge must give null, not a cell of the
    // neighbouring row.
    EXPECT_EQ(table->cellAt(5, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 7), nullptr);
}

// The answer places only show the answers: out of the Tab order (see the
// keyboard's tests), they are still read.
TEST_F(Accessibility, TheAnswerPlacesAreReadButNotTabStops)
{
    startQuestionOnDo();
    findAllKeys();
    // Degree 1 holds the tonic, which is given; the other places are still unanswered here and
    // must have a name all the same.
    for (int degree = 1; degree <= 8; ++degree) {
        QAccessibleInterface* place = interfaceOf(answerButton(degree));
        EXPECT_FALSE(place->state().invisible) << degree;
        EXPECT_FALSE(place->text(QAccessible::Name).isEmpty()) << degree;
    }
}

TEST_F(Accessibility, TheGridsFocusedItemFollowsTheHighlight)
{
    startQuestionOnDo();
    // The keys are played from the computer keyboard here, not with the mouse, and the grid has
    // the focus afterwards. The next checks rest on that, since the grid has a focused item only
    // while it has the focus itself.
    playAllKeysOnComputer();
    QAccessibleInterface* nameGrid = interfaceOf(grid());
    ASSERT_NE(nameGrid->focusChild(), nullptr);
    EXPECT_EQ(nameGrid->focusChild()->text(QAccessible::Name), QStringLiteral("FA"));
    EXPECT_TRUE(nameGrid->focusChild()->state().focused);
    // The highlight starts on FA, child 14. Up moves it one row of seven, to child 14 - 7 = 7, FA
    // dièse.
    typeKey(Qt::Key_Up, keyCode::up);
    EXPECT_EQ(nameGrid->focusChild()->text(QAccessible::Name), QStringLiteral("FA dièse"));
    EXPECT_TRUE(nameGrid->child(7)->state().selected);
    EXPECT_FALSE(nameGrid->child(14)->state().focused);

    // Focus leaves the grid while the names are still being asked, which separates the highlight
    // from the focus.
    settingsButton()->setFocus();
    EXPECT_EQ(nameGrid->focusChild(), nullptr) << "no item is focused while the grid is not";
}

TEST_F(Accessibility, AQuestionIsDescribedOnTheKeyboardItsArrowsAndItsAnswers)
{
    startQuestionOnDo();
    const QString description = interfaceOf(keyboard())->text(QAccessible::Description);
    // Only the start is compared, because the help on the computer's keys follows in the same
    // description.
    EXPECT_TRUE(description.startsWith(
        QStringLiteral("Cliquez sur les touches qui correspondent à la Gamme Majeure qui commence à la "
                       "flèche. Commencez par le bas mais ne cliquez pas la première note . Flèche de la "
                       "tonique : DO, octave 1. ")))
        << description.toStdString();
    // Then the keys of the computer keyboard, as an AZERTY keyboard shows them.
    for (const char* keys : {"octave 1, touches blanches W X C V B N virgule, touches noires S D F H J",
                             "octave 2, touches blanches A Z E R T Y U, touches noires é, guillemet, apostrophe, "
                             "tiret, è",
                             "F1"})
        EXPECT_TRUE(description.contains(QString::fromUtf8(keys))) << keys;
    EXPECT_EQ(nameOf(instructionLine(1)), QStringLiteral("Cliquez sur les touches qui correspondent"));
    QAccessibleInterface* tonicArrow = interfaceOf(arrow(1));
    EXPECT_EQ(tonicArrow->role(), QAccessible::Graphic);
    EXPECT_EQ(tonicArrow->text(QAccessible::Name), QStringLiteral("Flèche de la tonique : DO, octave 1"));

    // The arrow of a degree gets its name when its key is found: 62 is RE, the second degree of DO
    // major.
    pressKey(62);
    EXPECT_EQ(nameOf(arrow(2)), QStringLiteral("Flèche du degré 2 : RE, octave 1"));
    // 60 is wrong here, as degree 3 wants 64. With one right press and one wrong one the mark is
    // 20 × 1 / 2 = 10.
    pressKey(60);
    EXPECT_EQ(nameOf(label("markLine")), QStringLiteral("Moyenne  : 10")) << "the new mark";
    // Finding the remaining keys moves the question on to its names, where the answer places can
    // be read.
    for (int key : {64, 65, 67, 69, 71, 72})
        pressKey(key);
    EXPECT_EQ(nameOf(arrow(8)), QStringLiteral("Flèche du degré 8 : DO, octave 2"));
    EXPECT_EQ(nameOf(answerButton(1)), QStringLiteral("Tonique : DO"));
    EXPECT_EQ(nameOf(answerButton(2)), QStringLiteral("Degré 2 : à trouver"));
    // 18 is RE in the numbering of the names, which runs along the fifths: 16 is DO, 17 SOL, 18
    // RE.
    pressName(18);
    EXPECT_EQ(nameOf(answerButton(2)), QStringLiteral("Degré 2 : RE"));
}

// The screen writes "SIb"; a speech synthesizer would say "sib".
TEST_F(Accessibility, TheNamePromptSaysTheTonicAsItIsSaidAndShowsItAsWritten)
{
    startQuestionOn(14); // SI bémol major
    findAllKeys();
    const QString spoken = QStringLiteral("La gamme commence sur un SI bémol. Trouvez les autres notes.");
    // The same label carries two texts: the written one keeps "SIb", and the accessible name
    // spells the sign out.
    EXPECT_EQ(label("namePrompt")->text(), QStringLiteral("La gamme commence sur un SIb. Trouvez les autres notes."));
    EXPECT_EQ(nameOf(label("namePrompt")), spoken);
    EXPECT_TRUE(interfaceOf(grid())->text(QAccessible::Description).startsWith(spoken + QLatin1Char(' ')));
}

// A wrong press is told at once, as an alert naming what was pressed; the
// alert paints nothing, so the window looks as it did without it.
TEST_F(Accessibility, AWrongPressIsAnAlertNamingWhatWasPressedThatShowsNothing)
{
    startQuestionOnDo();
    auto* alert = child<QWidget>(QStringLiteral("wrongPressAlert"));
    QAccessibleInterface* readout = interfaceOf(alert);
    EXPECT_EQ(readout->role(), QAccessible::AlertMessage);
    EXPECT_TRUE(readout->state().invisible) << "nothing to tell before a wrong press";

    // The second degree of DO major is on 62, so 63 is wrong. The alert names the key by both its
    // spellings, as the keyboard does.
    pressKey(63);
    EXPECT_FALSE(readout->state().invisible);
    EXPECT_EQ(readout->text(QAccessible::Name), QStringLiteral("Faux : RE dièse ou MI bémol, octave 1."));
    // The window is grabbed once with the alert shown and once with it hidden. Equal images prove
    // that the alert paints nothing, which its state alone could not tell.
    const QImage told = window().grab().toImage();
    alert->hide();
    EXPECT_EQ(window().grab().toImage(), told) << "the alert changes nothing on the screen";
    // The alert has to be shown again, as the checks further down read its visibility.
    alert->show();

    pressKey(62);
    EXPECT_EQ(readout->text(QAccessible::Name), QStringLiteral("Faux : RE dièse ou MI bémol, octave 1."))
        << "a right press tells nothing new";
    for (int key : {64, 65, 67, 69, 71, 72})
        pressKey(key);
    // 23 is DO dièse, while degree 2 wants RE, 18. A wrong name is told by the one spelling that
    // was chosen, unlike a key.
    pressName(23);
    EXPECT_FALSE(readout->state().invisible);
    EXPECT_EQ(readout->text(QAccessible::Name), QStringLiteral("Faux : DO dièse."));

    nameAllDegrees();
    click(questionButton());
    EXPECT_TRUE(readout->state().invisible) << "the next question starts with nothing to tell";
}

// An arrow that kept its name or its place while hidden would give the answer away to a reader, so
// its name, description, visibility and rectangle are each checked.
TEST_F(Accessibility, TheHiddenArrowsTellNothingOfTheAnswersBeforeTheyAreFound)
{
    startQuestionOnDo();
    EXPECT_EQ(nameOf(arrow(1)), QStringLiteral("Flèche de la tonique : DO, octave 1"));
    for (int degree = 2; degree <= 8; ++degree) {
        QAccessibleInterface* hidden = interfaceOf(arrow(degree));
        EXPECT_EQ(hidden->text(QAccessible::Name), QString()) << "degree " << degree;
        EXPECT_EQ(hidden->text(QAccessible::Description), QString()) << "degree " << degree;
        EXPECT_TRUE(hidden->state().invisible) << "degree " << degree;
        EXPECT_FALSE(hidden->rect().isValid()) << "degree " << degree << ": no place on the screen either";
    }
    // Finding one key must reveal that degree's arrow and leave the next one silent.
    pressKey(62);
    EXPECT_EQ(nameOf(arrow(2)), QStringLiteral("Flèche du degré 2 : RE, octave 1"));
    EXPECT_EQ(nameOf(arrow(3)), QString());

    // The next question forgets the last one's arrows until they are found again.
    for (int key : {64, 65, 67, 69, 71, 72})
        pressKey(key);
    nameAllDegrees();
    click(questionButton());
    for (int degree = 2; degree <= 8; ++degree)
        EXPECT_EQ(nameOf(arrow(degree)), QString()) << "degree " << degree;
}

TEST_F(Accessibility, AnArrowIsNamedByTheNoteTheScaleSpells)
{
    // Key 58 is called "LA dièse ou SI bémol" on the keyboard, but the arrow must use the one
    // spelling that belongs to the scale.
    startQuestionOn(15); // FA major, whose fourth degree is SI bémol on the key of LA dièse
    pressKey(55);
    pressKey(57);
    pressKey(58);
    EXPECT_EQ(nameOf(arrow(4)), QStringLiteral("Flèche du degré 4 : SI bémol, octave 1"));
    for (int key : {60, 62, 64, 65})
        pressKey(key);
    EXPECT_EQ(nameOf(arrow(8)), QStringLiteral("Flèche du degré 8 : FA, octave 2"));
}

TEST_F(Accessibility, TheSettingsMenuIsNamedReachableAndReadsItsDashItemsAsSeparators)
{
    QAccessibleInterface* menu = interfaceOf(settingsMenu());
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("Paramètres"));
    QAccessibleInterface* main = interfaceOf(&window());
    // The menu comes last among the window's children. Its index is worked out from the count, so
    // the test holds when widgets are added before it.
    const int last = main->childCount() - 1;
    EXPECT_EQ(main->child(last), menu) << "the window leads to its menu";
    EXPECT_EQ(main->indexOfChild(menu), last);
    EXPECT_EQ(menu->parent(), main);

    const QStringList expected{"Gamme Majeure", "Gamme mineure harmonique", "Gamme mineure (mélodique ascendant)",
                               "Gamme mineure (mélodique descendant)", "Séparateur", "Facile", "Plus difficile",
                               "Séparateur", "Barème à zéro"};
    EXPECT_EQ(childNames(menu), expected);
    // The two dash items sit between the scale kinds, the levels and the last item. They are named
    // as separators but keep the role of a menu item, and keep their place in the child order.
    for (int index : {4, 7}) {
        QAccessibleInterface* dashes = menu->child(index);
        EXPECT_EQ(dashes->role(), QAccessible::MenuItem) << "a separator to the ear, an item as it shows";
        EXPECT_EQ(dashes->parent(), menu);
        EXPECT_EQ(menu->indexOfChild(dashes), index);
    }
    EXPECT_EQ(settingsMenu()->actions().at(4)->text(), QString(41, QLatin1Char('-'))) << "the menu shows its dashes";

    // The menu must really be open, because its items are checked for visibility and for a valid
    // place on the screen.
    click(settingsButton());
    settle();
    ASSERT_TRUE(settingsMenu()->isVisible());
    QAccessibleInterface* dashes = menu->child(7);
    EXPECT_FALSE(dashes->state().invisible);
    EXPECT_TRUE(dashes->rect().isValid());
    // The text the level label must still have after the press, taken from the state before it:
    // "Facile" at the easy level, empty at the hard one.
    const QString facile = state().hardLevel ? QString() : QStringLiteral("Facile");
    dashes->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_FALSE(settingsMenu()->isVisible()) << "choosing it closes the menu";
    EXPECT_EQ(label("levelLabel")->text(), facile) << "and changes nothing";
}

TEST_F(Accessibility, KeysAndNamesArePressedAsAClickPressesThem)
{
    startQuestionOnDo();
    QAccessibleInterface* keyboardPicture = interfaceOf(keyboard());
    // Notes are turned into child indexes by taking away 53: 62 - 53 = 9 is the RE of octave 1.
    QAccessibleActionInterface* re = keyboardPicture->child(62 - 53)->actionInterface();
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(re->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    re->doAction(QAccessibleActionInterface::pressAction());
    settle();
    // A question starts at degree 2, the tonic being given, so one right key moves it to 3.
    EXPECT_EQ(state().degree, 3) << "RE found";
    EXPECT_TRUE(arrow(2)->isVisible());
    // Degree 3 wants 64, so 63 is judged wrong.
    keyboardPicture->child(63 - 53)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(state().wrongCount, 1) << "RE dièse is judged wrong";

    for (int key : {64, 65, 67, 69, 71, 72})
        pressKey(key);
    QAccessibleInterface* nameGrid = interfaceOf(grid());
    // RE without a sign is in row 2 and column 3 of the grid: 2 × 7 + 3 = 17. The name is asserted
    // before the press, so that a change of layout does not pass for a wrong answer.
    QAccessibleInterface* reName = nameGrid->child(17);
    ASSERT_EQ(reName->text(QAccessible::Name), QStringLiteral("RE"));
    reName->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(answerButton(2)->text(), QStringLiteral("RE"));
}

TEST_F(Accessibility, APressWhileAJudgementRunsWaitsForIt)
{
    startQuestionOnDo();
    QAccessibleInterface* keyboardPicture = interfaceOf(keyboard());
    // Pressed while RE sounds: judged after RE, as the next degree.
    whenTimeReaches(clock.elapsedMs() + 100, [&] {
        keyboardPicture->child(64 - 53)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    // The callback above runs inside this call, while RE is being judged. Had its press been
    // judged at once, MI would have been taken for an answer to degree 2 and counted as wrong.
    // Judged in turn, both are right and the degree goes from 2 to 4.
    pressKey(62);
    settle();
    clock.setWaitHook({});
    EXPECT_EQ(state().degree, 4);
    EXPECT_EQ(state().wrongCount, 0);
}

// The window answers a screen reader while the octave's figure and scale
// play. A press the reader asks for then is input like a click: it comes once
// the octave's act has returned, when the names are asked.
TEST_F(Accessibility, AButtonOrItemPressedByAReaderDuringASoundWaitsForTheActUnderWay)
{
    // A menu item, then two buttons; the last takes the window away.
    const char* const presses[] = {"resetMarksItem", "settingsButton", "theoryButton"};
    for (const char* const pressed : presses) {
        SCOPED_TRACE(pressed);
        click(questionButton());
        ASSERT_TRUE(inPhase(Phase::Keys));
        // Degrees 2 to 7 are found here, which leaves the octave, degree 8, for the press that
        // sets off the success figure and the scale.
        for (int degree = 2; degree <= 7; ++degree)
            pressKey(expectedKey(state().tonicNote, state().scaleKind, degree));
        struct Moment {
            int handlersRunning;
            bool namesAsked;
        };
        std::vector<Moment> pressedAt;
        // The name may belong to a menu action or to a button, so it is looked up as a QObject.
        // The cast below then chooses the signal to watch: triggered for an action, pressed for a
        // button.
        QObject* control = window().findChild<QObject*>(QString::fromLatin1(pressed));
        ASSERT_NE(control, nullptr);
        // Notes, at the moment the press arrives, how many handlers are running and whether the
        // grid is on show. Depth 0 means that the octave's act has returned.
        const auto record = [&] { pressedAt.push_back({program->gate.handlerDepth(), grid()->isVisible()}); };
        auto* item = qobject_cast<QAction*>(control);
        const QMetaObject::Connection watch
            = item != nullptr ? QObject::connect(item, &QAction::triggered, record)
                              : QObject::connect(qobject_cast<QPushButton*>(control), &QPushButton::pressed, record);
        // During the success figure, before the scale.
        whenTimeReaches(clock.elapsedMs() + 700, [&] {
            QAccessibleActionInterface* action = QAccessible::queryAccessibleInterface(control)->actionInterface();
            // A failed assertion here leaves only the callback; the count of presses below then
            // fails the test itself.
            ASSERT_NE(action, nullptr);
            action->doAction(QAccessibleActionInterface::pressAction());
        });
        pressKey(expectedKey(state().tonicNote, state().scaleKind, 8));
        settle();
        // The hook and the connection refer to locals of this turn of the loop, so both are
        // removed before those locals go.
        clock.setWaitHook({});
        QObject::disconnect(watch);
        ASSERT_EQ(pressedAt.size(), 1U);
        EXPECT_EQ(pressedAt[0].handlersRunning, 0) << "the press came inside the octave's act";
        EXPECT_TRUE(pressedAt[0].namesAsked);
        // The settings button may have left its menu open, and the question must be finished
        // before the next turn can start a new one.
        settingsMenu()->hide();
        nameAllDegrees();
    }
    EXPECT_TRUE(program->theoryPage.isVisible()) << "the last press showed the theory page";
}

// F1 opens the help of the keys, in French: the picture's keys as the
// README's table places them on AZERTY and QWERTY keyboards, then the grid's.
TEST_F(Accessibility, FOneOpensTheHelpOfTheKeys)
{
    // The key is sent to the widget that has the focus, so the window is made active first.
    activate(window());
    QTest::keyClick(focused(), Qt::Key_F1);
    settle();
    auto* help = window().findChild<QMessageBox*>(QStringLiteral("keysHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QStringList lines = help->text().split(QLatin1Char('\n'));
    struct Row {
        const char* keys;
        const char* azerty;
        const char* qwerty;
    };
    const Row rows[] = {
        {"Octave 2, touches noires", "é \" ' - è", "2 3 4 6 7"},
        {"Octave 2, touches blanches", "A Z E R T Y U", "Q W E R T Y U"},
        {"Octave 1, touches noires", "S D F H J", "S D F H J"},
        {"Octave 1, touches blanches", "W X C V B N ,", "Z X C V B N M"},
    };
    for (const Row& row : rows) {
        // The line is found by its start, so the order of the rows in the help is free. The
        // assertion after it guards the use of the iterator.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& text) {
            return text.startsWith(QString::fromUtf8(row.keys));
        });
        ASSERT_NE(line, lines.end()) << row.keys;
        EXPECT_TRUE(line->contains(QString::fromUtf8(row.azerty) + QStringLiteral(" en AZERTY"))) << row.keys;
        EXPECT_TRUE(line->contains(QString::fromUtf8(row.qwerty) + QStringLiteral(" en QWERTY"))) << row.keys;
    }
    EXPECT_TRUE(help->text().contains(QStringLiteral("les flèches déplacent le cadre rouge, Entrée ou Espace")));
    help->close();
    // A closed dialog is deleted by a posted event. Sending the DeferredDelete events here makes
    // that happen now, so the lookup below can find it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().findChild<QMessageBox*>(QStringLiteral("keysHelp")), nullptr) << "gone once closed";
}

TEST_F(Accessibility, ExactStaysReadableForItsWholeTime)
{
    startQuestionOnDo();
    findAllKeys();
    // These are RE, MI, FA, SOL, LA and SI, degrees 2 to 7 of DO major. The last name, DO, is kept
    // back because it sets off the jingle and the pause.
    for (int name : {18, 20, 15, 17, 19, 21})
        pressName(name);
    // A screen reader's question reaches the window during the pause, as the
    // accessibility bus hands it on: an event that is not input.
    std::vector<std::pair<std::int64_t, QString>> readDuringThePause;
    // The jingle is taken to last 250 ms from now. The three times fall just after it, midway and
    // late in the pause, so a label hidden early, for example after one second, would give an
    // empty text at the third.
    const std::int64_t jingleEnds = clock.elapsedMs() + 250;
    for (std::int64_t askedAt : {jingleEnds + 20, jingleEnds + 700, jingleEnds + 1450}) {
        whenTimeReaches(askedAt, [&, askedAt] {
            // The question is queued, not asked directly: it is answered only if the window
            // handles events during the pause. Were it held back to the end, the label would be
            // hidden and an empty text noted.
            QMetaObject::invokeMethod(
                &window(),
                [&, askedAt] {
                    QAccessibleInterface* exact = interfaceOf(label("exactLabel"));
                    readDuringThePause.emplace_back(askedAt, exact->state().invisible
                                                                 ? QString()
                                                                 : exact->text(QAccessible::Name));
                },
                Qt::QueuedConnection);
        });
    }
    // The naming of the last degree runs through the jingle and the pause, so the three readings
    // must be in when it returns.
    pressName(16);
    clock.setWaitHook({});
    const std::vector<std::pair<std::int64_t, QString>> expected{{jingleEnds + 20, QStringLiteral("EXACT")},
                                                                {jingleEnds + 700, QStringLiteral("EXACT")},
                                                                {jingleEnds + 1450, QStringLiteral("EXACT")}};
    EXPECT_EQ(readDuringThePause, expected);
    EXPECT_TRUE(interfaceOf(label("exactLabel"))->state().invisible) << "gone after its time";
}

// Before the first question the keyboard is hidden, and its keys must say so too, since a reader
// can reach a key without asking its parent. Starting a question shows them and gives the keyboard
// the focus.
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
