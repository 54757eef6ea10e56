// The teacher's "Devoir…" dialog: each entry it refuses, and each class
// folder that cannot take the assignment, is said in a French message box,
// the dialog stays open and no file of the class folder is made or changed;
// a right entry writes one assignment file, and ends the one that runs.
#include "HistoryTestSupport.h"

#include "classroom/AssignmentFolder.h"
#include "progress/AssignmentDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane::test {
namespace {

namespace fs = std::filesystem;

// What the teacher ticks and types.
struct Entry {
    // The defaults make an entry the dialog accepts, so a case about the folder can pass {} and be
    // refused for the folder alone. Kind 2 is the harmonic minor scale, and true stands for the
    // hard level.
    QString title = QStringLiteral("Mineur harmonique");
    std::vector<int> kinds = {2};
    std::vector<bool> levels = {true};
};

// An assignment that the dialog believes runs (it was read with the table).
Assignment runningAssignment()
{
    // Gives the same values at every call, so a case can put the assignment in the folder, hand it
    // to the dialog and compare its id afterwards. The due day lies far ahead so that it still
    // counts as running.
    Assignment assignment;
    assignment.id = "20261201-100000";
    assignment.title = "Gammes majeures";
    assignment.items = OpenedItems::majorEasy();
    assignment.questions = 10;
    assignment.mark = 14;
    assignment.dueDay = "2099-12-31";
    assignment.givenDay = "2026-12-01";
    return assignment;
}

// Every regular file under a folder with its bytes; links are not followed.
std::map<fs::path, std::string> filesUnder(const fs::path& folder)
{
    // The map is sorted by path, so two readings can be compared with ==. Only files are listed:
    // an empty folder made in between does not show.
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.symlink_status().type() == fs::file_type::regular)
            files[entry.path()] = readBytes(entry.path());
    return files;
}

// Clicks a button and answers each message box it opens with OK, as the
// teacher would; the boxes' texts, in the order they came.
std::vector<std::string> clickAnsweringMessageBoxes(QPushButton* button)
{
    std::vector<std::string> texts;
    // A message box runs its own event loop, so the click below does not return until the box is
    // closed. The timer fires inside that loop and closes it; without it the test would hang. It
    // is declared after the texts it fills, so it is destroyed before them.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&texts] {
        // The active modal widget may be missing or be something other than a message box; the
        // cast gives null in both cases and the next tick tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Devoir de la classe"));
        texts.push_back(box->text().toStdString());
        // Closing the box lets the click go on. A second box would be met by a later tick, so the
        // texts keep their order.
        box->done(QMessageBox::Ok);
    });
    answerer.start(5);
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets events that the click left in the queue take effect before the caller looks at the
    // dialog.
    QApplication::processEvents();
    return texts;
}

// For the time of a click the teacher is an account without privileges
// (root writes into any folder, a teacher does not); when the tests do not
// run as root, they already are one.
class TeacherWithoutPrivileges {
public:
    // Changes only the effective ids. The real ones stay root's, which is what allows the way back
    // in restore().
    TeacherWithoutPrivileges()
    {
        if (::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) {
            ADD_FAILURE() << "no account \"nobody\" to act as the teacher";
            return;
        }
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0) {
            ADD_FAILURE() << "cannot act as the account \"nobody\"";
            // The group may have changed before the user failed, so both are put back. switched_
            // stays false and the destructor does nothing more.
            restore();
            return;
        }
        switched_ = true;
    }
    ~TeacherWithoutPrivileges()
    {
        // False when the tests do not run as root; trying to become root would then fail and abort
        // the program.
        if (switched_)
            restore();
    }
    // A copy would go back to root a second time, perhaps while the original is still meant to act
    // as the teacher.
    TeacherWithoutPrivileges(const TeacherWithoutPrivileges&) = delete;
    TeacherWithoutPrivileges& operator=(const TeacherWithoutPrivileges&) = delete;

private:
    static void restore()
    {
        // The reverse of the constructor: the user first, because only root may take the group
        // back.
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            std::abort(); // the other tests cannot run as another account
    }
    bool switched_ = false;
};

enum class Button { give, end };

// One row of the test: prepare sets up the folder, then the dialog is opened, the entry typed and
// the button clicked. The last two functions take the folder because each row gets a new one,
// whose path can appear in the message.
struct DialogCase {
    const char* what;
    Entry entry;
    // How the class folder stands when the teacher clicks.
    std::function<void(const fs::path& classFolder)> prepare;
    Button button = Button::give;
    // The assignment the dialog was opened with.
    std::optional<Assignment> running;
    bool teacherWithoutPrivileges = false;
    // The message box's text; empty when the dialog takes the entry.
    std::function<std::string(const fs::path& classFolder)> refusal;
};

void makeClassFolder(const fs::path& classFolder)
{
    fs::create_directory(classFolder);
}

std::function<std::string(const fs::path&)> says(std::string message)
{
    // The message is captured by value, as the text built for the call is gone by the time the row
    // is run.
    return [message](const fs::path&) { return message; };
}

const std::string notGiven = "Le devoir n'est pas donné : ";
const std::string notEnded = "Le devoir n'est pas terminé : ";

std::vector<DialogCase> dialogCases()
{
    // Each refused row spoils one thing and leaves the rest right, so the message can have only
    // one cause.
    std::vector<DialogCase> cases;
    cases.push_back({"a title of blanks only", {QStringLiteral("   "), {2}, {true}}, makeClassFolder, Button::give,
                     std::nullopt, false,
                     says(notGiven + "le titre doit tenir sur une ligne, de 1 à 200 octets.")});
    cases.push_back({"no scale kind ticked", {QStringLiteral("Mineur harmonique"), {}, {true}}, makeClassFolder,
                     Button::give, std::nullopt, false,
                     says(notGiven
                          + "aucun type de gamme n'est donné (majeure, mineure-harmonique, "
                            "mineure-melodique-ascendante, mineure-melodique-descendante ou toutes).")});
    cases.push_back({"no level ticked", {QStringLiteral("Mineur harmonique"), {2, 3}, {}}, makeClassFolder,
                     Button::give, std::nullopt, false,
                     says(notGiven + "aucun niveau n'est donné (facile, difficile ou tous).")});
    // The preparation does nothing, so the class folder does not exist when the dialog looks for
    // it.
    cases.push_back({"a class folder that is gone (a share not mounted)", {}, [](const fs::path&) {}, Button::give,
                     std::nullopt, false, [](const fs::path& classFolder) {
                         return notGiven + "dossier de classe " + classFolder.string()
                                + " : fichier ou dossier introuvable.";
                     }});
    cases.push_back({"a class folder the teacher cannot write",
                     {},
                     [](const fs::path& classFolder) {
                         fs::create_directory(classFolder);
                         // The other account must be able to pass through the parent folder;
                         // otherwise the refusal could come from there and not from the class
                         // folder.
                         fs::permissions(classFolder.parent_path(), fs::perms(0755));
                         // Reading and entering stay allowed and only writing is taken away, so
                         // the failure comes when "devoirs" is to be made, and the message names
                         // that path.
                         fs::permissions(classFolder, fs::perms(0555));
                     },
                     Button::give, std::nullopt, true, [](const fs::path& classFolder) {
                         return notGiven + (classFolder / "devoirs").string() + " : permission refusée.";
                     }});
    cases.push_back({"a \"devoirs\" planted as a symbolic link",
                     {},
                     [](const fs::path& classFolder) {
                         fs::create_directory(classFolder);
                         // The target lies beside the class folder but still under the root that
                         // the test scans, so a file written through the link would be noticed.
                         fs::create_directory(classFolder.parent_path() / "ailleurs");
                         fs::create_directory_symlink(classFolder.parent_path() / "ailleurs", classFolder / "devoirs");
                     },
                     Button::give, std::nullopt, false, [](const fs::path& classFolder) {
                         return notGiven + (classFolder / "devoirs").string()
                                + " : lien symbolique ; seul root peut l'enlever.";
                     }});
    cases.push_back({"a \"devoirs\" that anyone may write",
                     {},
                     [](const fs::path& classFolder) {
                         fs::create_directory(classFolder);
                         fs::create_directory(classFolder / "devoirs");
                         // Set in a step of its own, because the umask limits the permissions of a
                         // folder when it is created.
                         fs::permissions(classFolder / "devoirs", fs::perms(0777));
                     },
                     Button::give, std::nullopt, false, [](const fs::path& classFolder) {
                         return notGiven + (classFolder / "devoirs").string()
                                + " : modifiable par tous ; seul root peut l'enlever.";
                     }});
    // The dialog holds an assignment that the folder does not: what is on the disk decides, not
    // what was read earlier.
    cases.push_back({"ending in a folder where none was given", {}, makeClassFolder, Button::end,
                     runningAssignment(), false,
                     says(notEnded + "aucun devoir n'a été donné dans ce dossier de classe.")});
    cases.push_back({"ending one that was ended meanwhile",
                     {},
                     [](const fs::path& classFolder) {
                         fs::create_directory(classFolder);
                         // An ASSERT here leaves only this preparation, not the test.
                         ASSERT_EQ(giveAssignment(classFolder, runningAssignment()), "");
                         ASSERT_EQ(endAssignment(classFolder, "2026-12-02"), "");
                     },
                     Button::end, runningAssignment(), false, says(notEnded + "aucun devoir en cours.")});
    // An empty function as the refusal means that the entry is to be accepted.
    cases.push_back({"a right entry", {}, makeClassFolder, Button::give, std::nullopt, false, {}});
    cases.push_back({"ending the one that runs",
                     {},
                     [](const fs::path& classFolder) {
                         fs::create_directory(classFolder);
                         ASSERT_EQ(giveAssignment(classFolder, runningAssignment()), "");
                     },
                     Button::end, runningAssignment(), false, {}});
    return cases;
}

// Only ticks boxes and never unticks one, so the cases with an empty list rely on a new dialog
// having none ticked. The widgets are found by object name, kind 2 as "assignmentKind2", and a
// name that is not found would be a null pointer.
void type(AssignmentDialog& dialog, const Entry& entry)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("assignmentTitle"))->setText(entry.title);
    for (const int kind : entry.kinds)
        dialog.findChild<QCheckBox*>(QStringLiteral("assignmentKind%1").arg(kind))->setChecked(true);
    for (const bool hard : entry.levels)
        dialog.findChild<QCheckBox*>(hard ? QStringLiteral("assignmentHard") : QStringLiteral("assignmentEasy"))
            ->setChecked(true);
}

TEST(AssignmentDialogTest, SaysEachRefusalAndWritesNothingThenWritesARightEntry)
{
    for (const DialogCase& row : dialogCases()) {
        SCOPED_TRACE(row.what);
        // A new folder for each row, so nothing carries over from the one before.
        TemporaryFolder root;
        const fs::path classFolder = root.path() / "classe";
        row.prepare(classFolder);
        // Taken after the preparation, so the files it made do not count as the dialog's work.
        const std::map<fs::path, std::string> before = filesUnder(root.path());

        AssignmentDialog dialog(classFolder, row.running, nullptr);
        type(dialog, row.entry);
        dialog.show();
        QPushButton* button = dialog.findChild<QPushButton*>(
            row.button == Button::give ? QStringLiteral("giveAssignmentButton") : QStringLiteral("endAssignmentButton"));
        ASSERT_NE(button, nullptr);
        // A disabled button would ignore the click, and the row would then fail with a misleading
        // lack of messages.
        ASSERT_TRUE(button->isEnabled());
        std::vector<std::string> messages;
        {
            // The other account lasts for the click alone: the block ends before the files are
            // read again, which needs the rights of the account running the tests.
            std::optional<TeacherWithoutPrivileges> teacher;
            if (row.teacherWithoutPrivileges)
                teacher.emplace();
            messages = clickAnsweringMessageBoxes(button);
        }
        const std::map<fs::path, std::string> after = filesUnder(root.path());

        if (row.refusal) {
            // The whole list is compared, so a second box fails as much as a missing one.
            EXPECT_EQ(messages, std::vector<std::string>{row.refusal(classFolder)});
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for the teacher to mend the entry";
            EXPECT_EQ(after, before) << "no file is made or changed";
            continue;
        }
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Read back from the disk, so this checks what was really written and not what the dialog
        // holds.
        const AssignmentLook look = lookAtAssignments(classFolder);
        ASSERT_TRUE(look.newest.has_value());
        if (row.button == Button::end) {
            // Ending rewrites the assignment's own file: there was one before and there is one
            // after.
            EXPECT_EQ(after.size(), before.size());
            EXPECT_EQ(look.newest->id, runningAssignment().id);
            EXPECT_FALSE(look.newest->endedDay.empty()) << "the assignment's file says the day it ended";
            continue;
        }
        ASSERT_EQ(after.size(), before.size() + 1) << "one assignment file";
        // The folder held no file before the click, so the first entry of the map is the new one.
        EXPECT_EQ(after.begin()->first, classFolder / "devoirs" / assignmentFileName(look.newest->id));
        EXPECT_EQ(look.newest->title, "Mineur harmonique");
        EXPECT_EQ(scaleKindList(look.newest->items), "mineure-harmonique");
        EXPECT_EQ(levelList(look.newest->items), "difficile");
        // Nobody typed 10 or 14: they are the values the dialog starts with.
        EXPECT_EQ(look.newest->questions, 10);
        EXPECT_EQ(look.newest->mark, 14);
    }
}

} // namespace
} // namespace solvane::test
