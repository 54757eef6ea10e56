// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/SoundDiagnosis.h"

#include <algorithm>
#include <iterator>

namespace solvane {

namespace {

using namespace alsa_bits;

// Any one of these type bits is enough for kindOf() to say that a port makes sound.
constexpr unsigned int synthesizerTypes = typeSynth | typeSynthesizer | typeDirectSample | typeSample;

std::string yesOrNo(bool present, const char* yes, const char* no)
{
    return present ? yes : no;
}

std::string inQuotes(const std::string& text)
{
    return "« " + text + " »";
}

std::string kindOf(const AlsaPortFacts& port)
{
    // Tested first, so a port that has both a synthesizer bit and the hardware bit is reported as
    // a synthesizer, not as a plain device.
    if ((port.type & synthesizerTypes) != 0)
        return "synthétiseur, fait du son";
    // Hardware wins over application when both bits are set; with neither, the port gets the
    // neutral name.
    const std::string what = (port.type & typeHardware) != 0 ? "appareil MIDI" : (port.type & typeApplication) != 0
            ? "programme"
            : "port MIDI";
    return what + ", son type ne dit pas qu'il fait du son";
}

// The ports that a program could play on: the others' MIDI destinations.
std::vector<AlsaPortFacts> destinations(const std::vector<AlsaPortFacts>& ports)
{
    std::vector<AlsaPortFacts> found;
    std::copy_if(ports.begin(), ports.end(), std::back_inserter(found),
                 [](const AlsaPortFacts& port) { return isAlsaDestination(port); });
    return found;
}

void addList(std::string& text, const std::vector<std::string>& lines, const char* none)
{
    // An empty list still gives one line, the given word for none, so no heading in the report
    // stands without an entry.
    if (lines.empty())
        text += std::string("  ") + none + "\n";
    for (const std::string& line : lines)
        text += "  " + line + "\n";
}

std::string choiceOf(const SoundDiagnosis& diagnosis, const std::vector<std::string>& outputs)
{
    // Dereferenced unchecked: call this only when the diagnosis has a survey, as describeSound()
    // does.
    const SoundSurvey& survey = *diagnosis.survey;
    // The first output stands for the chosen one, so the caller must pass the list in order of
    // preference. The configured name only changes the reason given, not the choice.
    if (!outputs.empty()) {
        const std::string& first = outputs.front();
        return inQuotes(first)
            + (namesConfiguredOutput(first, diagnosis.configuredOutput) ? ", la sortie configurée"
                                                                        : ", la première sortie MIDI qui fait du son");
    }
    // Reached only without a MIDI output; an empty problem means that the built-in synthesizer can
    // play.
    if (survey.synthesizerProblem.empty())
        return "le synthétiseur intégré, faute de sortie MIDI qui fasse du son";
    return "aucune : pas de sortie MIDI qui fasse du son, et le synthétiseur intégré ne peut jouer ; le programme reste "
           "muet";
}

} // namespace

// Builds the report from top to bottom. The facts that need the survey are skipped when the module
// did not load, while the configured output and the problems are written in both cases.
std::string describeSound(const SoundDiagnosis& diagnosis)
{
    std::string text = "Son de Solvane : ce que le programme voit\n";
    text += "Serveur audio (PulseAudio ou PipeWire) : " + yesOrNo(diagnosis.audioServer, "présent", "absent") + "\n";
    if (!diagnosis.mayHaveSound)
        text += "Ni séquenceur ALSA, ni carte son, ni serveur audio : le programme ne charge pas son module de son et "
                "reste muet\n";
    text += "Module de son : " + yesOrNo(diagnosis.moduleLoaded, "chargé", "non chargé") + "\n";

    // Declared outside the survey block because the configured output is compared with it further
    // down. Without a survey it stays empty, so a configured name is then reported as not found.
    std::vector<std::string> outputs;
    if (diagnosis.survey) {
        const SoundSurvey& survey = *diagnosis.survey;
        // An answer from the server outweighs the socket: the socket only serves to tell a server
        // that does not respond from one that is absent.
        text += "Serveur JACK : "
            + (survey.jackServerHeard ? std::string("en marche, écouté")
                   : diagnosis.jackServer ? std::string("un socket de serveur est là, mais aucun serveur ne répond")
                                          : std::string("absent"))
            + "\n";
        text += "Séquenceur ALSA : "
            + (survey.midiSystemProblem.empty() ? std::string("présent") : survey.midiSystemProblem) + "\n";
        // Linux's ports tell their type; elsewhere the outputs have only a name.
        outputs = survey.alsaPorts.empty() ? survey.namedOutputs
                                           : alsaSystemOutputNames(survey.alsaPorts, diagnosis.configuredOutput);
        // This list is for display and is separate from the outputs above: it takes in every
        // destination port with its kind, even one whose type does not promise sound, so it can
        // name ports that are never chosen.
        std::vector<std::string> lines = survey.namedOutputs;
        for (const AlsaPortFacts& port : destinations(survey.alsaPorts))
            lines.push_back(alsaPortName(port) + " : " + kindOf(port));
        text += "Sorties MIDI :\n";
        addList(text, lines, "aucune");
    }

    // A configured name that is empty counts as none. Otherwise only the first output is compared,
    // the same one that choiceOf() reports, so that the two lines agree.
    text += "Sortie configurée ([son] sortie= ou SOLVANE_SORTIE_MIDI) : ";
    if (!diagnosis.configuredOutput || diagnosis.configuredOutput->empty())
        text += "aucune\n";
    else if (!outputs.empty() && namesConfiguredOutput(outputs.front(), diagnosis.configuredOutput))
        text += inQuotes(*diagnosis.configuredOutput) + ", trouvée : " + inQuotes(outputs.front()) + "\n";
    else
        text += inQuotes(*diagnosis.configuredOutput) + ", introuvable parmi les sorties MIDI\n";

    if (diagnosis.survey) {
        const SoundSurvey& survey = *diagnosis.survey;
        text += "Synthétiseur intégré : ";
        if (!survey.synthesizerProblem.empty())
            text += "indisponible : " + survey.synthesizerProblem + "\n";
        else
            text += "prêt, SoundFont " + inQuotes(survey.soundFont) + "\n";
        text += "Sortie choisie : " + choiceOf(diagnosis, outputs) + "\n";
        text += "Ouverture de la sortie : " + yesOrNo(diagnosis.outputOpened, "réussie", "pas de son") + "\n";
        text += "Claviers MIDI entendus :\n";
        addList(text, survey.keyboards, "aucun");
    }

    // A copy, since the input's problems are merged into it: those of loading and opening come
    // first, then the input's.
    std::vector<std::string> problems = diagnosis.problems;
    if (diagnosis.survey) {
        for (const std::string& problem : diagnosis.survey->inputProblems) {
            // Searching the growing list also removes repeats within the input's own problems: A,
            // B followed by B, C, C gives A, B, C.
            if (std::find(problems.begin(), problems.end(), problem) == problems.end())
                problems.push_back(problem);
        }
    }
    text += "Problèmes :\n";
    addList(text, problems, "aucun");
    return text;
}

} // namespace solvane
