// The class folder between real accounts (see ClassAccounts.h): each
// student's answers copied to their own file.

#include "ClassAccounts.h"

#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"

namespace solvane {
namespace {

using test::ProgramRun;
using test::readBytes;

std::string pressLines(const std::string& csv)
{
    return csv.substr(csv.find('\n') + 1);
}

class ClassFolderAccounts : public test::ClassAccounts {
protected:
    // The student's program answers one question.
    ProgramRun answer(const std::string& login, int wrongKeys) const
    {
        return as(login, {test::testProgram("class_student").string(), (homeOf(login) / "Ardenza").string(),
                          std::to_string(wrongKeys)});
    }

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

    for (const auto& [login, presses] : {std::pair{anne, 14}, std::pair{bruno, 15}}) {
        SCOPED_TRACE(login);
        const std::filesystem::path file = folder / (login + ".csv");
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, userId(login));
        EXPECT_EQ(status.st_gid, groupId(teachers)) << "the file did not take the folder's group";
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        const std::string text = readBytes(file);
        EXPECT_EQ(text, exportOf(login));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), presses + 1);
    }

    const std::string anneFile = (folder / (anne + ".csv")).string();
    EXPECT_EQ(as(teacher, {"cat", anneFile}).output, readBytes(anneFile)) << "a teacher reads the file";
    EXPECT_NE(as(bruno, {"cat", anneFile}).exitCode, 0) << "a classmate reads the file";
    EXPECT_NE(as(bruno, {"ls", folder.string()}).exitCode, 0) << "a classmate lists the folder";
    EXPECT_NE(as(bruno, {"sh", "-c", "echo faux >> \"$0\"", anneFile}).exitCode, 0) << "a classmate writes the file";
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
    // of fifteen answers gives 20 × 14 / 15.
    EXPECT_NE(text.find("\r\n" + anne + ";" + anne + ";1;14/12/2026;20,0;;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n" + bruno + ";" + bruno + ";1;14/12/2026;18,7;;"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

TEST_F(ClassFolderAccounts, AClassmatesLinkAtTheStudentsNameIsNeverFollowed)
{
    // The link leads to a file of the classmate's that the student could write.
    const std::string trap = (homeOf(bruno) / "piege.csv").string();
    const std::string planted = (folder / (anne + ".csv")).string();
    ASSERT_EQ(as(bruno, {"sh", "-c", "echo piege > \"$0\" && chmod 0666 \"$0\" && ln -s \"$0\" \"$1\"", trap, planted})
                  .exitCode,
              0);

    const ProgramRun anneRun = answer(anne, 0);
    EXPECT_EQ(anneRun.exitCode, 1);
    EXPECT_NE(anneRun.output.find("est un lien symbolique : il n'est pas suivi"), std::string::npos) << anneRun.output;
    EXPECT_EQ(readBytes(trap), "piege\n");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(std::count(anneRun.output.begin(), anneRun.output.end(), '\n'), 1) << "said once: " << anneRun.output;
    EXPECT_FALSE(pressLines(exportOf(anne)).empty()) << "the answers are in the student's own history";
}

TEST_F(ClassFolderAccounts, AnotherAccountsFileIsLeftAloneAndTheAnswersArriveOnceItIsGone)
{
    const std::string planted = (folder / (anne + ".csv")).string();
    ASSERT_EQ(as(bruno, {"sh", "-c", "echo faux > \"$0\" && chmod 0666 \"$0\"", planted}).exitCode, 0);

    const ProgramRun refused = answer(anne, 1);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("appartient à un autre compte : il n'est pas modifié"), std::string::npos)
        << refused.output;
    EXPECT_EQ(readBytes(planted), "faux\n");
    struct stat status {};
    ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, userId(bruno));
    EXPECT_EQ(status.st_mode & 07777, 0666u);

    // The teacher takes the planted file away; the next session adds both.
    std::filesystem::remove(planted);
    const ProgramRun next = answer(anne, 0);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    const std::string text = readBytes(planted);
    EXPECT_EQ(text, exportOf(anne));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 15 + 14);
}

} // namespace
} // namespace solvane
