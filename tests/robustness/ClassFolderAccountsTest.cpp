// SPDX-License-Identifier: GPL-3.0-or-later
// The class folder between real accounts (see ClassAccounts.h): each
// student's answers copied to their own file.

#include "ClassAccounts.h"

#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"

namespace solvane {
namespace {

using test::ProgramRun;
using test::readBytes;

// Runs the student's and the teacher's programs under separate accounts on one shared class
// folder, then checks the bytes, owners, modes and messages they leave. A student run records one
// question in that account's history and copies it to the folder; comparing the copy with a fresh
// export of the same history shows whether an answer was lost or altered. A teacher run turns the
// folder into a table. Order matters: whatever a classmate plants goes in before the student's run
// that must cope with it, and the table is asked for once the student runs have ended.
class ClassFolderAccounts : public test::ClassAccounts {
protected:
    // The student's program answers one question.
    ProgramRun answer(const std::string& login, int wrongKeys) const
    {
        return as(login, {test::testProgram("class_student").string(), (homeOf(login) / "Ardenza").string(),
                          std::to_string(wrongKeys)});
    }

    // The file the student's program made when its name was taken.
    [[nodiscard]] std::filesystem::path ownFileOf(const std::string& login) const
    {
        // A file named exactly login.csv doesn't match, because the dash must follow the login.
        // Directory order is unspecified, so the result is definite only when one file matches.
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(login + "-") && name.ends_with(".csv"))
                found.push_back(entry.path());
        }
        // Not an ASSERT, which can't be used in a function that returns a value. With no match the
        // caller gets an empty path and the test has already failed.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::filesystem::path() : found.front();
    }

    // The two places a teacher looks: the bytes of the exported table, and what the program
    // printed, where files kept out of the table are named.
    struct TeachersTable {
        std::string csv;
        std::string said;
    };

    // The teacher's solvane-progres writes the table of the class folder the school set.
    [[nodiscard]] TeachersTable teachersTable() const
    {
        // Written in the teacher's own home, since the program runs under the teacher's account
        // and creates the file itself.
        const std::string table = (homeOf(teacher) / "classe.csv").string();
        const ProgramRun run = as(teacher, {SOLVANE_PROGRESS_PROGRAM, "--classe", "--exporter", table});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return {readBytes(table), run.output};
    }

    // The reference for a class file: the student's history exported by this process, without
    // going through the class folder. It covers every session so far, so call it after the run
    // being checked.
    [[nodiscard]] std::string exportOf(const std::string& login) const
    {
        const std::filesystem::path csv = base.path() / (login + "-export.csv");
        EXPECT_EQ(exportHistoryCsv(historyOf(login), csv), std::nullopt);
        return readBytes(csv);
    }
};

TEST_F(ClassFolderAccounts, EachStudentAddsToTheirOwnFileThatOnlyTheTeachersRead)
{
    const ProgramRun anneRun = answer(anne, 0);
    ASSERT_EQ(anneRun.exitCode, 0) << anneRun.output;
    const ProgramRun brunoRun = answer(bruno, 1);
    ASSERT_EQ(brunoRun.exitCode, 0) << brunoRun.output;
    EXPECT_EQ(anneRun.output + brunoRun.output, "");

    // A question takes seven keys and seven names, so a run without mistakes gives 14 presses;
    // bruno's one wrong key makes 15.
    for (const auto& [login, presses] : {std::pair{anne, 14}, std::pair{bruno, 15}}) {
        SCOPED_TRACE(login);
        const std::filesystem::path file = folder / (login + ".csv");
        struct stat status {};
        // lstat describes the entry itself, so a symbolic link here would fail the regular-file
        // check instead of passing for its target.
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, userId(login));
        EXPECT_EQ(status.st_gid, groupId(teachers)) << "the file did not take the folder's group";
        // The mask drops the file type and keeps the permission, set-id and sticky bits. With 0640
        // the owner reads and writes, the group reads, and others get nothing.
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        const std::string text = readBytes(file);
        EXPECT_EQ(text, exportOf(login));
        // One line for each press, plus the header: 15 for anne, 16 for bruno.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), presses + 1);
    }

    const std::string anneFile = (folder / (anne + ".csv")).string();
    EXPECT_EQ(as(teacher, {"cat", anneFile}).output, readBytes(anneFile)) << "a teacher reads the file";
    EXPECT_NE(as(bruno, {"cat", anneFile}).exitCode, 0) << "a classmate reads the file";
    EXPECT_NE(as(bruno, {"ls", folder.string()}).exitCode, 0) << "a classmate lists the folder";
    // The path is passed as the script's $0, so the shell never parses it as code.
    EXPECT_NE(as(bruno, {"sh", "-c", "echo faux >> \"$0\"", anneFile}).exitCode, 0) << "a classmate writes the file";
    // Removing a file depends on the folder's rights and sticky bit, not on the file's own mode,
    // so this is a separate check from the write above. The -f option silences prompts and missing
    // files, not a refusal.
    EXPECT_NE(as(bruno, {"rm", "-f", anneFile}).exitCode, 0) << "a classmate removes the file";
    EXPECT_EQ(readBytes(anneFile), exportOf(anne));
}

// Through the built programs: two students answer a question each, and the
// teacher's solvane-progres reads the class folder the school set.
TEST_F(ClassFolderAccounts, TheTeachersTableHoldsBothStudentsFigures)
{
    ASSERT_EQ(answer(anne, 0).exitCode, 0);
    ASSERT_EQ(answer(bruno, 1).exitCode, 0);
    const std::string table = (homeOf(teacher) / "classe.csv").string();
    const ProgramRun teacherRun = as(teacher, {SOLVANE_PROGRESS_PROGRAM, "--classe", "--exporter", table});
    ASSERT_EQ(teacherRun.exitCode, 0) << teacherRun.output;
    const std::string text = readBytes(table);
    // One series each, on the day of the virtual clock; bruno's one wrong key
    // of fifteen answers gives 20 × 14 / 15 = 18,66…, cut as his panel cuts it.
    EXPECT_NE(text.find("\r\n" + anne + ";" + anne + ";1;14/12/2026;20,0;;"), std::string::npos) << text;
    // The leading CR LF ties the match to the start of a row, so the login can't match in the
    // middle of another one.
    EXPECT_NE(text.find("\r\n" + bruno + ";" + bruno + ";1;14/12/2026;18,6;;"), std::string::npos) << text;
    // The header and one row for each student.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

// The target is made writable by everyone, so its mode alone wouldn't stop a write through the
// link; its unchanged contents show that the link wasn't followed. The student's run must still
// succeed, with its answers in a separate file.
TEST_F(ClassFolderAccounts, AClassmatesLinkAtTheStudentsNameIsNeverFollowed)
{
    // The link leads to a file of the classmate's that the student could write.
    const std::string trap = (homeOf(bruno) / "piege.csv").string();
    const std::string planted = (folder / (anne + ".csv")).string();
    ASSERT_EQ(as(bruno, {"sh", "-c", "echo piege > \"$0\" && chmod 0666 \"$0\" && ln -s \"$0\" \"$1\"", trap, planted})
                  .exitCode,
              0);

    const ProgramRun anneRun = answer(anne, 0);
    EXPECT_EQ(anneRun.exitCode, 0) << anneRun.output;
    EXPECT_NE(anneRun.output.find("est pris (un lien symbolique, qui n'est pas suivi)"), std::string::npos)
        << anneRun.output;
    EXPECT_EQ(readBytes(trap), "piege\n");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    // One newline for 14 presses: the notice comes once for the run, not once for each answer
    // copied.
    EXPECT_EQ(std::count(anneRun.output.begin(), anneRun.output.end(), '\n'), 1) << "said once: " << anneRun.output;
    EXPECT_EQ(readBytes(ownFileOf(anne)), exportOf(anne)) << "the answers go on in a file of the student's own";
}

// The sticky bit lets no teacher remove what a classmate planted: only root
// can. The student's answers go on in a file of their own all the same, and
// the teacher's table shows the planted file apart, with its owner.
TEST_F(ClassFolderAccounts, AFilePlantedAtTheStudentsNameStopsNoAnswerAndShowsApart)
{
    const std::string planted = (folder / (anne + ".csv")).string();
    ASSERT_EQ(as(bruno, {"sh", "-c", "echo faux > \"$0\" && chmod 0666 \"$0\"", planted}).exitCode, 0);
    EXPECT_NE(as(teacher, {"rm", "-f", planted}).exitCode, 0) << "a teacher removes a classmate's file";

    const ProgramRun first = answer(anne, 1);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("est pris (un fichier d'un autre compte, qui n'est pas modifié) : il est laissé tel "
                                "quel, et les réponses sont copiées dans"),
              std::string::npos)
        << first.output;
    // Contents, owner and mode are checked in turn, since the planted file could also be altered
    // by a change of owner or rights that leaves its bytes alone.
    EXPECT_EQ(readBytes(planted), "faux\n");
    struct stat status {};
    ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, userId(bruno));
    EXPECT_EQ(status.st_mode & 07777, 0666u);

    const std::filesystem::path own = ownFileOf(anne);
    // The replacement file must have the same owner, group and mode as a file at the usual name,
    // or the teachers couldn't read it.
    ASSERT_EQ(::lstat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, userId(anne));
    EXPECT_EQ(status.st_gid, groupId(teachers));
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(own), exportOf(anne));

    // The next session goes on in the same file, and says nothing.
    const ProgramRun next = answer(anne, 0);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(next.output, "");
    // ownFileOf also fails if a second replacement file has appeared, so this rules out a new file
    // for each session.
    EXPECT_EQ(ownFileOf(anne), own);
    const std::string text = readBytes(own);
    EXPECT_EQ(text, exportOf(anne));
    // One header, 15 presses from the first run and 14 from the second: 30 lines, so the header
    // isn't repeated when a session resumes.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 15 + 14);

    const TeachersTable table = teachersTable();
    // The 2 counts both sessions, though they went to the replacement file. The mark 20,0 fits the
    // faultless second run, 20 × 14 / 14; the first would give 18,6.
    EXPECT_NE(table.csv.find("\r\n" + anne + ";" + anne + ";2;14/12/2026;20,0;"), std::string::npos) << table.csv;
    // The header and anne's single row; the planted file adds none.
    EXPECT_EQ(std::count(table.csv.begin(), table.csv.end(), '\n'), 2) << table.csv;
    EXPECT_NE(table.said.find("à part : « " + anne + ".csv » (compte " + bruno + ") : il porte le nom du compte "
                              + anne + " mais ne lui appartient pas"),
              std::string::npos)
        << table.said;
}

TEST_F(ClassFolderAccounts, AFileAtANameOfNoAccountIsNoRow)
{
    ASSERT_EQ(answer(bruno, 0).exitCode, 0);
    // A copy of the classmate's own answers, at a name of no one.
    const std::string planted = (folder / "zz-inconnu.csv").string();
    // The redirection creates a new file owned by bruno. Its contents are valid history lines, so
    // only its name can keep it out of the table.
    ASSERT_EQ(as(bruno, {"sh", "-c", "cat \"$0\" > \"$1\"", (folder / (bruno + ".csv")).string(), planted}).exitCode,
              0);

    const TeachersTable table = teachersTable();
    EXPECT_EQ(table.csv.find("zz-inconnu"), std::string::npos) << table.csv;
    EXPECT_EQ(std::count(table.csv.begin(), table.csv.end(), '\n'), 2) << table.csv;
    EXPECT_NE(table.said.find("à part : « zz-inconnu.csv » (compte " + bruno + ") : aucun compte ne porte ce nom"),
              std::string::npos)
        << table.said;
}

TEST_F(ClassFolderAccounts, ATeacherNotYetInTheGroupIsToldWhatToDo)
{
    // Puts a real student file in the folder, so the refusals below aren't about an empty one.
    ASSERT_EQ(answer(anne, 0).exitCode, 0);
    const std::string table = (homeOf(teacher) / "classe.csv").string();
    // In the group since before the session began, as the account database says.
    const ProgramRun oldSession =
        as(teacher, {SOLVANE_PROGRESS_PROGRAM, "--classe", "--exporter", table}, "--clear-groups");
    EXPECT_EQ(oldSession.exitCode, 1);
    EXPECT_NE(oldSession.output.find("permission refusée. Votre compte est dans le groupe « " + teachers
                                     + " » du dossier depuis l'ouverture de cette session : fermez la session et "
                                       "ouvrez-la de nouveau"),
              std::string::npos)
        << oldSession.output;
    // Not in the group at all.
    const ProgramRun outsider = as(bruno, {SOLVANE_PROGRESS_PROGRAM, "--classe", "--exporter", table});
    // Both refusals exit with 1, so only the message tells the two cases apart: opening a new
    // session helps the first, while the second needs an administrator.
    EXPECT_EQ(outsider.exitCode, 1);
    EXPECT_NE(outsider.output.find("Seuls les membres du groupe « " + teachers + " » du dossier le lisent : demandez à "
                                   "l'administrateur de vous y ajouter (usermod -aG " + teachers + " " + bruno + ")"),
              std::string::npos)
        << outsider.output;
}

TEST_F(ClassFolderAccounts, AStudentsFileRemovedIsMadeAgainWithEveryAnswer)
{
    ASSERT_EQ(answer(anne, 1).exitCode, 0);
    const std::string file = (folder / (anne + ".csv")).string();
    // Removed by its owner, which the sticky bit allows.
    ASSERT_EQ(as(anne, {"rm", file}).exitCode, 0);
    const ProgramRun next = answer(anne, 0);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    const std::string text = readBytes(file);
    EXPECT_EQ(text, exportOf(anne));
    // The 15 presses from before the removal are back beside the 14 new ones. Had the run copied
    // only its own answers, there would be 15 lines with the header instead of 30.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 15 + 14);
    const TeachersTable table = teachersTable();
    EXPECT_NE(table.csv.find("\r\n" + anne + ";" + anne + ";2;14/12/2026;"), std::string::npos) << table.csv;
}

TEST_F(ClassFolderAccounts, AStudentsFileCutInALineCostsTheTeacherOnlyThatLine)
{
    ASSERT_EQ(answer(anne, 1).exitCode, 0);
    const std::string file = (folder / (anne + ".csv")).string();
    const std::string whole = readBytes(file);
    // Cut in the middle of its 14th line.
    std::size_t cut = 0;
    for (int line = 0; line < 13; ++line)
        cut = whole.find('\n', cut) + 1;
    // Thirty bytes into the line, which leaves a fragment with no line end.
    cut += 30;
    ASSERT_EQ(as(anne, {"truncate", "-s", std::to_string(cut), file}).exitCode, 0);

    const ProgramRun next = answer(anne, 0);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    const std::string text = readBytes(file);
    // The next run must first close the fragment with CR LF; otherwise the next record would be
    // glued to it and lost too. The two extra bytes compared are that line end.
    EXPECT_EQ(text.substr(0, cut + 2), whole.substr(0, cut) + "\r\n") << "the cut line stays apart";
    const TeachersTable table = teachersTable();
    EXPECT_NE(table.csv.find("\r\n" + anne + ";" + anne + ";2;14/12/2026;20,0;"), std::string::npos) << table.csv;
    // The fragment is reported by its number in the file, while the row above still counts both
    // sessions.
    EXPECT_NE(table.csv.find(";1 ligne illisible ignorée (ligne 14 : la ligne a "), std::string::npos) << table.csv;
}
} // namespace
} // namespace solvane
