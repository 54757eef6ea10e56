// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "../exercise/RecordingView.h"

#include "exercise/ExerciseEngine.h"
#include "history/HistoryExport.h"
#include "history/HistoryRecorder.h"
#include "midi/MidiPlayer.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace solvane::test {
namespace {

// Plays one whole question through the real engine and compares the exported rows with the keys
// and names pressed. The engine hands its judgements to the recorder, which writes them to the
// database; the export then turns the database into a CSV file that the test takes apart again.
// The order matters: quit the engine, wait for the recorder, then export.
class EngineHistory : public HistoryTest {};

// A question on DO major driven through the engine, with a wrong key and a
// name given too early: the export then holds one row per judged press.
TEST_F(EngineHistory, EveryJudgedPressOfAQuestionBecomesOneCsvRow)
{
    std::unique_ptr<HistoryRecorder> recorder = makeRecorder();
    VirtualClock clock{LocalDateTime{2026, 12, 17, 10, 15, 42, 0}};
    RecordingOutputs outputs{clock};
    MidiPlayer midi{clock, outputs, [](std::string_view) {}};
    testing::RecordingView view;
    // The engine gets a plain pointer to the recorder, which is declared first and so outlives it.
    ExerciseEngine engine(clock, midi, view, LocaleFormats::named("C"),
                          {root.path() / "Ardenza", root.path() / "Ardenza" / "results.txt"}, recorder.get());
    engine.start();
    // Asks again until the tonic is DO, number 16, the same number that pressName receives last
    // for DO.
    for (int attempt = 0; attempt < 7 && engine.state().tonicIndex != 16; ++attempt)
        engine.askQuestion();
    ASSERT_EQ(engine.state().tonicIndex, 16) << "no question on DO within a cycle";

    // 63 is the wrong key, given where 62 is expected: the engine stays on degree 2 until 62
    // comes, so eight keys cover degrees 2 to 8.
    for (const int key : {63, 62, 64, 65, 67, 69, 71, 72})
        engine.pressKey(key);
    // 20 is MI, played while RE is due, then again in its own place.
    for (const int name : {20, 18, 20, 15, 17, 19, 21, 16})
        engine.pressName(name);
    engine.quit();
    // Without this wait the export could miss presses not yet written.
    ASSERT_TRUE(recorder->waitUntilWritten(std::chrono::seconds(10)));

    const std::filesystem::path csv = root.path() / "export.csv";
    ASSERT_EQ(exportHistoryCsv(database, csv), std::nullopt);
    std::ifstream file(csv, std::ios::binary);
    std::vector<std::string> columns;
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "\xEF\xBB\xBFhorodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms;devoir\r");
    while (std::getline(file, line)) {
        // From the tonic to the verdict: what the engine judged.
        std::stringstream fields(line);
        std::vector<std::string> field;
        for (std::string each; std::getline(fields, each, ';');)
            field.push_back(each);
        // The assignment is empty here, yet twelve fields come out: getline leaves the carriage
        // return, which becomes the last field. Without it the split would stop at eleven.
        ASSERT_EQ(field.size(), 12u) << line;
        EXPECT_EQ(field[2], "Gamme Majeure");
        EXPECT_EQ(field[3], "Facile");
        // Time, series and thinking time are left out of the comparison.
        columns.push_back(field[4] + " " + field[5] + " " + field[6] + " " + field[7] + " " + field[8] + " "
                          + field[9]);
    }
    const std::vector<std::string> expected{
        "DO clavier 2 62 63 0", "DO clavier 2 62 62 1", "DO clavier 3 64 64 1", "DO clavier 4 65 65 1",
        "DO clavier 5 67 67 1", "DO clavier 6 69 69 1", "DO clavier 7 71 71 1", "DO clavier 8 72 72 1",
        "DO noms 2 RE MI 0",    "DO noms 2 RE RE 1",    "DO noms 3 MI MI 1",    "DO noms 4 FA FA 1",
        "DO noms 5 SOL SOL 1",  "DO noms 6 LA LA 1",    "DO noms 7 SI SI 1",    "DO noms 8 DO DO 1",
    };
    EXPECT_EQ(columns, expected);
}

} // namespace
} // namespace solvane::test
