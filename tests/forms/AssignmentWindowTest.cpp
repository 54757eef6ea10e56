// SPDX-License-Identifier: GPL-3.0-or-later
// The class assignment in the student's window: its kinds and levels opened
// in the menu beside the student's own, where the student stands shown in the
// window's free corner and told to screen readers, the teacher's changes seen
// at the next question.
#include "FormsFixture.h"

#include "app/StudentAssignment.h"
#include "classroom/AssignmentFolder.h"
#include "history/HistoryRecorder.h"

#include <QAccessible>
#include <QDir>

namespace solvane::testing {
namespace {

// Runs the student's window against a real class folder and history file in temporary directories.
// SetUp gives an assignment, builds the StudentAssignment as the program's listener, starts the
// program, attaches the two and waits for the first look at the folder. The tests then answer
// questions through the window, or change the assignment in the folder, and read the results in
// the menu items, the corner box and its accessible name. Folder and history are read in the
// background, so tests that depend on them wait with a time limit while the window's events are
// handled.
class AssignmentWindow : public ProgramFixture {
protected:
    void SetUp() override
    {
        // Given before the student's side exists, so that its first look at the folder already
        // finds it.
        give("Mineur harmonique", "mineure-harmonique", "difficile", {2026, 12, 17, 9, 0, 0, 0});
        student.emplace(StudentAssignment::Settings{classFolder(), home.filePath(QStringLiteral("h.sqlite")).toStdString(),
                                                    home.filePath(QStringLiteral("devoir.txt")).toStdString(),
                                                    OpenedItems::majorEasy(), ",",
                                                    [this](const std::string& line) { said.push_back(line); }},
                        clock, nullptr);
        // The listener is set before the base SetUp starts the program; attach has to come after
        // it, because it needs the engine and the window.
        listener = &*student;
        ProgramFixture::SetUp();
        student->attach(engine(), window());
        // The first look at the class folder, then the window's turn.
        static_cast<void>(student->openedWithin(std::chrono::seconds(20)));
        settle();
    }
    void TearDown() override
    {
        // Taken down in reverse: first the link is cut, then the program goes, and the student
        // last, since its address was handed out as the listener.
        student->detach();
        program.reset();
        student.reset();
    }

    [[nodiscard]] std::filesystem::path classFolder() const { return classHome.path().toStdString(); }
    // Writes an assignment as the teacher's request would: two questions, a mark of 14, until 24
    // December 2026. An empty string from giveAssignment means success. A failed assertion returns
    // from this helper only and does not stop the calling test.
    void give(const std::string& title, const std::string& kinds, const std::string& levels, LocalDateTime at)
    {
        const AssignmentReading request =
            assignmentFromRequest({title, kinds, levels, "2", "14", "2026-12-24"}, at);
        ASSERT_TRUE(request.assignment.has_value()) << request.problem;
        ASSERT_EQ(giveAssignment(classFolder(), *request.assignment), "");
    }
    TextLabel* box() { return label("assignmentBox"); }
    // The history's presses under the assignment are read on a thread; once
    // they are, the window's thread shows them and may lead the start.
    bool ledTo(SeriesChoice series)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (SeriesChoice{state().scaleKind, state().hardLevel} != series && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return SeriesChoice{state().scaleKind, state().hardLevel} == series;
    }

    // Declared before the student, so the folder is removed after the student is destroyed.
    QTemporaryDir classHome;
    std::optional<StudentAssignment> student;
    // Collects the lines the student's side reports; a test can check that there were none.
    std::vector<std::string> said;
};

TEST_F(AssignmentWindow, OpensItsItemsShowsWhereTheStudentStandsAndCountsTheQuestions)
{
    // Not reached yet: the run starts on its kind and level.
    ASSERT_TRUE(ledTo({ScaleKind::HarmonicMinor, true}));
    EXPECT_EQ(label("scaleLabel")->text(), QStringLiteral("Gamme mineure harmonique"));
    // The opened items are the student's own, major and easy, joined with those of the assignment,
    // harmonic minor and hard. A kind in neither stays closed.
    EXPECT_TRUE(menuItem("majorItem")->isEnabled());
    EXPECT_TRUE(menuItem("harmonicMinorItem")->isEnabled());
    EXPECT_FALSE(menuItem("melodicAscendingItem")->isEnabled());
    EXPECT_TRUE(menuItem("easyItem")->isEnabled());
    EXPECT_TRUE(menuItem("hardItem")->isEnabled());
    ASSERT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n0/2 questions, note –/14\njusqu'au 24/12/2026"));
    EXPECT_EQ(box()->accessibleName(), QStringLiteral("Devoir « Mineur harmonique » : 0/2 questions, pas encore de "
                                                      "note, il en faut 14, jusqu'au 24/12/2026"));
    // None of the window's other controls is under it.
    for (QWidget* placed : window().findChildren<QWidget*>()) {
        // Geometry is relative to the parent, so only visible direct children of the window can be
        // compared with the box. The frame is left out of the comparison.
        if (placed == box() || !placed->isVisible() || placed->parentWidget() != &window()
            || placed->objectName() == QStringLiteral("frame"))
            continue;
        EXPECT_FALSE(placed->geometry().intersects(box()->geometry())) << placed->objectName().toStdString();
    }

    // The student may still choose: a question of the major scale does not
    // count, and the corner says so while that series lasts.
    engine().chooseScaleKind(ScaleKind::Major);
    engine().chooseLevel(false);
    EXPECT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n0/2 questions, note –/14\nsérie hors devoir"));
    EXPECT_TRUE(box()->accessibleName().endsWith(
        QStringLiteral("jusqu'au 24/12/2026 ; la série en cours ne compte pas pour ce devoir")));
    // The added line must fit the width of the box, or its end would be cut off.
    EXPECT_LE(box()->fontMetrics().horizontalAdvance(QStringLiteral("série hors devoir")), box()->width());
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    EXPECT_EQ(box()->text().section(QLatin1Char('\n'), 1, 1), QStringLiteral("0/2 questions, note –/14"));

    engine().chooseScaleKind(ScaleKind::HarmonicMinor);
    engine().chooseLevel(true);
    for (int question = 1; question <= 2; ++question) {
        click(questionButton());
        // One wrong key, a semitone above the second degree, in the first question. Two questions
        // have 2 × 14 = 28 right presses, so the mark is 20 × 28 / 29 = 19.31, shown as 19,3.
        if (question == 1)
            pressKey(expectedKey(state().tonicNote, ScaleKind::HarmonicMinor, 2) + 1);
        findAllKeys();
        nameAllDegrees();
    }
    EXPECT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n2/2 questions, note 19,3/14\natteint le 17/12/2026"));
    EXPECT_TRUE(box()->accessibleName().startsWith(QStringLiteral("Devoir « Mineur harmonique » atteint le 17/12/2026")));
    // The directory has to exist before the picture is saved, as QPixmap::save does not create it.
    QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
    window().grab().save(QStringLiteral(SOLVANE_PICTURES_DIR "/main-window-assignment.png"));
}

TEST_F(AssignmentWindow, TheTeachersNewAssignmentIsSeenAtTheNextQuestion)
{
    click(questionButton());
    give("Mélodiques", "mineure-melodique-ascendante, mineure-melodique-descendante", "facile",
         {2026, 12, 17, 10, 0, 0, 0});
    // The look asked for when this question started may have seen it or
    // not; the next question's start takes what the latest look found.
    ASSERT_TRUE(student->openedWithin(std::chrono::seconds(20)).opensKind(ScaleKind::MelodicMinorAscending));
    click(questionButton());
    settle();
    EXPECT_TRUE(box()->text().startsWith(QStringLiteral("Devoir : Mélodiques\n")));
    EXPECT_FALSE(menuItem("harmonicMinorItem")->isEnabled()) << "the first ended when the second came";
    EXPECT_TRUE(menuItem("melodicAscendingItem")->isEnabled());
    EXPECT_TRUE(menuItem("melodicDescendingItem")->isEnabled());
    EXPECT_FALSE(menuItem("hardItem")->isEnabled());

    // Once the assignment is ended, the student is back to major and easy, and the corner box goes
    // away.
    ASSERT_EQ(endAssignment(classFolder(), "2026-12-17"), "");
    ASSERT_FALSE(student->openedWithin(std::chrono::seconds(20)).opensKind(ScaleKind::MelodicMinorAscending));
    click(questionButton());
    settle();
    EXPECT_FALSE(box()->isVisible());
    EXPECT_FALSE(menuItem("melodicAscendingItem")->isEnabled());
    EXPECT_TRUE(said.empty());
}

// The assignment was reached before this run: the history holds two
// questions of it, every press right.
class ReachedAssignmentWindow : public AssignmentWindow {
protected:
    void SetUp() override
    {
        // The same request and moment as in the base SetUp, which gives the assignment later. The
        // presses below carry this id, and they count only if it is the id of the assignment found
        // in the folder.
        const AssignmentReading given = assignmentFromRequest(
            {"Mineur harmonique", "mineure-harmonique", "difficile", "2", "14", "2026-12-24"}, {2026, 12, 17, 9, 0, 0, 0});
        ASSERT_TRUE(given.assignment.has_value()) << given.problem;
        {
            // The recorder lives in its own block, so it is closed before the base SetUp opens the
            // same history file. The wait at the end of the block makes sure the presses are
            // written by then.
            HistoryRecorder history(home.filePath(QStringLiteral("h.sqlite")).toStdString());
            constexpr int laIndex = 19;
            LocalDateTime when{2026, 12, 17, 9, 30, 0, 0};
            history.seriesStarted(ScaleKind::HarmonicMinor, true);
            for (int question = 0; question < 2; ++question) {
                for (const AnswerPhase phase : {AnswerPhase::Keys, AnswerPhase::Names}) {
                    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
                        const int expected = phase == AnswerPhase::Keys ? expectedKey(pitchOfIndex(laIndex), ScaleKind::HarmonicMinor, degree)
                                                                        : expectedName(laIndex, ScaleKind::HarmonicMinor, degree);
                        // One second per press: 28 presses end at second 28, so the seconds never
                        // run past 59.
                        ++when.second;
                        history.pressJudged({when, ScaleKind::HarmonicMinor, true, laIndex, phase, degree, expected, expected, true, 900, false,
                                             given.assignment->id});
                    }
                }
            }
            ASSERT_TRUE(history.waitUntilWritten(std::chrono::seconds(20)));
        }
        AssignmentWindow::SetUp();
    }
};

TEST_F(ReachedAssignmentWindow, LeavesTheStartWhereItIs)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The box must first show that the history was read. Checked sooner, the unchanged series
    // would prove nothing, as the start might still be led elsewhere.
    while (!box()->text().endsWith(QStringLiteral("atteint le 17/12/2026")) && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n2/2 questions, note 20/14\natteint le 17/12/2026"));
    settle();
    EXPECT_EQ(state().scaleKind, ScaleKind::Major);
    EXPECT_FALSE(state().hardLevel);
}

TEST_F(AssignmentWindow, ReachedAtExactlyTheMarkAsked)
{
    engine().chooseScaleKind(ScaleKind::HarmonicMinor);
    engine().chooseLevel(true);
    // Two questions of 14 right presses and 12 wrong ones: 20 × 28 / 40 = 14, the mark asked.
    for (int question = 1; question <= 2; ++question) {
        click(questionButton());
        // The twelve wrong keys fall on degree 2 of the first question, which stays open until the
        // right key comes. The mark then equals the one asked exactly, so this test holds the rule
        // that an equal mark is enough.
        if (question == 1)
            for (int wrong = 0; wrong < 12; ++wrong)
                pressKey(expectedKey(state().tonicNote, ScaleKind::HarmonicMinor, 2) + 1);
        findAllKeys();
        nameAllDegrees();
    }
    EXPECT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n2/2 questions, note 14/14\natteint le 17/12/2026"));
    EXPECT_EQ(box()->accessibleName(), QStringLiteral("Devoir « Mineur harmonique » atteint le 17/12/2026 : 2/2 questions, "
                                                      "meilleure note 14/20, il en faut 14"));
}

TEST_F(AssignmentWindow, AQuestionLeftAfterItsSeventhNameIsNotDone)
{
    engine().chooseScaleKind(ScaleKind::HarmonicMinor);
    engine().chooseLevel(true);
    click(questionButton());
    findAllKeys();
    // Names degrees 2 to 7 and leaves out the octave, so 13 of the question's 14 right presses are
    // made.
    for (int degree = 2; degree <= 7; ++degree)
        pressName(expectedName(state().tonicIndex, state().scaleKind, degree));
    // Leaving for another kind ends the series, and the question with it.
    engine().chooseScaleKind(ScaleKind::Major);
    settle();
    EXPECT_EQ(box()->text().section(QLatin1Char('\n'), 1, 1), QStringLiteral("0/2 questions, note –/14"));

    engine().chooseScaleKind(ScaleKind::HarmonicMinor);
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    // The question left unfinished adds nothing to the count: this complete one is the first, and
    // the mark appears with it.
    EXPECT_EQ(box()->text().section(QLatin1Char('\n'), 1, 1), QStringLiteral("1/2 questions, note 20/14"));
}

} // namespace
} // namespace solvane::testing
