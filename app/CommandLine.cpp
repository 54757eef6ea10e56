#include "app/CommandLine.h"

namespace solvane {

namespace {

constexpr std::string_view revisionOption = "--revision";
constexpr std::string_view exportOption = "--export-historique";
constexpr std::string_view helpOption = "--help";
constexpr std::string_view shortHelpOption = "-h";
constexpr std::string_view versionOption = "--version";
constexpr std::string_view diagnosticOption = "--diagnostic";

CommandLine mistake(const std::string& message)
{
    return {CommandLine::Action::mistake, message + " (« solvane --help » donne les options)"};
}

} // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments)
{
    if (arguments.empty())
        return {};
    const std::string_view option = arguments.front();
    const std::size_t extra = arguments.size() - 1;
    if (option == exportOption) {
        if (extra != 1)
            return mistake(std::string(exportOption) + " demande un seul argument, le fichier CSV à écrire");
        return {CommandLine::Action::exportHistory, std::string(arguments[1])};
    }
    CommandLine::Action action = CommandLine::Action::exercise;
    if (option == revisionOption)
        action = CommandLine::Action::revision;
    else if (option == helpOption || option == shortHelpOption)
        action = CommandLine::Action::help;
    else if (option == versionOption)
        action = CommandLine::Action::version;
    else if (option == diagnosticOption)
        action = CommandLine::Action::diagnostic;
    else
        return mistake("option inconnue : " + std::string(option));
    if (extra != 0)
        return mistake(std::string(option) + " ne prend pas d'argument");
    return {action, {}};
}

std::string helpText()
{
    return "Utilisation : solvane [OPTION]\n"
           "Construction de gammes sur le clavier : un exercice de gammes sur un clavier de piano.\n"
           "\n"
           "Options :\n"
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
