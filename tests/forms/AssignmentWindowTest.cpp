// SPDX-License-Identifier: GPL-3.0-or-later
// The class assignment in the student's window: its kinds and levels opened
// in the menu beside the student's own, where the student stands shown in the
// window's free corner and told to screen readers, the teacher's changes seen
// at the next question.
#include "FormsFixture.h"

#include "app/StudentAssignment.h"
#include "classroom/AssignmentFolder.h"

#include <QAccessible>
#include <QDir>

namespace solvane::testing {
namespace {

class AssignmentWindow : public ProgramFixture {
protected:
    void SetUp() override
    {
        give("Mineur harmonique", "mineure-harmonique", "difficile", {2026, 12, 17, 9, 0, 0, 0});
        student.emplace(StudentAssignment::Settings{classFolder(), home.filePath(QStringLiteral("h.sqlite")).toStdString(),
                                                    home.filePath(QStringLiteral("devoir.txt")).toStdString(),
                                                    OpenedItems::majorEasy(), ",",
                                                    [this](const std::string& line) { said.push_back(line); }},
                        clock, nullptr);
        listener = &*student;
        ProgramFixture::SetUp();
        student->attach(engine(), window());
        // The first look at the class folder, then the window's turn.
        static_cast<void>(student->openedWithin(std::chrono::seconds(20)));
        settle();
    }
    void TearDown() override
    {
        student->detach();
        program.reset();
        student.reset();
    }

    [[nodiscard]] std::filesystem::path classFolder() const { return classHome.path().toStdString(); }
    void give(const std::string& title, const std::string& kinds, const std::string& levels, LocalDateTime at)
    {
        const AssignmentReading request =
            assignmentFromRequest({title, kinds, levels, "2", "14", "2026-12-24"}, at);
        ASSERT_TRUE(request.assignment.has_value()) << request.problem;
        ASSERT_EQ(giveAssignment(classFolder(), *request.assignment), "");
    }
    TextLabel* box() { return label("assignmentBox"); }

    QTemporaryDir classHome;
    std::optional<StudentAssignment> student;
    std::vector<std::string> said;
};

TEST_F(AssignmentWindow, OpensItsItemsShowsWhereTheStudentStandsAndCountsTheQuestions)
{
    EXPECT_TRUE(menuItem("majorItem")->isEnabled());
    EXPECT_TRUE(menuItem("harmonicMinorItem")->isEnabled());
    EXPECT_FALSE(menuItem("melodicAscendingItem")->isEnabled());
    EXPECT_TRUE(menuItem("easyItem")->isEnabled());
    EXPECT_TRUE(menuItem("hardItem")->isEnabled());
    ASSERT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n0/2 questions, note –/14\njusqu'au 24/12/2026"));
    EXPECT_EQ(box()->accessibleName(), QStringLiteral("Devoir « Mineur harmonique » : 0/2 questions, pas encore de "
                                                      "note (il faut 14), jusqu'au 24/12/2026"));
    // Nothing the Parts place is under it.
    for (QWidget* placed : window().findChildren<QWidget*>()) {
        if (placed == box() || !placed->isVisible() || placed->parentWidget() != &window()
            || placed->objectName() == QStringLiteral("frame"))
            continue;
        EXPECT_FALSE(placed->geometry().intersects(box()->geometry())) << placed->objectName().toStdString();
    }

    // A question of the major scale does not count.
    click(questionButton());
    findAllKeys();
    nameAllDegrees();
    EXPECT_EQ(box()->text().section(QLatin1Char('\n'), 1, 1), QStringLiteral("0/2 questions, note –/14"));

    engine().chooseScaleKind(ScaleKind::HarmonicMinor);
    engine().chooseLevel(true);
    for (int question = 1; question <= 2; ++question) {
        click(questionButton());
        if (question == 1)
            pressKey(expectedKey(state().tonicNote, ScaleKind::HarmonicMinor, 2) + 1);
        findAllKeys();
        nameAllDegrees();
    }
    EXPECT_EQ(box()->text(), QStringLiteral("Devoir : Mineur harmonique\n2/2 questions, note 19,3/14\natteint le 17/12/2026"));
    EXPECT_TRUE(box()->accessibleName().startsWith(QStringLiteral("Devoir « Mineur harmonique » atteint le 17/12/2026")));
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

    ASSERT_EQ(endAssignment(classFolder(), "2026-12-17"), "");
    ASSERT_FALSE(student->openedWithin(std::chrono::seconds(20)).opensKind(ScaleKind::MelodicMinorAscending));
    click(questionButton());
    settle();
    EXPECT_FALSE(box()->isVisible());
    EXPECT_FALSE(menuItem("melodicAscendingItem")->isEnabled());
    EXPECT_TRUE(said.empty());
}

} // namespace
} // namespace solvane::testing
