// SPDX-License-Identifier: GPL-3.0-or-later
// The class's assignments between real accounts (see ClassAccounts.h): the
// teacher gives one with solvane-progres, the students' programs read it,
// and nothing a student makes counts as one.

#include "ClassAccounts.h"

#include "classroom/AssignmentFolder.h"

#include <algorithm>

namespace solvane {
namespace {

using test::ProgramRun;
using test::readBytes;

// Runs the teacher's and the students' programs under separate system accounts on one class
// folder, and judges them by exit codes, printed text and the owners, modes and contents of the
// files left there. The teacher's command writes an assignment, then a student's look reads the
// folder back in another process, so the two meet only through the file system. Some tests have an
// account or root put something in the folder themselves, to see what the programs refuse. The
// base fixture makes the accounts and the folder afresh for each test.
class AssignmentAccounts : public test::ClassAccounts {
protected:
    // Returns the run unchecked, because some tests expect a refusal. The login is a parameter so
    // that a student can try too, and the default due day is far enough ahead not to pass during a
    // test.
    ProgramRun give(const std::string& login, const std::string& title, const std::string& dueDay = "2099-06-30")
    {
        return as(login, {SOLVANE_PROGRESS_PROGRAM, "--classe", folder.string(), "--nouveau-devoir", title, "--gammes",
                          "mineure-harmonique", "--niveaux", "difficile", "--questions", "10", "--note", "14",
                          "--echeance", dueDay});
    }
    // What a student's program sees after that many looks.
    ProgramRun look(const std::string& login, int looks = 1)
    {
        // All the looks happen in one process with one watch, which is what lets a test see
        // whether a message is repeated from look to look.
        return as(login, {test::testProgram("assignment_look").string(), folder.string(), std::to_string(looks)});
    }
    [[nodiscard]] std::filesystem::path assignments() const { return folder / assignmentFolderName; }
    // The one assignment file of the folder, by its name.
    [[nodiscard]] std::vector<std::filesystem::path> assignmentFiles() const
    {
        // Iterating throws when the assignments folder doesn't exist, so call this only once an
        // assignment has been given.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(assignments()))
            files.push_back(entry.path());
        // Directory order is unspecified. File names carry the id, so sorting puts the assignments
        // in the order they were given.
        std::sort(files.begin(), files.end());
        return files;
    }
    static std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }
};

TEST_F(AssignmentAccounts, TheTeachersAssignmentIsReadByEveryStudentAndChangedByNone)
{
    const ProgramRun given = give(teacher, "Mineur harmonique");
    ASSERT_EQ(given.exitCode, 0) << given.output;
    EXPECT_EQ(given.output, "Devoir « Mineur harmonique » donné jusqu'au 2099-06-30.\n");

    struct stat status {};
    // lstat doesn't follow links, so a symbolic link in the folder's place would be judged as
    // itself.
    ASSERT_EQ(::lstat(assignments().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, userId(teacher));
    EXPECT_EQ(status.st_gid, groupId(teachers));
    // The mask drops the file type bits. The leading 2 is setgid, which gives new files the
    // teachers' group; the final 5 lets students list and enter the folder but not write in it.
    EXPECT_EQ(status.st_mode & 07777, 02775u);
    const std::vector<std::filesystem::path> files = assignmentFiles();
    ASSERT_EQ(files.size(), 1U) << "no file but the assignment is left in the folder";
    ASSERT_EQ(::lstat(files[0].c_str(), &status), 0);
    // Only the owner may write the file; students can read it.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    const std::string text = readBytes(files[0]);
    // One search for the adjoining lines checks the values and their order together. The lines
    // that change from run to run, such as the id, are left out of it.
    EXPECT_NE(text.find("\ngammes=mineure-harmonique\nniveaux=difficile\nquestions=10\nnote=14\necheance=2099-06-30\n"),
              std::string::npos)
        << text;

    for (const std::string& student : {anne, bruno}) {
        const ProgramRun seen = look(student);
        EXPECT_EQ(seen.exitCode, 0);
        EXPECT_NE(seen.output.find("« Mineur harmonique » jusqu'au 2099-06-30\n"), std::string::npos) << seen.output;
        // The single line is the assignment itself, so nothing was reported as ignored.
        EXPECT_EQ(lineCount(seen.output), 1U) << seen.output;
    }
    // The path is passed as the shell's $0, so it needs no quoting inside the script.
    EXPECT_NE(as(anne, {"sh", "-c", "echo termine=2000-01-01 >> \"$0\"", files[0].string()}).exitCode, 0);
    // The -f option silences a missing file, but a refused removal still gives a non-zero exit
    // code.
    EXPECT_NE(as(anne, {"rm", "-f", files[0].string()}).exitCode, 0);
    EXPECT_NE(as(anne, {"touch", (assignments() / "devoir-99999999-999999.txt").string()}).exitCode, 0);
    // Students may create files in the class folder, so the destination is open to them; it is
    // taking the file out of the assignments folder that must fail.
    EXPECT_NE(as(anne, {"mv", files[0].string(), (folder / "vole.txt").string()}).exitCode, 0);
    EXPECT_EQ(readBytes(files[0]), text);
    EXPECT_NE(give(anne, "Faux devoir").exitCode, 0) << "a student gives no assignment";
    // The student's attempt must leave no file behind either.
    EXPECT_EQ(assignmentFiles().size(), 1U);
}

TEST_F(AssignmentAccounts, ANewAssignmentReplacesTheCurrentOneAndTheTeacherEndsIt)
{
    ASSERT_EQ(give(teacher, "Premier").exitCode, 0);
    // Ids are the second the assignment is given.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(give(teacher, "Second").exitCode, 0);
    const std::vector<std::filesystem::path> files = assignmentFiles();
    ASSERT_EQ(files.size(), 2U);
    // The search stops at "20", the start of the year, because the day depends on when the test
    // runs.
    EXPECT_NE(readBytes(files[0]).find("\ntermine=20"), std::string::npos) << "the first ends when the second comes";
    EXPECT_NE(look(anne).output.find("« Second »"), std::string::npos);

    const ProgramRun ended = as(teacher, {SOLVANE_PROGRESS_PROGRAM, "--classe", folder.string(), "--fin-devoir"});
    ASSERT_EQ(ended.exitCode, 0) << ended.output;
    // An ended assignment is still the newest one found, so the look shows it with its end day
    // rather than "aucun devoir".
    EXPECT_NE(look(anne).output.find("« Second » jusqu'au 2099-06-30 terminé le 20"), std::string::npos);
    // Both assignments have ended by now, so a second request finds nothing to end and must report
    // it.
    const ProgramRun again = as(teacher, {SOLVANE_PROGRESS_PROGRAM, "--classe", folder.string(), "--fin-devoir"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.output, "solvane-progres : aucun devoir en cours\n");
}

TEST_F(AssignmentAccounts, AFolderPlantedByAStudentIsIgnoredAndSaidOnce)
{
    // Students may create in the class folder: one makes "devoirs" first,
    // with an assignment of their own in it.
    ASSERT_EQ(as(bruno, {"sh", "-c",
                         "mkdir -m 0755 \"$0\" && printf '[devoir]\\nidentifiant=1\\ntitre=Rien\\ngammes=majeure\\n"
                         "niveaux=facile\\nquestions=1\\nnote=0\\necheance=2099-01-01\\ndonne=2020-01-01\\n' "
                         "> \"$0/devoir-1.txt\"",
                         assignments().string()})
                  .exitCode,
              0);
    // The whole output of three looks is compared: one message, then no assignment, so a message
    // repeated at the second or third look would fail.
    const ProgramRun seen = look(anne, 3);
    EXPECT_EQ(seen.output, "devoir ignoré : " + assignments().string() + " : appartient à " + bruno
                               + ", qui n'est pas du groupe du dossier de classe\naucun devoir\n");

    // The class folder's sticky bit keeps the teacher from renaming or removing a folder that
    // bruno owns, so giving has to fail with an explanation.
    const ProgramRun refused = give(teacher, "Mineur harmonique");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("seul root peut l'enlever"), std::string::npos) << refused.output;
}

TEST_F(AssignmentAccounts, FilesInTheTeachersFolderCountOnlyWhenTheTeachersAndSafe)
{
    ASSERT_EQ(give(teacher, "Vrai").exitCode, 0);
    const std::filesystem::path real = assignmentFiles().front();
    const std::string text = readBytes(real);
    // What a student could not make here, made by root as a careless setup
    // would let it be: later ids, so that each would be the newest.
    const auto plant = [&](const std::string& id, uid_t owner, mode_t mode) {
        // The copy differs from the genuine assignment only in its id, so a refusal can come only
        // from its owner or mode.
        const std::filesystem::path file = assignments() / assignmentFileName(id);
        std::string planted = text;
        planted.replace(planted.find("identifiant="), planted.find('\n', planted.find("identifiant=")) - planted.find("identifiant="), "identifiant=" + id);
        test::writeBytes(file, planted);
        EXPECT_EQ(::chown(file.c_str(), owner, groupId(teachers)), 0);
        EXPECT_EQ(::chmod(file.c_str(), mode), 0);
    };
    // This one has a harmless mode but a student as owner; the next has the right owner but can be
    // written by everyone.
    plant("29990101-000001", userId(bruno), 0644);
    plant("29990101-000002", userId(teacher), 0666);
    // The link leads to the genuine assignment and lchown gives the link itself to the teacher, so
    // being a link is all that's left to refuse.
    std::filesystem::create_symlink(real, assignments() / assignmentFileName("29990101-000003"));
    ASSERT_EQ(::lchown((assignments() / assignmentFileName("29990101-000003")).c_str(), userId(teacher), groupId(teachers)), 0);

    const ProgramRun seen = look(anne, 2);
    EXPECT_NE(seen.output.find("devoir-29990101-000001.txt : appartient à " + bruno), std::string::npos) << seen.output;
    EXPECT_NE(seen.output.find("devoir-29990101-000002.txt : modifiable par tous"), std::string::npos) << seen.output;
    EXPECT_NE(seen.output.find("devoir-29990101-000003.txt : lien symbolique"), std::string::npos) << seen.output;
    EXPECT_NE(seen.output.find("« Vrai »"), std::string::npos) << seen.output;
    // Three refusals and the assignment make four lines; repeating the refusals at the second look
    // would make seven.
    EXPECT_EQ(lineCount(seen.output), 4U) << "each said once over two looks: " << seen.output;
}

} // namespace
} // namespace solvane
