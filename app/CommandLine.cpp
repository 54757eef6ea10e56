// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

namespace solvane {

namespace {

// Turns the program's arguments into one CommandLine value, then settles whether and how an
// exercise may begin. Export, help, version and diagnostic options are recognised only in first
// place and decide the result alone; otherwise a loop gathers the exercise options. Reading stops
// at the first error, which comes back as a mistake action with French text, so a caller tests the
// action before the other fields. Reading checks only that a kind or level is a known word;
// notOpenedProblem compares it with what is opened and belongs before firstSeries, which does not
// check.
constexpr std::string_view revisionOption = "--revision";
constexpr std::string_view kindOption = "--gamme";
constexpr std::string_view levelOption = "--niveau";
constexpr std::string_view exportOption = "--export-historique";
constexpr std::string_view helpOption = "--help";
constexpr std::string_view shortHelpOption = "-h";
constexpr std::string_view versionOption = "--version";
constexpr std::string_view diagnosticOption = "--diagnostic";

// A fresh result: a kind or level already read is dropped, leaving only the message.
CommandLine mistake(const std::string& message)
{
    return {CommandLine::Action::mistake, message + " (« solvane --help » donne les options)", {}, {}};
}

} // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments)
{
    if (arguments.empty())
        return {};
    const std::string_view option = arguments.front();
    // Cannot wrap below zero, since the empty case has returned above.
    const std::size_t extra = arguments.size() - 1;
    if (option == exportOption) {
        if (extra != 1)
            return mistake(std::string(exportOption) + " demande un seul argument, le fichier CSV à écrire");
        return {CommandLine::Action::exportHistory, std::string(arguments[1]), {}, {}};
    }
    if (option == helpOption || option == shortHelpOption || option == versionOption || option == diagnosticOption) {
        if (extra != 0)
            return mistake(std::string(option) + " ne prend pas d'argument");
        CommandLine::Action action = CommandLine::Action::help;
        if (option == versionOption)
            action = CommandLine::Action::version;
        else if (option == diagnosticOption)
            action = CommandLine::Action::diagnostic;
        return {action, {}, {}, {}};
    }
    // The exercise's own options, in any order, each once.
    CommandLine exercise;
    // A window-less option after the first place ends here as unknown: "--revision --help" is
    // refused at "--help".
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view name = arguments[at];
        if (name == revisionOption) {
            // The action doubles as the mark that the option was seen, as nothing else in the loop
            // changes it.
            if (exercise.action == CommandLine::Action::revision)
                return mistake(std::string(revisionOption) + " est donnée deux fois");
            exercise.action = CommandLine::Action::revision;
            continue;
        }
        if (name != kindOption && name != levelOption)
            return mistake("option inconnue : " + std::string(name));
        // Must come before the increment below, which would read past the end when the option is
        // last.
        if (at + 1 == arguments.size())
            return mistake(std::string(name) + " demande un argument");
        // Steps over the value too: in "--gamme majeure --revision", at goes from 0 to 1 here, and
        // the loop moves it to 2. The next word is taken whatever it looks like, so "--gamme
        // --revision" reports an unknown kind.
        const std::string_view word = arguments[++at];
        if (name == kindOption) {
            if (exercise.scaleKind)
                return mistake(std::string(kindOption) + " est donnée deux fois");
            exercise.scaleKind = scaleKindOfWord(word);
            if (!exercise.scaleKind)
                return mistake("type de gamme inconnu : « " + std::string(word)
                               + " » (majeure, mineure-harmonique, mineure-melodique-ascendante ou "
                                 "mineure-melodique-descendante)");
        } else {
            // Tests whether a level is present, not its value: a stored false still counts as
            // given.
            if (exercise.hardLevel)
                return mistake(std::string(levelOption) + " est donnée deux fois");
            exercise.hardLevel = levelOfWord(word);
            if (!exercise.hardLevel)
                return mistake("niveau inconnu : « " + std::string(word) + " » (facile ou difficile)");
        }
    }
    return exercise;
}

std::string notOpenedProblem(const CommandLine& commandLine, const OpenedItems& opened)
{
    // The kind is looked at first, so when both are closed only the kind is reported.
    if (commandLine.scaleKind && !opened.opensKind(*commandLine.scaleKind))
        return "la gamme « " + std::string(scaleKindWord(*commandLine.scaleKind))
               + " » n'est pas ouverte (réglage [exercice] gammes= de solvane.conf, ou un devoir)";
    if (commandLine.hardLevel && !opened.opensLevel(*commandLine.hardLevel))
        return "le niveau « " + std::string(levelWord(*commandLine.hardLevel))
               + " » n'est pas ouvert (réglage [exercice] niveaux= de solvane.conf, ou un devoir)";
    return {};
}

SeriesChoice firstSeries(const CommandLine& commandLine, const OpenedItems& opened)
{
    SeriesChoice first = firstOpenedSeries(opened);
    // Each part is replaced on its own: with only a level asked for, the kind stays that of
    // firstOpenedSeries.
    first.scaleKind = commandLine.scaleKind.value_or(first.scaleKind);
    first.hardLevel = commandLine.hardLevel.value_or(first.hardLevel);
    return first;
}

std::string helpText()
{
    return "Utilisation : solvane [OPTION]\n"
           "Construction de gammes sur le clavier : un exercice de gammes sur un clavier de piano.\n"
           "\n"
           "Options :\n"
           "  --gamme TYPE                 commence par ce type de gamme : majeure,\n"
           "                               mineure-harmonique, mineure-melodique-ascendante ou\n"
           "                               mineure-melodique-descendante (s'il est ouvert)\n"
           "  --niveau NIVEAU              commence à ce niveau : facile ou difficile (s'il est\n"
           "                               ouvert)\n"
           "  --revision                   une série de révision : les toniques viennent de\n"
           "                               l'historique, les points faibles plus souvent, et\n"
           "                               chaque erreur est expliquée en une phrase\n"
           "  --export-historique FICHIER  écrit l'historique des réponses en CSV dans FICHIER,\n"
           "                               sans ouvrir de fenêtre\n"
           "  --diagnostic                 dit ce que le programme voit du son de la machine\n"
           "                               (sorties MIDI, synthétiseur, claviers, serveurs),\n"
           "                               sans ouvrir de fenêtre\n"
           "  -h, --help                   affiche cette aide\n"
           "  --version                    affiche la version\n";
}

} // namespace solvane
