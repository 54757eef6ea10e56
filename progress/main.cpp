// solvane-progres: the student's progress in building scales, drawn from the
// history that the exercise keeps, or from histories and exports given to it.
#include "history/HistoryPath.h"
#include "progress/ProgressWindow.h"
#include "toolkit/FrenchToolkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <filesystem>
#include <future>
#include <iostream>
#include <vector>

namespace {

constexpr int commandLineError = 1;

// What the command line says; the parser's texts are Qt's, in French once
// the toolkit's French texts are installed.
class CommandLine {
public:
    CommandLine()
        : help_({QStringLiteral("h"), QStringLiteral("help")},
                QStringLiteral("Affiche cette aide sur les options de la ligne de commande."))
    {
        parser_.setApplicationDescription(
            QStringLiteral("Montre les progrès en construction de gammes : la note de chaque série, les erreurs par "
                           "degré, les erreurs les plus fréquentes et le temps de réflexion. Sans fichier, lit "
                           "l'historique de l'utilisateur."));
        parser_.addOption(help_);
        parser_.addPositionalArgument(QStringLiteral("fichiers"),
                                      QStringLiteral("Historiques (.sqlite) ou exports (.csv) d'élèves, un par élève."),
                                      QStringLiteral("[fichiers…]"));
    }

    // False, with the reason in errorText(), when the line cannot be read.
    bool read(const QStringList& arguments) { return parser_.parse(arguments); }
    [[nodiscard]] bool asksForHelp() const { return parser_.isSet(help_); }
    [[nodiscard]] QString helpText() const { return parser_.helpText(); }
    [[nodiscard]] QString errorText() const { return parser_.errorText(); }
    [[nodiscard]] QStringList files() const { return parser_.positionalArguments(); }

private:
    QCommandLineParser parser_;
    QCommandLineOption help_;
};

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    return arguments;
}

// The help goes to the terminal without a window, so that it needs no display.
int showHelp(int argc, char** argv)
{
    QCoreApplication terminal(argc, argv);
    solvane::installFrenchToolkitTexts(terminal);
    CommandLine line;
    line.read(QCoreApplication::arguments());
    std::cout << line.helpText().toStdString();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    {
        CommandLine line;
        if (line.read(argumentsOf(argc, argv)) && line.asksForHelp())
            return showHelp(argc, argv);
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-progres"));
    QApplication::setApplicationDisplayName(QStringLiteral("Progrès en gammes"));
    solvane::installFrenchToolkitTexts(application);

    // Read once more without the toolkit's own options, which the application took.
    CommandLine line;
    if (!line.read(QApplication::arguments())) {
        std::cerr << "solvane-progres : " << line.errorText().toStdString() << '\n';
        return commandLineError;
    }
    if (line.asksForHelp()) {
        std::cout << line.helpText().toStdString();
        return 0;
    }

    // A long history is read while the window is made, which takes about as long.
    std::vector<std::filesystem::path> paths;
    for (const QString& file : line.files())
        paths.emplace_back(QFile::encodeName(file).toStdString());
    std::future<solvane::ProgressSources> reading = std::async(std::launch::async, [paths] {
        solvane::ProgressSources sources;
        if (paths.empty())
            sources.addUserHistory(solvane::historyPath());
        for (const auto& path : paths)
            sources.addFile(path);
        return sources;
    });
    solvane::ProgressWindow window;
    window.setSources(reading.get());
    window.show();
    return QApplication::exec();
}
