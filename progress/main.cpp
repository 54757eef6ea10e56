// solvane-progres: the student's progress in building scales, drawn from the
// history that the exercise keeps, or from histories and exports given to it.
#include "history/ClassFolderCopy.h"
#include "history/ClassTable.h"
#include "history/HistoryPath.h"
#include "progress/ClassWindow.h"
#include "progress/ProgressWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <vector>

namespace {

// `--classe [DOSSIER]`: the class folder's table, or with `--exporter FICHIER`
// that table written as CSV with no window.
int runClassView(const QStringList& arguments, const QString& exportTarget)
{
    std::optional<std::filesystem::path> folder;
    if (arguments.size() > 1) {
        std::cerr << "solvane-progres : --classe prend au plus un dossier\n";
        return 2;
    }
    if (!arguments.isEmpty())
        folder = QFile::encodeName(arguments.front()).toStdString();
    else
        folder = solvane::configuredClassFolder();
    if (!folder) {
        std::cerr << "solvane-progres : aucun dossier de classe n'est réglé (section [classe], clé dossier= de "
                     "solvane.conf, ou SOLVANE_CLASSE) ; donnez-le après --classe\n";
        return 2;
    }
    // The folder is read while the window is made.
    std::future<solvane::ClassReport> reading =
        std::async(std::launch::async, [folder] { return solvane::readClassWithCache(*folder); });
    if (!exportTarget.isEmpty()) {
        const solvane::ClassReport report = reading.get();
        if (!report.error.empty()) {
            std::cerr << "solvane-progres : " << report.error << '\n';
            return 1;
        }
        std::ofstream out(QFile::encodeName(exportTarget).toStdString(), std::ios::binary | std::ios::trunc);
        out << solvane::classTableCsv(report);
        out.close();
        if (!out) {
            std::cerr << "solvane-progres : impossible d'écrire le fichier « " << exportTarget.toStdString() << " »\n";
            return 1;
        }
        return 0;
    }
    solvane::ClassWindow window;
    window.setReport(reading.get());
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-progres"));
    QApplication::setApplicationDisplayName(QStringLiteral("Progrès en gammes"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Montre les progrès en construction de gammes : la note de chaque série, les erreurs par "
                       "degré, les erreurs les plus fréquentes et le temps de réflexion. Sans fichier, lit "
                       "l'historique de l'utilisateur."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("fichiers"),
                                 QStringLiteral("Historiques (.sqlite) ou exports (.csv) d'élèves, un par élève ; "
                                                "avec --classe, le dossier de classe."),
                                 QStringLiteral("[fichiers…]"));
    const QCommandLineOption classOption(
        QStringLiteral("classe"),
        QStringLiteral("Montre toute la classe dans un tableau, depuis le dossier donné ou, sans dossier, celui "
                       "que règle solvane.conf."));
    const QCommandLineOption exportOption(QStringLiteral("exporter"),
                                          QStringLiteral("Avec --classe : écrit le tableau en CSV, sans fenêtre."),
                                          QStringLiteral("fichier"));
    parser.addOption(classOption);
    parser.addOption(exportOption);
    parser.process(application);
    if (parser.isSet(classOption))
        return runClassView(parser.positionalArguments(), parser.value(exportOption));
    if (parser.isSet(exportOption)) {
        std::cerr << "solvane-progres : --exporter ne s'emploie qu'avec --classe\n";
        return 2;
    }

    // A long history is read while the window is made, which takes about as long.
    const QStringList files = parser.positionalArguments();
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files)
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
