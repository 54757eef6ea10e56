// SPDX-License-Identifier: GPL-3.0-or-later
// solvane-progres: the student's progress in building scales, drawn from the
// history that the exercise keeps, or from histories and exports given to it.
#include "classroom/AssignmentFolder.h"
#include "classroom/ClassFolderCopy.h"
#include "classroom/ClassTable.h"
#include "history/AccountPrivacy.h"
#include "history/FrenchReasons.h"
#include "history/HistoryPath.h"
#include "platform/Clock.h"
#include "platform/UserAccount.h"
#include "progress/ClassWindow.h"
#include "progress/ProgressWindow.h"
#include "toolkit/FileNames.h"
#include "toolkit/FrenchToolkit.h"
#include "worksheet/WorksheetFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <random>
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
        , class_(QStringLiteral("classe"),
                 QStringLiteral("Montre toute la classe dans un tableau, depuis le dossier donné ou, sans dossier, "
                                "celui que règle solvane.conf."))
        , export_(QStringLiteral("exporter"), QStringLiteral("Avec --classe : écrit le tableau en CSV, sans fenêtre."),
                  QStringLiteral("fichier"))
        , newAssignment_(QStringLiteral("nouveau-devoir"),
                         QStringLiteral("Avec --classe : donne à la classe un devoir de ce titre, sans fenêtre, avec "
                                        "--gammes, --niveaux, --questions, --note et --echeance ; il remplace le "
                                        "devoir en cours."),
                         QStringLiteral("titre"))
        , worksheet_(QStringLiteral("fiche"),
                     QStringLiteral("Écrit une fiche de gammes, sans fenêtre, avec --gammes, --niveaux, --cle, "
                                    "--armure et --questions : à faire en PDF (.pdf), corrigé à la fin, ou le "
                                    "corrigé en MusicXML (.musicxml)."),
                     QStringLiteral("fichier"))
        , clef_(QStringLiteral("cle"), QStringLiteral("Avec --fiche : la clé des portées, sol ou fa (sol sans elle)."),
                QStringLiteral("sol|fa"))
        , keySignature_(QStringLiteral("armure"),
                        QStringLiteral("Avec --fiche : écrit les gammes avec l'armure de leur tonalité."))
        , kinds_(QStringLiteral("gammes"),
                 QStringLiteral("Les gammes du devoir ou de la fiche : majeure, mineure-harmonique, "
                                "mineure-melodique-ascendante, mineure-melodique-descendante, séparées par des "
                                "virgules, ou toutes."),
                 QStringLiteral("liste"))
        , levels_(QStringLiteral("niveaux"),
                  QStringLiteral("Les niveaux du devoir ou de la fiche : facile, difficile ou tous."),
                  QStringLiteral("liste"))
        , questions_(QStringLiteral("questions"),
                     QStringLiteral("Le nombre de questions du devoir ; avec --fiche, le nombre de gammes tirées au "
                                    "hasard (toutes sans lui)."),
                     QStringLiteral("N"))
        , mark_(QStringLiteral("note"), QStringLiteral("La note sur 20 à atteindre."), QStringLiteral("M"))
        , dueDay_(QStringLiteral("echeance"), QStringLiteral("Le dernier jour du devoir."),
                  QStringLiteral("AAAA-MM-JJ"))
        , endAssignment_(QStringLiteral("fin-devoir"), QStringLiteral("Avec --classe : termine le devoir en cours."))
    {
        parser_.setApplicationDescription(
            QStringLiteral("Montre les progrès en construction de gammes : la note de chaque série, les erreurs par "
                           "degré, les erreurs les plus fréquentes et le temps de réflexion. Sans fichier, lit "
                           "l'historique de l'utilisateur."));
        parser_.addOption(help_);
        parser_.addOption(class_);
        parser_.addOption(export_);
        for (const QCommandLineOption* option :
             {&newAssignment_, &kinds_, &levels_, &questions_, &mark_, &dueDay_, &endAssignment_, &worksheet_, &clef_,
              &keySignature_})
            parser_.addOption(*option);
        parser_.addPositionalArgument(QStringLiteral("fichiers"),
                                      QStringLiteral("Historiques (.sqlite) ou exports (.csv) d'élèves, un par élève ; "
                                                     "avec --classe, le dossier de classe."),
                                      QStringLiteral("[fichiers…]"));
    }

    // False, with the reason in errorText(), when the line cannot be read.
    bool read(const QStringList& arguments) { return parser_.parse(arguments); }
    [[nodiscard]] bool asksForHelp() const { return parser_.isSet(help_); }
    [[nodiscard]] QString helpText() const { return parser_.helpText(); }
    [[nodiscard]] QString errorText() const { return parser_.errorText(); }
    [[nodiscard]] QStringList files() const { return parser_.positionalArguments(); }
    [[nodiscard]] bool asksForClass() const { return parser_.isSet(class_); }
    [[nodiscard]] bool asksForExport() const { return parser_.isSet(export_); }
    [[nodiscard]] QString exportTarget() const { return parser_.value(export_); }
    [[nodiscard]] bool asksForAssignmentWork() const
    {
        return parser_.isSet(newAssignment_) || parser_.isSet(endAssignment_);
    }
    [[nodiscard]] bool asksToEndAssignment() const { return parser_.isSet(endAssignment_); }
    [[nodiscard]] bool asksForWorksheet() const { return parser_.isSet(worksheet_); }
    [[nodiscard]] QString worksheetFile() const { return parser_.value(worksheet_); }
    [[nodiscard]] solvane::WorksheetRequest worksheetRequest() const
    {
        const auto value = [this](const QCommandLineOption& option) { return parser_.value(option).toStdString(); };
        return {value(kinds_), value(levels_), value(clef_), value(questions_), parser_.isSet(keySignature_)};
    }
    [[nodiscard]] solvane::AssignmentRequest assignmentRequest() const
    {
        const auto value = [this](const QCommandLineOption& option) { return parser_.value(option).toStdString(); };
        return {value(newAssignment_), value(kinds_), value(levels_), value(questions_), value(mark_), value(dueDay_)};
    }

private:
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption class_;
    QCommandLineOption export_;
    QCommandLineOption newAssignment_;
    QCommandLineOption worksheet_;
    QCommandLineOption clef_;
    QCommandLineOption keySignature_;
    QCommandLineOption kinds_;
    QCommandLineOption levels_;
    QCommandLineOption questions_;
    QCommandLineOption mark_;
    QCommandLineOption dueDay_;
    QCommandLineOption endAssignment_;
};

// Qt's own options of a window program ("-platform offscreen", "-style
// Fusion") begin with one dash; this program's own are "-h" and long ones.
bool mayHoldToolkitOptions(const QStringList& arguments)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("--"))
            return false;
        if (argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"))
            && argument != QLatin1String("-h") && argument != QLatin1String("-"))
            return true;
    }
    return false;
}

// Without a display, Qt's window platforms abort the program with an English
// message; the window is not even tried then.
bool windowCanShow(const QStringList& arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || arguments.contains(QLatin1String("-platform"));
#else
    Q_UNUSED(arguments);
    return true;
#endif
}

// The account's history and the class table's cache are its own: closed to
// the other accounts before they are read or written.
void keepAccountFilesPrivate()
{
    for (const std::string& said : solvane::keepPrivateToAccount(solvane::accountPrivateFolders()))
        std::cerr << "solvane-progres : " << said << '\n';
}

// `--classe [DOSSIER]`: the folder named, or without one the configured
// folder, or nothing when neither is there (said on the standard error stream).
std::optional<std::filesystem::path> classFolderOf(const QStringList& arguments)
{
    if (arguments.size() > 1) {
        std::cerr << "solvane-progres : --classe prend au plus un dossier\n";
        return std::nullopt;
    }
    if (!arguments.isEmpty())
        return solvane::pathOf(arguments.front());
    std::optional<std::filesystem::path> folder = solvane::configuredClassFolder();
    if (!folder)
        std::cerr << "solvane-progres : aucun dossier de classe n'est réglé (section [classe], clé dossier= de "
                     "solvane.conf, ou SOLVANE_CLASSE) ; donnez-le après --classe\n";
    return folder;
}

// `--classe [DOSSIER] --exporter FICHIER`: the class folder's table written
// as CSV, with no window.
int exportClassTable(const QStringList& arguments, const QString& exportTarget)
{
    const std::optional<std::filesystem::path> folder = classFolderOf(arguments);
    if (!folder)
        return 2;
    keepAccountFilesPrivate();
    const solvane::ClassReport report = solvane::readClassWithCache(*folder);
    if (!report.error.empty()) {
        std::cerr << "solvane-progres : " << report.error << '\n';
        return 1;
    }
    for (const solvane::StrayFile& stray : report.strayFiles)
        std::cerr << "solvane-progres : à part : " << solvane::quotedPath(stray.file.filename()) << " (compte "
                  << stray.owner << ") : " << stray.reason << '\n';
    std::ofstream out(solvane::pathOf(exportTarget), std::ios::binary | std::ios::trunc);
    out << solvane::classTableCsv(report);
    out.close();
    if (!out) {
        std::cerr << "solvane-progres : impossible d'écrire le fichier « " << exportTarget.toStdString() << " »\n";
        return 1;
    }
    return 0;
}

// `--classe [DOSSIER] --nouveau-devoir TITRE …` or `--fin-devoir`, on the
// terminal: a bad request is a usage error (2), a folder that cannot take
// it a failure (1).
int runAssignmentCommand(const CommandLine& line)
{
    if (!line.asksForClass()) {
        std::cerr << "solvane-progres : --nouveau-devoir et --fin-devoir s'emploient avec --classe\n";
        return 2;
    }
    const std::optional<std::filesystem::path> folder = classFolderOf(line.files());
    if (!folder)
        return 2;
    solvane::RealClock clock;
    const solvane::LocalDateTime now = clock.localNow();
    if (line.asksToEndAssignment()) {
        if (const std::string failure = solvane::endAssignment(*folder, solvane::calendarDay(now)); !failure.empty()) {
            std::cerr << "solvane-progres : " << failure << '\n';
            return 1;
        }
        std::cout << "Le devoir en cours est terminé.\n";
        return 0;
    }
    const solvane::AssignmentReading request = solvane::assignmentFromRequest(line.assignmentRequest(), now);
    if (!request.assignment) {
        std::cerr << "solvane-progres : " << request.problem << '\n';
        return 2;
    }
    if (const std::string failure = solvane::giveAssignment(*folder, *request.assignment); !failure.empty()) {
        std::cerr << "solvane-progres : " << failure << '\n';
        return 1;
    }
    std::cout << "Devoir « " << request.assignment->title << " » donné jusqu'au " << request.assignment->dueDay
              << ".\n";
    return 0;
}

// `--fiche FICHIER --gammes LISTE --niveaux LISTE …`, on the terminal: a
// word not understood or a file that cannot be written is said, status 2.
int writeWorksheetFile(const CommandLine& line)
{
    std::mt19937 random{std::random_device{}()};
    const solvane::WorksheetReading request = solvane::worksheetFromRequest(line.worksheetRequest(), random);
    if (!request.worksheet) {
        std::cerr << "solvane-progres : " << request.problem << '\n';
        return 2;
    }
    const QString file = line.worksheetFile();
    if (const std::string failure = solvane::writeWorksheet(solvane::pathOf(file), *request.worksheet);
        !failure.empty()) {
        std::cerr << "solvane-progres : " << failure << '\n';
        return 2;
    }
    std::cout << "Fiche « " << file.toStdString() << " » écrite : " << request.worksheet->scales.size()
              << (request.worksheet->scales.size() > 1 ? " gammes.\n" : " gamme.\n");
    return 0;
}

bool paintsWorksheet(const CommandLine& line)
{
    return solvane::worksheetFormatOf(line.worksheetFile().toStdString()) == solvane::WorksheetFormat::Pdf;
}

// `--classe [DOSSIER]`: the class folder's table in a window.
int showClassWindow(const QStringList& arguments)
{
    const std::optional<std::filesystem::path> folder = classFolderOf(arguments);
    if (!folder)
        return 2;
    // The folder is read while the window is made.
    std::future<solvane::ClassReport> reading =
        std::async(std::launch::async, [folder] { return solvane::readClassWithCache(*folder); });
    solvane::ClassWindow window;
    window.setReport(reading.get());
    window.followFolder(solvane::readClassWithCache);
    window.show();
    return QApplication::exec();
}

// What is answered on the terminal without a window: the help, the class's
// assignment, a worksheet, and the class table's export. Nothing when a
// window is needed.
std::optional<int> answerOnTerminal(const CommandLine& line)
{
    if (line.asksForHelp()) {
        std::cout << line.helpText().toStdString();
        return 0;
    }
    if (line.asksForAssignmentWork())
        return runAssignmentCommand(line);
    if (line.asksForWorksheet()) {
        // A PDF is painted with fonts, which need Qt's graphical application.
        if (paintsWorksheet(line) && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
            return std::nullopt;
        return writeWorksheetFile(line);
    }
    if (line.asksForExport() && !line.asksForClass()) {
        std::cerr << "solvane-progres : --exporter ne s'emploie qu'avec --classe\n";
        return 2;
    }
    if (line.asksForExport())
        return exportClassTable(line.files(), line.exportTarget());
    return std::nullopt;
}

int unreadable(const CommandLine& line)
{
    std::cerr << "solvane-progres : " << line.errorText().toStdString() << '\n';
    return commandLineError;
}

// `--fiche FICHIER.pdf …`: painted by Qt's graphical application on its
// offscreen platform, so that no screen is needed.
int paintWorksheet(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication painter(argc, argv);
    solvane::installFrenchToolkitTexts(painter);
    CommandLine line;
    if (!line.read(QGuiApplication::arguments()))
        return unreadable(line);
    return writeWorksheetFile(line);
}

// What needs no window (the help, a command line that cannot be read, the
// class table's export, a worksheet's answer key) is done before the window's
// application is made, so that it needs no display. Nothing when a window is
// needed, or a worksheet to paint (paintsPdf then says so).
std::optional<int> runWithoutWindow(int argc, char** argv, bool& paintsPdf)
{
    QCoreApplication terminal(argc, argv);
    solvane::installFrenchToolkitTexts(terminal);
    const QStringList arguments = QCoreApplication::arguments();
    // Qt's options are read by the window's application, which takes them out.
    if (mayHoldToolkitOptions(arguments))
        return std::nullopt;
    CommandLine line;
    if (!line.read(arguments))
        return unreadable(line);
    if (const std::optional<int> done = answerOnTerminal(line))
        return done;
    if (line.asksForWorksheet()) {
        paintsPdf = true;
        return std::nullopt;
    }
    if (!windowCanShow(arguments)) {
        std::cerr << "solvane-progres : aucun écran n'est disponible (ni DISPLAY ni WAYLAND_DISPLAY) pour montrer "
                     "la fenêtre ; sans écran, « solvane-progres --classe DOSSIER --exporter FICHIER » écrit le "
                     "tableau de la classe\n";
        return 1;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    bool paintsPdf = false;
    if (const std::optional<int> done = runWithoutWindow(argc, argv, paintsPdf))
        return *done;
    if (paintsPdf)
        return paintWorksheet(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-progres"));
    QApplication::setApplicationDisplayName(QStringLiteral("Progrès en gammes"));
    solvane::installFrenchToolkitTexts(application);

    // Read once more without the toolkit's own options, which the application took.
    CommandLine line;
    if (!line.read(QApplication::arguments()))
        return unreadable(line);
    if (const std::optional<int> done = answerOnTerminal(line))
        return *done;
    keepAccountFilesPrivate();
    if (line.asksForClass())
        return showClassWindow(line.files());
    // The window shows at once; the files are read on a thread of its own.
    solvane::ProgressWindow window;
    // "Réviser" starts the exercise beside this program, installed as in the
    // build tree: another one on the PATH may be of another version, or none.
    window.setRevisionStarter([] {
        QProcess exercise;
        exercise.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/solvane"));
        exercise.setArguments({QStringLiteral("--revision")});
        const std::string program = solvane::quotedPath(solvane::pathOf(exercise.program()));
        if (!QFileInfo(exercise.program()).isExecutable())
            return "Impossible de lancer « solvane --revision » : " + program + " est introuvable.";
        if (!exercise.startDetached())
            return "Impossible de lancer « solvane --revision » : " + program + " n'a pas pu démarrer.";
        return std::string();
    });
    window.show();
    const QStringList files = line.files();
    if (files.isEmpty()) {
        window.showUserHistory(solvane::historyPath(), solvane::accountDisplayName());
    } else {
        std::vector<std::filesystem::path> paths;
        for (const QString& file : files)
            paths.emplace_back(solvane::pathOf(file));
        window.addFiles(paths);
    }
    return QApplication::exec();
}
