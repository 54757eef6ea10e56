// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "../exercise/RecordingView.h"

#include "classroom/Assignment.h"
#include "classroom/ClassFolderCopy.h"
#include "classroom/ClassReport.h"
#include "classroom/ClassTable.h"
#include "exercise/ExerciseEngine.h"
#include "history/HistoryExport.h"
#include "history/HistoryRecorder.h"
#include "midi/MidiPlayer.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <algorithm>


namespace solvane::test {
namespace {

constexpr int lowestKey = 53;
constexpr int highestKey = 76;
constexpr int lastNameIndex = 35;

// Tries every key of the picture, lowest first, until the degree is found,
// then every name of the grid the same way: wrong presses of every sort.
void answerByTrying(ExerciseEngine& engine)
{
    while (engine.phase() == Phase::Keys) {
        const int degree = engine.state().degree;
        for (int key = lowestKey; key <= highestKey && engine.state().degree == degree; ++key)
            engine.pressKey(key);
    }
    while (engine.phase() == Phase::Names) {
        const int degree = engine.state().degree;
        for (int name = 1; name <= lastNameIndex && engine.state().degree == degree; ++name)
            engine.pressName(name);
    }
}

// As a student who is nearly there: each key tried upwards from the one
// before, each name from a little before the one before along the grid.
void answerNearly(ExerciseEngine& engine)
{
    int key = engine.state().tonicNote;
    while (engine.phase() == Phase::Keys) {
        const int degree = engine.state().degree;
        while (engine.state().degree == degree)
            engine.pressKey(++key);
    }
    int name = engine.state().tonicIndex;
    while (engine.phase() == Phase::Names) {
        const int degree = engine.state().degree;
        for (name = std::max(1, name - 6); engine.state().degree == degree; ++name)
            engine.pressName(name);
        --name;
    }
}

class StoredFormats : public HistoryTest {
protected:
    // Every table of the history, row by row; the test's own folder, which
    // the class copy's tables name, written as "<dossier>".
    [[nodiscard]] std::string dumpOf(const std::filesystem::path& database) const;
};

std::string StoredFormats::dumpOf(const std::filesystem::path& database) const
{
    std::string dump;
    for (const std::string& version : rowsOf(database, "PRAGMA user_version"))
        dump += "user_version " + version + "\n";
    for (const std::string& table : rowsOf(
             database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        dump += "table " + table + "\n";
        for (const std::string& row : rowsOf(database, "SELECT * FROM " + table + " ORDER BY rowid"))
            dump += row + "\n";
    }
    const std::string folder = root.path().string();
    for (std::size_t at = dump.find(folder); at != std::string::npos; at = dump.find(folder, at))
        dump.replace(at, folder.size(), "<dossier>");
    return dump;
}

// Series of every sort, wrong presses of every sort, a class assignment, a
// question cut short and a series with no mark, as a student makes them:
// every file they end in holds, byte for byte, what the program wrote
// before its music values had types (the files in stored/, written by this
// same series with the code of commit 4c70d79).
TEST_F(StoredFormats, StayByteForByteWhatTheyWere)
{
    const std::filesystem::path fixtures = std::filesystem::path(SOLVANE_STORED_FIXTURES);
    const auto expectStored = [&](const char* name, const std::string& bytes) {
        EXPECT_EQ(bytes, readBytes(fixtures / name)) << name;
    };

    const std::filesystem::path classFolder = root.path() / "classe";
    std::filesystem::create_directory(classFolder);
    const std::filesystem::path results = root.path() / "Ardenza" / "results.txt";
    {
        ClassFolderCopy copy(ClassFolderCopySettings{database, classFolder, "anne", log.sink(),
                                                     std::chrono::milliseconds(10)});
        HistoryRecorderOptions options = quickOptions();
        options.written = [&copy] { copy.historyWritten(); };
        auto recorder = std::make_unique<HistoryRecorder>(database, options);
        VirtualClock clock{LocalDateTime{2026, 12, 17, 10, 15, 42, 0}};
        RecordingOutputs outputs{clock};
        MidiPlayer midi{clock, outputs, [](std::string_view) {}};
        testing::RecordingView view;
        ExerciseEngine engine(clock, midi, view, LocaleFormats::named("C"),
                              {root.path() / "Ardenza", results}, recorder.get());
        engine.start();
        // Major, easy: a question answered, one left in the keyboard phase, one answered.
        engine.askQuestion();
        answerByTrying(engine);
        engine.askQuestion();
        for (int key = lowestKey; key < lowestKey + 3; ++key)
            engine.pressKey(key);
        engine.askQuestion();
        answerNearly(engine);
        // Harmonic minor under a class assignment, easy then hard.
        engine.chooseScaleKind(ScaleKind::HarmonicMinor);
        AssignmentInForce assignment{"20261217-101500", {}};
        assignment.items.kinds[positionOf(ScaleKind::HarmonicMinor)] = true;
        assignment.items.levels[0] = true;
        engine.setAssignment(assignment);
        engine.askQuestion();
        answerNearly(engine);
        engine.chooseLevel(true);
        engine.askQuestion();
        answerNearly(engine);
        // Marks reset, then a melodic minor question left unanswered.
        engine.resetMarks();
        engine.chooseScaleKind(ScaleKind::MelodicMinorDescending);
        engine.askQuestion();
        engine.quit();
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
        ASSERT_TRUE(copy.waitUntilCopied(writeLimit));
    }
    expectStored("results.txt", readBytes(results));
    expectStored("history.txt", dumpOf(database));
    const std::filesystem::path csv = root.path() / "export.csv";
    ASSERT_EQ(exportHistoryCsv(database, csv), std::nullopt);
    expectStored("export.csv", readBytes(csv));
    // The class copy holds exactly what the export writes.
    expectStored("export.csv", readBytes(classFolder / classFileName("anne")));

    const AssignmentReading given = assignmentFromRequest(
        {"Gammes mineures", "mineure-harmonique", "facile", "3", "12", "2026-12-24"},
        LocalDateTime{2026, 12, 17, 10, 15, 0, 0});
    ASSERT_TRUE(given.assignment) << given.problem;
    expectStored("assignment.txt", assignmentText(*given.assignment));

    // The tally keeps the file's time: a fixed one, as the fixture's.
    std::filesystem::last_write_time(classFolder / classFileName("anne"),
                                     std::filesystem::file_time_type(std::chrono::hours(500000)));
    std::optional<StudentTally> kept;
    ClassStudent student = readClassStudentFile(classFolder / classFileName("anne"), CalendarDay{2026, 12, 18}, kept,
                                                64ULL << 20, &*given.assignment);
    ASSERT_TRUE(kept);
    expectStored("tally.txt", kept->toText());
    student.login = "anne";
    student.name = "Anne Noël";
    ClassReport report;
    report.folder = classFolder;
    report.students.push_back(student);
    report.assignment = given.assignment;
    // Made before the types, but for its marks: cut to one decimal as the
    // student's panel cuts them since (4,5 where the table rounded to 4,6).
    expectStored("class-table.csv", classTableCsv(report));
}

} // namespace
} // namespace solvane::test
