// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/SoundDiagnosis.h"
#include "midi/SoundProblems.h"

#include <gtest/gtest.h>

#include <mutex>

#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace solvane {
namespace {

// Ports as the kernel and their programs make them (see MidiPortRulesTest.cpp).
AlsaPortFacts port(int client, std::string clientName, std::string portName, unsigned int capability, unsigned int type)
{
    // Fields not set here keep their defaults: in the expected "28:0", the 28 is the client given
    // here and the 0 is not among the arguments.
    AlsaPortFacts facts;
    facts.client = client;
    facts.clientName = std::move(clientName);
    facts.portName = std::move(portName);
    facts.capability = capability;
    facts.type = type;
    return facts;
}

// Three ports for the rows to combine. The texts expected below call fluidSynth a synthesizer that
// makes sound and say of digitalPiano that its type does not tell, so the choice between them
// rests on these facts and not on their order in the list.
const AlsaPortFacts fluidSynth = port(128, "FLUID Synth (4121)", "Synth input port (4121:0)", 0x42, 0x140006);
const AlsaPortFacts digitalPiano = port(28, "Digital Piano", "Digital Piano MIDI 1", 0x7F, 0x90002);
const AlsaPortFacts midiThrough = port(14, "Midi Through", "Midi Through Port-0", 0x63, 0xA0002);

// An empty synthesizerProblem means that the built-in synthesizer is ready; a text there becomes
// the reason given for its being unavailable.
SoundSurvey survey(std::vector<AlsaPortFacts> ports, std::string synthesizerProblem = {})
{
    SoundSurvey seen;
    seen.alsaPorts = std::move(ports);
    // Quoted word for word in the row where the built-in synthesizer is ready, so the two must
    // change together.
    seen.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    seen.synthesizerProblem = std::move(synthesizerProblem);
    return seen;
}

// A computer where sound works, as a starting point for the rows. Passing no survey also marks the
// module as not loaded, so the two stay consistent.
SoundDiagnosis machine(std::optional<SoundSurvey> seen, std::optional<std::string> configured = std::nullopt)
{
    SoundDiagnosis diagnosis;
    diagnosis.mayHaveSound = true;
    diagnosis.audioServer = true;
    diagnosis.moduleLoaded = seen.has_value();
    diagnosis.survey = std::move(seen);
    diagnosis.configuredOutput = std::move(configured);
    diagnosis.outputOpened = true;
    return diagnosis;
}

struct DiagnosisCase {
    std::string_view name;
    SoundDiagnosis diagnosis;
    std::vector<std::string> lines; // each found whole in the text

    friend void PrintTo(const DiagnosisCase& row, std::ostream* out) { *out << row.name; }
};

class DescribedSound : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(DescribedSound, SaysWhatIsUsedAndWhy)
{
    const std::string text = describeSound(GetParam().diagnosis);
    // The newlines on both sides demand a whole line: "  aucun" is not found inside "  aucune".
    // Lines are looked up separately, so neither their order nor extra lines in the text are
    // checked.
    for (const std::string& line : GetParam().lines)
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << "missing: " << line << "\nin:\n" << text;
}

// No ports, but a keyboard and two sorts of problem: the sequencer's is expected on the
// sequencer's own line, the input's indented under the heading for problems.
SoundDiagnosis withKeyboardAndProblem()
{
    SoundSurvey seen = survey({});
    seen.midiSystemProblem = "il n'y a pas de séquenceur ALSA sur cette machine";
    seen.keyboards = {"vmpk:out"};
    seen.inputProblems = {"aucun serveur JACK ne tourne"};
    SoundDiagnosis diagnosis = machine(seen);
    diagnosis.jackServer = true; // another account's server: this one's input reaches none
    return diagnosis;
}

// The opposite of machine(): no survey and the signs of sound switched off, so the text has to
// explain why the program stays silent.
SoundDiagnosis withoutModule()
{
    SoundDiagnosis diagnosis = machine(std::nullopt);
    diagnosis.mayHaveSound = false;
    diagnosis.audioServer = false;
    diagnosis.outputOpened = false;
    // Kept in the diagnosis itself, as there is no survey to carry it.
    diagnosis.problems = {"le module de son ne se charge pas : introuvable"};
    return diagnosis;
}

// Together the rows fix an order of choice: a configured output that is found, then the first
// output that makes sound, then the built-in synthesizer, then silence. In the first row the piano
// stands before FLUID Synth in the list and is passed over; in the second it is chosen, though it
// comes last, because "Digital Piano" is configured and is part of its full name.
INSTANTIATE_TEST_SUITE_P(
    Machines, DescribedSound,
    ::testing::Values(
        DiagnosisCase{"ASoftwareSynthesizerIsChosen",
                      machine(survey({digitalPiano, fluidSynth, midiThrough})),
                      {"Sorties MIDI :",
                       "  Digital Piano:Digital Piano MIDI 1 28:0 : appareil MIDI, son type ne dit pas qu'il fait du son",
                       "  FLUID Synth (4121):Synth input port (4121:0) 128:0 : synthétiseur, fait du son",
                       "Sortie configurée ([son] sortie= ou SOLVANE_SORTIE_MIDI) : aucune",
                       "Sortie choisie : « FLUID Synth (4121):Synth input port (4121:0) 128:0 », la première sortie "
                       "MIDI qui fait du son",
                       "Serveur JACK : absent", "Claviers MIDI entendus :", "  aucun", "Problèmes :"}},
        DiagnosisCase{"TheConfiguredPianoIsFoundAndChosen",
                      machine(survey({fluidSynth, digitalPiano}), "Digital Piano"),
                      {"Sortie configurée ([son] sortie= ou SOLVANE_SORTIE_MIDI) : « Digital Piano », trouvée : "
                       "« Digital Piano:Digital Piano MIDI 1 28:0 »",
                       "Sortie choisie : « Digital Piano:Digital Piano MIDI 1 28:0 », la sortie configurée"}},
        DiagnosisCase{"TheConfiguredPianoIsAbsentTheSynthesizerPlays",
                      machine(survey({}), "Digital Piano"),
                      {"Sortie configurée ([son] sortie= ou SOLVANE_SORTIE_MIDI) : « Digital Piano », introuvable "
                       "parmi les sorties MIDI",
                       "Sorties MIDI :", "  aucune",
                       "Synthétiseur intégré : prêt, SoundFont « /usr/share/sounds/sf2/TimGM6mb.sf2 »",
                       "Sortie choisie : le synthétiseur intégré, faute de sortie MIDI qui fasse du son"}},
        DiagnosisCase{"NothingCanPlay",
                      machine(survey({}, "aucune sortie audio ne s'ouvre")),
                      {"Synthétiseur intégré : indisponible : aucune sortie audio ne s'ouvre",
                       "Sortie choisie : aucune : pas de sortie MIDI qui fasse du son, et le synthétiseur intégré ne "
                       "peut jouer ; le programme reste muet"}},
        DiagnosisCase{"KeyboardsAndTheReasonsForWhatIsMissing",
                      withKeyboardAndProblem(),
                      {"Serveur JACK : un socket de serveur est là, mais aucun serveur ne répond", "Séquenceur ALSA : il n'y a pas de séquenceur ALSA sur cette machine",
                       "Claviers MIDI entendus :", "  vmpk:out", "Problèmes :", "  aucun serveur JACK ne tourne"}},
        DiagnosisCase{"NoModule",
                      withoutModule(),
                      {"Serveur audio (PulseAudio ou PipeWire) : absent",
                       "Ni séquenceur ALSA, ni carte son, ni serveur audio : le programme ne charge pas son module de "
                       "son et reste muet",
                       "Module de son : non chargé", "  le module de son ne se charge pas : introuvable"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The third call repeats the first with another text in between, so a problem is compared with
// those said earlier and not just with the last one.
TEST(SoundProblemsTest, EachProblemIsSaidOnceOnALineOfItsOwn)
{
    std::vector<std::string> lines;
    SoundProblems problems([&lines](std::string_view line) { lines.emplace_back(line); });
    problems.say("aucun serveur JACK ne tourne");
    problems.say("la sortie MIDI « USB piano » est apparue mais ne s'ouvre pas : occupée");
    problems.say("aucun serveur JACK ne tourne");

    // The prefix "solvane : son : " is added by SoundProblems; callers pass the bare reason.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "solvane : son : aucun serveur JACK ne tourne",
                         "solvane : son : la sortie MIDI « USB piano » est apparue mais ne s'ouvre pas : occupée"}));
    EXPECT_EQ(problems.said().size(), 2U);
}

// Four threads say the same 100 texts, 400 calls in all, so repeats and new problems arrive mixed.
// The expected result needs mostProblems to be below 100; otherwise the limit is not passed and
// the closing line does not come.
TEST(SoundProblemsTest, ManyThreadsSayManyProblemsAndTheCountStaysBounded)
{
    std::vector<std::string> lines;
    std::mutex linesMutex;
    SoundProblems problems([&](std::string_view line) {
        // Reporters on several threads may reach this callback, and the vector has no protection
        // of its own.
        const std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    std::vector<std::thread> reporters;
    for (int reporter = 0; reporter < 4; ++reporter) {
        reporters.emplace_back([&problems] {
            for (int problem = 0; problem < 100; ++problem)
                problems.say("la source ALSA « Clavier " + std::to_string(problem) + " » ne peut être écoutée");
        });
    }
    // After the joins no reporter can still write, so the lines are read below without the lock.
    for (std::thread& reporter : reporters)
        reporter.join();

    // One more than the limit: the extra line is the closing one, which announces that further
    // problems are no longer said. A wrong count stops the test here, before back() could be
    // called on an empty list.
    ASSERT_EQ(lines.size(), SoundProblems::mostProblems + 1);
    EXPECT_EQ(lines.back(), "solvane : son : les autres problèmes du son ne sont plus signalés");
}

} // namespace
} // namespace solvane
