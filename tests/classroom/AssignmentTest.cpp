// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/Assignment.h"
#include "classroom/AssignmentFolder.h"
#include "classroom/AssignmentFollower.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sys/stat.h>

namespace solvane {
namespace {

// Takes a class assignment through its life: a teacher's typed request becomes an Assignment or a
// named problem, the Assignment becomes text and is read back, and that text is kept in a class
// folder where it is given, replaced, ended and followed. The cases share one valid request and
// one fixed moment of giving, and the refusal cases break one thing each, so an expected message
// has one cause. The folder commands return an empty string on success and a French sentence
// otherwise. The folder cases build on their own earlier steps, so the order of their calls
// matters.
const LocalDateTime givenAt{2026, 12, 17, 14, 30, 5, 120};

AssignmentRequest harmonicMinorRequest()
{
    return {"Mineur harmonique, niveau difficile", "mineure-harmonique", "difficile", "10", "14", "2026-12-24"};
}

Assignment harmonicMinor()
{
    const AssignmentReading reading = assignmentFromRequest(harmonicMinorRequest(), givenAt);
    // A non-fatal check, because a function that returns a value cannot use ASSERT. On failure the
    // problem is printed and an empty Assignment goes back, so the caller's comparisons fail
    // instead of value() throwing.
    EXPECT_TRUE(reading.assignment.has_value()) << reading.problem;
    return reading.assignment.value_or(Assignment{});
}

TEST(Assignment, ItsKindsAndLevelsAreSaidAsTheMenuSaysThem)
{
    struct Case {
        const char* kinds;
        const char* levels;
        const char* words;
    };
    // The words follow a fixed order, not the request's: "mineure-harmonique, majeure" comes out
    // with Majeure first. The space after a comma is accepted, and the last item of a list is
    // joined with "et".
    const Case cases[] = {
        {"mineure-melodique-descendante", "facile, difficile",
         "Gamme mineure (mélodique descendant), niveaux facile et difficile"},
        {"majeure", "facile", "Gamme Majeure, niveau facile"},
        {"mineure-harmonique, majeure", "difficile", "Gamme Majeure et Gamme mineure harmonique, niveau difficile"},
        {"toutes", "tous",
         "Gamme Majeure, Gamme mineure harmonique, Gamme mineure (mélodique ascendant) et Gamme mineure "
         "(mélodique descendant), niveaux facile et difficile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds);
        const AssignmentReading reading = assignmentFromRequest({"Devoir", c.kinds, c.levels, "10", "14", "2026-12-24"}, givenAt);
        ASSERT_TRUE(reading.assignment.has_value()) << reading.problem;
        EXPECT_EQ(itemsInWords(reading.assignment->items), c.words);
    }
}

TEST(Assignment, ARequestBecomesTheAssignmentItsTextAndBack)
{
    const Assignment assignment = harmonicMinor();
    // The id is givenAt down to the second, 2026-12-17 14:30:05; its 120 milliseconds are dropped.
    EXPECT_EQ(assignment.id, "20261217-143005");
    EXPECT_EQ(assignment.givenDay, "2026-12-17");
    // The whole text is compared, so a change in the order of keys or in the first comment line
    // shows here. An assignment that has not ended still writes its "termine=" key, with nothing
    // after it.
    EXPECT_EQ(assignmentText(assignment), "# Devoir de la classe, écrit par solvane-progres\n"
                                          "[devoir]\n"
                                          "identifiant=20261217-143005\n"
                                          "titre=Mineur harmonique, niveau difficile\n"
                                          "gammes=mineure-harmonique\n"
                                          "niveaux=difficile\n"
                                          "questions=10\n"
                                          "note=14\n"
                                          "echeance=2026-12-24\n"
                                          "donne=2026-12-17\n"
                                          "termine=\n");
    // A reading that failed holds no assignment and compares unequal, so this also checks that the
    // text was accepted.
    EXPECT_EQ(readAssignment(assignmentText(assignment)).assignment, assignment);
    Assignment ended = assignment;
    // The second round trip fills what the first left bare: an ended day, and every kind and level
    // at once.
    ended.endedDay = "2026-12-20";
    ended.items = OpenedItems::everything();
    EXPECT_EQ(readAssignment(assignmentText(ended)).assignment, ended);
}

TEST(Assignment, ATeachersMistakeIsNamed)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough since the lambdas capture nothing.
        void (*change)(AssignmentRequest&);
        const char* problem;
    };
    // Some of the less obvious refusals: a list made of a lone comma counts as empty, 2026 is not
    // a leap year and so has no 29 February, and 2026-12-16 is the day before givenAt.
    const Case cases[] = {
        {"no title", [](AssignmentRequest& r) { r.title.clear(); }, "le titre doit tenir sur une ligne, de 1 à 200 octets"},
        {"title on two lines", [](AssignmentRequest& r) { r.title = "a\nb"; },
         "le titre doit tenir sur une ligne, de 1 à 200 octets"},
        {"unknown kind", [](AssignmentRequest& r) { r.kinds = "mineure"; }, "type de gamme inconnu : « mineure »"},
        {"no kind", [](AssignmentRequest& r) { r.kinds = ""; },
         "aucun type de gamme n'est donné (majeure, mineure-harmonique, mineure-melodique-ascendante, "
         "mineure-melodique-descendante ou toutes)"},
        {"no level", [](AssignmentRequest& r) { r.levels = ","; }, "aucun niveau n'est donné (facile, difficile ou tous)"},
        {"zero questions", [](AssignmentRequest& r) { r.questions = "0"; },
         "le nombre de questions doit être un entier de 1 à 1000 : « 0 »"},
        {"questions in words", [](AssignmentRequest& r) { r.questions = "dix"; },
         "le nombre de questions doit être un entier de 1 à 1000 : « dix »"},
        {"mark over 20", [](AssignmentRequest& r) { r.mark = "21"; }, "la note doit être un entier de 0 à 20 : « 21 »"},
        {"French date", [](AssignmentRequest& r) { r.dueDay = "24/12/2026"; },
         "l'échéance doit être une date AAAA-MM-JJ : « 24/12/2026 »"},
        {"no such day", [](AssignmentRequest& r) { r.dueDay = "2026-02-29"; },
         "l'échéance doit être une date AAAA-MM-JJ : « 2026-02-29 »"},
        {"past day", [](AssignmentRequest& r) { r.dueDay = "2026-12-16"; }, "l'échéance 2026-12-16 est déjà passée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the valid request, so one case's mistake cannot reach the
        // next.
        AssignmentRequest request = harmonicMinorRequest();
        c.change(request);
        const AssignmentReading reading = assignmentFromRequest(request, givenAt);
        EXPECT_FALSE(reading.assignment.has_value());
        EXPECT_EQ(reading.problem, c.problem);
    }
    // The boundary next to "past day": 2026-12-17 is givenAt's own day, and it is still accepted.
    AssignmentRequest today = harmonicMinorRequest();
    today.dueDay = "2026-12-17";
    EXPECT_TRUE(assignmentFromRequest(today, givenAt).assignment.has_value()) << "due the day it is given";
}

TEST(Assignment, AFileThatIsNotOneIsRefusedWithItsReason)
{
    const std::string good = assignmentText(harmonicMinor());
    struct Case {
        const char* name;
        // The piece of the good text to replace; its first occurrence is the one changed, so it
        // has to be specific enough to hit the intended line.
        std::string from;
        std::string to;
        const char* problem;
    };
    // Renaming the section hides the keys beneath it, and the identifier is then the one reported.
    // The due day and the ended day share one message, so these cases do not tell the two apart.
    const Case cases[] = {
        {"id with a slash", "identifiant=20261217-143005", "identifiant=../x", "identifiant absent ou illisible"},
        {"no title", "titre=Mineur harmonique, niveau difficile", "titre=", "titre absent ou illisible"},
        {"unknown kind", "gammes=mineure-harmonique", "gammes=mineure-harmonique, blues", "gammes absentes ou illisibles"},
        {"no level", "niveaux=difficile", "niveaux=", "niveaux absents ou illisibles"},
        {"questions not a number", "questions=10", "questions=10.5", "nombre de questions absent ou illisible"},
        {"negative mark", "note=14", "note=-1", "note absente ou illisible"},
        {"due day unreadable", "echeance=2026-12-24", "echeance=2026-13-01", "date absente ou illisible"},
        {"ended day unreadable", "termine=", "termine=bientôt", "date absente ou illisible"},
        {"other section", "[devoir]", "[autre]", "identifiant absent ou illisible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = good;
        // Guards the cases against a change in the written format: without a match, replace()
        // would be given npos and throw std::out_of_range.
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const AssignmentReading reading = readAssignment(text);
        EXPECT_FALSE(reading.assignment.has_value());
        EXPECT_EQ(reading.problem, c.problem);
    }
}

TEST(Assignment, CurrentUntilItsDueDayUnlessEnded)
{
    Assignment assignment = harmonicMinor();
    EXPECT_TRUE(assignment.currentOn("2026-12-17"));
    // The due day itself still counts; the assignment stops being current on the day after.
    EXPECT_TRUE(assignment.currentOn("2026-12-24"));
    EXPECT_FALSE(assignment.currentOn("2026-12-25"));
    // Ending wins over the due day, and takes effect on the ended day itself, here six days before
    // the 24th.
    assignment.endedDay = "2026-12-18";
    EXPECT_FALSE(assignment.currentOn("2026-12-18"));
}

// The teacher's commands on a folder of this account's own.
class AssignmentFolderTest : public ::testing::Test {
protected:
    // Must stay declared before assignments, whose initialiser calls path() on it: members are
    // initialised in the order of their declaration.
    test::TemporaryFolder classFolder;
    std::filesystem::path assignments = classFolder.path() / "devoirs";
};

TEST_F(AssignmentFolderTest, GivingReplacingAndEnding)
{
    EXPECT_FALSE(lookAtAssignments(classFolder.path()).newest.has_value());
    // Nothing was ever given here, which has its own message; the end of this test gets a
    // different one when the newest assignment has already ended.
    EXPECT_EQ(endAssignment(classFolder.path(), "2026-12-17"), "aucun devoir n'a été donné dans ce dossier de classe");

    const Assignment first = harmonicMinor();
    ASSERT_EQ(giveAssignment(classFolder.path(), first), "");
    // The file's name comes from the id, so a second giving with the same id meets the existing
    // file and is refused rather than overwriting it.
    EXPECT_EQ(giveAssignment(classFolder.path(), first), "devoir-20261217-143005.txt existe déjà");
    EXPECT_EQ(lookAtAssignments(classFolder.path()).newest, first);

    AssignmentRequest request = harmonicMinorRequest();
    request.title = "Toutes les mineures";
    request.kinds = "mineure-harmonique,mineure-melodique-ascendante,mineure-melodique-descendante";
    // Given the next day at 09:00:00, so its id 20261218-090000 sorts after the first one's and it
    // becomes the newest.
    const Assignment second = assignmentFromRequest(request, {2026, 12, 18, 9, 0, 0, 0}).assignment.value();
    ASSERT_EQ(giveAssignment(classFolder.path(), second), "");
    const AssignmentLook look = lookAtAssignments(classFolder.path());
    EXPECT_EQ(look.newest, second);
    EXPECT_TRUE(look.ignored.empty());
    EXPECT_EQ(test::entriesOf(assignments),
              (std::vector<std::string>{"devoir-20261217-143005.txt", "devoir-20261218-090000.txt"}));
    // Giving the second assignment also ended the first, on the second's given day. The first file
    // is rewritten in place rather than removed.
    Assignment firstEnded = first;
    firstEnded.endedDay = "2026-12-18";
    EXPECT_EQ(readAssignment(test::readBytes(assignments / "devoir-20261217-143005.txt")).assignment, firstEnded);

    ASSERT_EQ(endAssignment(classFolder.path(), "2026-12-19"), "");
    // An ended assignment is still the newest one; it is the ended day that tells the reader it is
    // over.
    EXPECT_EQ(lookAtAssignments(classFolder.path()).newest->endedDay, "2026-12-19");
    EXPECT_EQ(endAssignment(classFolder.path(), "2026-12-19"), "aucun devoir en cours");
}

TEST_F(AssignmentFolderTest, WhatIsNotAnAssignmentIsIgnoredAndSaidOncePerWatch)
{
    ASSERT_EQ(giveAssignment(classFolder.path(), harmonicMinor()), "");
    // Both planted names carry the year 2999, later than the real assignment's, so wrongly
    // accepting either would change the newest. This one has an id that fits its name but no
    // title.
    test::writeBytes(assignments / "devoir-29990101-000000.txt", "[devoir]\nidentifiant=29990101-000000\n");
    test::writeBytes(assignments / "devoir-29990101-000001.txt",
                     assignmentText(harmonicMinor())); // its id is not its name's
    test::writeBytes(assignments / "notes.txt", "rien");
    std::vector<std::string> said;
    AssignmentWatch watch(classFolder.path(), [&said](const std::string& line) { said.push_back(line); });
    // The same watch looks three times: the answer stays the same, while each ignored file is
    // reported at the first look and not again. notes.txt is passed over without a word.
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ(watch.look().newest, harmonicMinor());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "devoir ignoré : devoir-29990101-000000.txt : titre absent ou illisible",
                        "devoir ignoré : devoir-29990101-000001.txt : son identifiant n'est pas celui de son nom"}));
}

// The student's program away from the school: what was last read is kept.
TEST_F(AssignmentFolderTest, TheFollowerKeepsTheLastAssignmentForWhenTheFolderIsAway)
{
    test::TemporaryFolder own;
    // The "solvane" folder is not made here, so the follower has to create it before it can keep
    // anything.
    const std::filesystem::path kept = own.path() / "solvane" / "devoir.txt";
    // Each call builds a new follower, as a new start of the program would, so the kept file is
    // what one call can pass on to the next.
    const auto follow = [&](const std::filesystem::path& folder) {
        std::vector<std::string> said;
        // Atomic because the callback may run on another thread than the test's.
        std::atomic<int> changes = 0;
        auto follower = std::make_unique<AssignmentFollower>(folder, kept, [&said](const std::string& line) {
            said.push_back(line);
        }, [&changes] { ++changes; });
        EXPECT_TRUE(follower->waitForLook(std::chrono::seconds(20)));
        std::optional<Assignment> latest = follower->latest();
        // Destroying the follower first means that no callback can still be adding to said when
        // its size is read below.
        follower.reset();
        EXPECT_LE(said.size(), 1U) << "a class folder that cannot be read is said once";
        return std::make_pair(latest, changes.load());
    };
    EXPECT_EQ(follow(classFolder.path()), std::make_pair(std::optional<Assignment>(), 0));
    // With nothing given there is nothing to keep, so no file appears.
    EXPECT_FALSE(std::filesystem::exists(kept));

    ASSERT_EQ(giveAssignment(classFolder.path(), harmonicMinor()), "");
    EXPECT_EQ(follow(classFolder.path()), std::make_pair(std::optional<Assignment>(harmonicMinor()), 1));
    EXPECT_EQ(readAssignment(test::readBytes(kept)).assignment, harmonicMinor());

    // A share that is not mounted: an empty folder, or none at all.
    test::TemporaryFolder unmounted;
    // An empty folder is not taken to mean that there is no assignment: the kept one is used, and
    // loading it counts as one change.
    EXPECT_EQ(follow(unmounted.path()), std::make_pair(std::optional<Assignment>(harmonicMinor()), 1));
    EXPECT_EQ(follow(unmounted.path() / "absent").first, harmonicMinor());

    ASSERT_EQ(endAssignment(classFolder.path(), "2026-12-19"), "");
    Assignment ended = harmonicMinor();
    ended.endedDay = "2026-12-19";
    EXPECT_EQ(follow(classFolder.path()).first, ended) << "the folder, when it answers, says it ended";
    // The ended version replaced the kept one during the previous call, so the student does not
    // fall back to an assignment still running.
    EXPECT_EQ(follow(unmounted.path()).first, ended);
}

} // namespace
} // namespace solvane
