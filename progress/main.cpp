// solvane-progres: the student's progress in building scales, drawn from the
// history that the exercise keeps, or from histories and exports given to it.
#include "history/HistoryPath.h"
#include "platform/UserAccount.h"
#include "progress/ProgressWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <filesystem>
#include <vector>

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
                                 QStringLiteral("Historiques (.sqlite) ou exports (.csv) d'élèves, un par élève."),
                                 QStringLiteral("[fichiers…]"));
    parser.process(application);

    // The window shows at once; the files are read on a thread of its own.
    solvane::ProgressWindow window;
    // "Réviser" starts the exercise installed beside this program, else the one on the PATH.
    window.setRevisionStarter([] {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/solvane");
        const QString program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("solvane");
        if (QProcess::startDetached(program, {QStringLiteral("--revision")}))
            return std::string();
        return std::string("Impossible de lancer « solvane --revision ».");
    });
    window.show();
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        window.showUserHistory(solvane::historyPath(), solvane::accountDisplayName());
    } else {
        std::vector<std::filesystem::path> paths;
        for (const QString& file : files)
            paths.emplace_back(QFile::encodeName(file).toStdString());
        window.addFiles(paths);
    }
    return QApplication::exec();
}
