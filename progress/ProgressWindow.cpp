// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ProgressWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include "classroom/ClassFolderCopy.h"
#include "exercise/SaidNames.h"
#include "progress/ClassWindow.h"
#include "toolkit/FileNames.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace solvane {

namespace {

// Builds the progress window and keeps it in step with the files read. Requests go to the
// background reader; each file it delivers is added to the sources, the choice of student is
// refilled from them, and the chosen student's data, or the sum of all, is spread over the charts,
// lists and buttons. The entries of the choice hold indexes into the list of sources, so it must
// be refilled whenever that list changes. When reading ends the choice is shown once more, because
// the page for empty data depends on whether reading still goes on.
constexpr int allStudents = -1; // the item data of "all together"
constexpr std::size_t mistakesShown = 12;
constexpr std::size_t rulesShown = 4;
constexpr QSize firstSize(980, 680);

const QString emptyText = QStringLiteral(
    "<p style='font-size:large'><b>Aucune réponse enregistrée pour l'instant.</b></p>"
    "<p>Faites une série dans « Construction de gammes » : chaque touche et chaque nom choisis y sont "
    "notés, et vos progrès s'afficheront ici.</p>"
    "<p>Un professeur peut aussi ouvrir les historiques ou les exports CSV de ses élèves avec « Ouvrir… ».</p>");

constexpr int readingBarSteps = 1000;

QString setAsideText(const std::filesystem::path& aside)
{
    return QStringLiteral("Un historique plus ancien était endommagé ; il a été mis de côté sous « %1 ».")
        .arg(textOf(aside));
}

// Stands in for emptyText as long as a history set aside has not been opened.
const QString emptyAfterSetAsideText = QStringLiteral(
    "<p style='font-size:large'><b>Aucune réponse dans le nouvel historique.</b></p>"
    "<p>L'historique précédent était endommagé : il a été mis de côté, et un nouveau a commencé. "
    "« Ouvrir l'historique mis de côté » montre ce qu'il contient encore ; les séries faites depuis "
    "s'afficheront ici.</p>");

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The box is made without a parent; the layout it is added to passes it on to its widget. The
// content in turn becomes a child of the box.
QGroupBox* panel(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

// "1 série", "2 séries": French puts 0 and 1 in the singular.
QString counted(qlonglong count, const QString& singular, const QString& plural)
{
    // Fixed to French like the words around it, whatever the system's language, so that digits are
    // grouped the French way.
    const QLocale french(QLocale::French, QLocale::France);
    return french.toString(count) + QLatin1Char(' ') + (count <= 1 ? singular : plural);
}

// For 120 presses in one series: "120 réponses, 1 série".
QString summaryOf(const ProgressData& data)
{
    return counted(static_cast<qlonglong>(data.presses), QStringLiteral("réponse"), QStringLiteral("réponses"))
           + QStringLiteral(", ")
           + counted(static_cast<qlonglong>(data.series.size()), QStringLiteral("série"), QStringLiteral("séries"));
}

QString rulesText(const ProgressData& data)
{
    QString text;
    for (const std::string& line : mostFrequentRules(data, rulesShown))
        text += QStringLiteral("• ") + fromUtf8(line) + QLatin1Char('\n');
    // Drops the last line break; with no rules the text is empty and this does nothing.
    text.chop(1);
    return text;
}

QString mistakesText(const ProgressData& data)
{
    const std::vector<std::string> lines = mostFrequentMistakes(data, mistakesShown);
    // Data without any answer ends up here too, but showChosen then puts another page in front of
    // this text.
    if (lines.empty())
        return QStringLiteral("Aucune erreur : bravo !");
    QString text;
    for (const std::string& line : lines)
        text += QStringLiteral("• ") + fromUtf8(line) + QLatin1Char('\n');
    text.chop(1);
    return text;
}

// Shows a text whose note names a screen reader says as they are said
// ("DO dièse"), not as written ("DO#").
void showSaying(QLabel& label, const QString& text)
{
    // Both are set together, so that what is read aloud follows what is shown.
    label.setText(text);
    label.setAccessibleName(QString::fromStdString(sentenceAsSaid(text.toStdString())));
}

// Screen readers present the window as a window named by its title (Qt's
// default for a plain widget is a filler).
QAccessibleInterface* accessibleProgressWindow(const QString& className, QObject* object)
{
    // The factory serves the whole application and is asked about other classes too; a null answer
    // leaves those to Qt. The cast below relies on this check.
    if (className != QLatin1String(ProgressWindow::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<ProgressWindow*>(object), QAccessible::Window);
}

} // namespace

// The widgets are made without a parent and get one when the layouts take them in, after which the
// window deletes them with itself. The signals are connected before the first fill, which also
// brings the window into its starting state: no student to choose and the empty message in front.
ProgressWindow::ProgressWindow(QWidget* parent, BackgroundReader::ReadFile readFile)
    : QWidget(parent),
      reader_(std::move(readFile)),
      studentChoice_(new QComboBox),
      openButton_(new QPushButton(QStringLiteral("Ouvrir…"))),
      revisionButton_(new QPushButton(QStringLiteral("Réviser"))),
      classButton_(new QPushButton(QStringLiteral("Classe…"))),
      summaryLine_(new QLabel),
      setAsideNotice_(new QWidget),
      setAsideText_(new QLabel),
      openSetAsideButton_(new QPushButton(QStringLiteral("Ouvrir l'historique mis de côté"))),
      pages_(new QStackedWidget),
      emptyMessage_(new QLabel(emptyText)),
      readingMessage_(new QLabel),
      views_(new QWidget),
      markChart_(new MarkChart),
      degreeErrorChart_(new DegreeErrorChart),
      thinkingChart_(new ThinkingChart),
      ruleList_(new QLabel),
      mistakeList_(new QLabel),
      readingBar_(new QProgressBar),
      problemLine_(new QLabel)
{
    setWindowTitle(QStringLiteral("Progrès en gammes"));
    QAccessible::installFactory(&accessibleProgressWindow);
    resize(firstSize);

    studentChoice_->setObjectName(QStringLiteral("studentChoice"));
    studentChoice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    openButton_->setObjectName(QStringLiteral("openButton"));
    openButton_->setToolTip(QStringLiteral("Ouvrir des historiques (.sqlite) ou des exports (.csv) d'élèves"));
    classButton_->setObjectName(QStringLiteral("classButton"));
    classButton_->setToolTip(QStringLiteral("Voir toute une classe dans un tableau, depuis son dossier de classe"));
    summaryLine_->setObjectName(QStringLiteral("summaryLine"));
    setAsideNotice_->setObjectName(QStringLiteral("setAsideNotice"));
    setAsideText_->setObjectName(QStringLiteral("setAsideText"));
    setAsideText_->setWordWrap(true);
    setAsideText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openSetAsideButton_->setObjectName(QStringLiteral("openSetAsideButton"));
    // Shown by fillStudentChoice once there is something set aside to tell of.
    setAsideNotice_->hide();
    emptyMessage_->setObjectName(QStringLiteral("emptyMessage"));
    emptyMessage_->setAlignment(Qt::AlignCenter);
    emptyMessage_->setWordWrap(true);
    emptyMessage_->setMargin(40);
    readingMessage_->setObjectName(QStringLiteral("readingMessage"));
    readingMessage_->setAlignment(Qt::AlignCenter);
    readingMessage_->setWordWrap(true);
    markChart_->setObjectName(QStringLiteral("markChart"));
    degreeErrorChart_->setObjectName(QStringLiteral("degreeErrorChart"));
    thinkingChart_->setObjectName(QStringLiteral("thinkingChart"));
    revisionButton_->setObjectName(QStringLiteral("revisionButton"));
    revisionButton_->setToolTip(QStringLiteral("Une série de « Construction de gammes » sur vos points faibles"));
    // Hidden until showChosen finds both a way to start a revision and the user's own history on
    // display.
    revisionButton_->hide();
    ruleList_->setObjectName(QStringLiteral("ruleList"));
    ruleList_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    ruleList_->setWordWrap(true);
    ruleList_->setStyleSheet(QStringLiteral("font-weight: bold"));
    mistakeList_->setObjectName(QStringLiteral("mistakeList"));
    mistakeList_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    mistakeList_->setWordWrap(true);
    readingBar_->setObjectName(QStringLiteral("readingBar"));
    readingBar_->setRange(0, readingBarSteps);
    readingBar_->hide();
    problemLine_->setObjectName(QStringLiteral("problemLine"));
    problemLine_->setWordWrap(true);
    problemLine_->setStyleSheet(QStringLiteral("color: #B00000"));
    problemLine_->hide();

    auto* top = new QHBoxLayout;
    auto* studentLabel = new QLabel(QStringLiteral("Élève :"));
    // Ties the label to the box, so that a screen reader can name the choice.
    studentLabel->setBuddy(studentChoice_);
    top->addWidget(studentLabel);
    top->addWidget(studentChoice_);
    top->addWidget(openButton_);
    top->addWidget(revisionButton_);
    top->addWidget(classButton_);
    top->addStretch();
    top->addWidget(summaryLine_);

    // The text and its button share one widget, so that hiding it removes the whole row.
    auto* notice = new QHBoxLayout(setAsideNotice_);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addWidget(setAsideText_, 1);
    notice->addWidget(openSetAsideButton_);

    auto* grid = new QGridLayout(views_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(panel(QStringLiteral("Note de chaque série, sur 20"), markChart_), 0, 0);
    grid->addWidget(panel(QStringLiteral("Part d'erreurs à chaque degré"), degreeErrorChart_), 0, 1);
    grid->addWidget(panel(QStringLiteral("Temps de réflexion moyen de chaque série"), thinkingChart_), 1, 0);
    // The rules most often broken above the mistakes themselves.
    auto* mistakes = new QWidget;
    auto* mistakesLayout = new QVBoxLayout(mistakes);
    mistakesLayout->setContentsMargins(0, 0, 0, 0);
    mistakesLayout->addWidget(ruleList_);
    mistakesLayout->addWidget(mistakeList_, 1);
    grid->addWidget(panel(QStringLiteral("Erreurs les plus fréquentes"), mistakes), 1, 1);
    // Equal stretch, so that spare width is shared evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    pages_->addWidget(emptyMessage_);
    pages_->addWidget(views_);
    pages_->addWidget(readingMessage_);

    auto* layout = new QVBoxLayout(this);
    // The widgets of the top row have had no parent so far; taking the row in makes them children
    // of the window.
    layout->addLayout(top);
    layout->addWidget(setAsideNotice_);
    layout->addWidget(pages_, 1);
    layout->addWidget(readingBar_);
    layout->addWidget(problemLine_);

    connect(studentChoice_, &QComboBox::currentIndexChanged, this, &ProgressWindow::showChosen);
    connect(openButton_, &QPushButton::clicked, this, &ProgressWindow::chooseFiles);
    connect(openSetAsideButton_, &QPushButton::clicked, this, &ProgressWindow::openSetAside);
    connect(&reader_, &BackgroundReader::fileRead, this, &ProgressWindow::fileRead);
    connect(&reader_, &BackgroundReader::progressed, this, &ProgressWindow::showReadingProgress);
    // A file that turned out empty leaves the reading message in front; showing the choice again
    // swaps it for the empty message, provided the reader no longer counts as busy by then.
    // Listeners hear of the end only after the window is up to date.
    connect(&reader_, &BackgroundReader::finished, this, [this] {
        readingBar_->hide();
        showChosen();
        emit readingFinished();
    });
    connect(revisionButton_, &QPushButton::clicked, this, &ProgressWindow::startRevision);
    connect(classButton_, &QPushButton::clicked, this, &ProgressWindow::chooseClassFolder);
    // Comes last, since it touches nearly all the widgets set up above.
    fillStudentChoice();
}

void ProgressWindow::showUserHistory(const std::filesystem::path& file, const std::string& accountName)
{
    // The last value marks the user's own history: readStudentFile then takes a missing file for
    // an empty history and looks for damaged ones set aside, and the revision button may appear.
    reader_.read({{file, accountName, true}});
}

void ProgressWindow::addFiles(const std::vector<std::filesystem::path>& files)
{
    std::vector<FileToRead> toRead;
    toRead.reserve(files.size());
    // The label is left empty, so that readStudentFile falls back to the file's name.
    for (const auto& file : files)
        toRead.push_back({file, {}, false});
    reader_.read(toRead);
}

bool ProgressWindow::reading() const
{
    return reader_.busy();
}

void ProgressWindow::fileRead(const StudentFile& file)
{
    // Added first, because the refill reads the sources. It also goes back to the first entry:
    // once there are two files, that is all the students together, whatever was chosen before.
    sources_.add(file);
    fillStudentChoice();
}

void ProgressWindow::showReadingProgress(const QString& fileName, double done)
{
    // Only %1 is filled in here; %p stays for the bar, which puts its percentage there.
    readingBar_->setFormat(QStringLiteral("Lecture de « %1 » : %p %").arg(fileName));
    // The bar counts in whole steps, so the fraction is scaled: 0.25 gives 250 of 1000, shown as
    // 25 %.
    readingBar_->setValue(static_cast<int>(done * readingBarSteps));
    readingBar_->show();
    readingMessage_->setText(QStringLiteral("Lecture de « %1 »…").arg(fileName));
    // Only the empty message gives way. Charts already on display stay while further files are
    // read.
    if (pages_->currentWidget() == emptyMessage_)
        pages_->setCurrentWidget(readingMessage_);
}

void ProgressWindow::openSetAside()
{
    // Once added, these files count as opened even if reading them failed, so the notice goes at
    // the next refill.
    addFiles(sources_.setAsideNotOpened());
}

void ProgressWindow::chooseFiles()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Ouvrir des historiques ou des exports"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("Historiques et exports (*.sqlite *.csv);;Tous les fichiers (*)"));
    std::vector<std::filesystem::path> files;
    for (const QString& name : chosen)
        files.emplace_back(pathOf(name));
    // Cancelling the dialog gives an empty list, and then nothing is read.
    if (!files.empty())
        addFiles(files);
}

void ProgressWindow::chooseClassFolder()
{
    const auto configured = configuredClassFolder();
    // Starts at the configured class folder, or in the home folder when none is set.
    const QString start = configured ? textOf(*configured)
                                     : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Choisir le dossier de classe"), start);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // No parent is passed, so closing the window is what deletes it. Each folder chosen opens a
    // further window.
    auto* classWindow = new ClassWindow;
    classWindow->setAttribute(Qt::WA_DeleteOnClose);
    // The first report is in place before the window appears.
    classWindow->setReport(readClassWithCache(pathOf(chosen)));
    classWindow->followFolder(readClassWithCache);
    classWindow->show();
}

void ProgressWindow::fillStudentChoice()
{
    // Clearing and filling the box changes its current entry, and each change would run showChosen
    // on a half-filled list. The signals are held back, and showChosen is called once at the end
    // instead.
    const QSignalBlocker quiet(studentChoice_);
    studentChoice_->clear();
    const auto& files = sources_.files();
    if (files.size() > 1)
        studentChoice_->addItem(QStringLiteral("Tous les élèves ensemble"), allStudents);
    // The entry holds the index in the sources, not its row in the box: with two files the rows 0,
    // 1 and 2 carry -1, 0 and 1, because "all together" comes first.
    for (std::size_t index = 0; index < files.size(); ++index) {
        studentChoice_->addItem(fromUtf8(files[index].label), static_cast<int>(index));
        // The full path tells apart files that carry the same label.
        studentChoice_->setItemData(studentChoice_->count() - 1, fromUtf8(files[index].path.string()),
                                    Qt::ToolTipRole);
    }
    // With a single file there is nothing to choose between.
    studentChoice_->setEnabled(files.size() > 1);

    QStringList problems;
    for (const std::string& error : sources_.errors())
        problems << fromUtf8(error);
    // Replaces whatever the line said, including a failure left there by startRevision.
    problemLine_->setText(problems.join(QLatin1Char('\n')));
    problemLine_->setVisible(!problems.isEmpty());

    const std::vector<std::filesystem::path> setAside = sources_.setAsideNotOpened();
    QStringList asideLines;
    for (const auto& aside : setAside)
        asideLines << setAsideText(aside);
    setAsideText_->setText(asideLines.join(QLatin1Char('\n')));
    setAsideNotice_->setVisible(!setAside.empty());
    // A file that could not be read is not an empty history: its error alone is said.
    emptyMessage_->setText(!problems.isEmpty() ? QString() : setAside.empty() ? emptyText : emptyAfterSetAsideText);
    // Called directly, since the box's signals are still blocked.
    showChosen();
}

void ProgressWindow::showChosen()
{
    const auto& files = sources_.files();
    // An empty box has no valid data; it counts as all together, whose sum is then empty as well.
    const int chosen = studentChoice_->currentData().isValid() ? studentChoice_->currentData().toInt() : allStudents;
    // An index beyond the list also falls back to the sum. Below, files is indexed by the choice
    // only where this is false.
    const bool together = chosen == allStudents || static_cast<std::size_t>(chosen) >= files.size();
    const ProgressData& data = together ? sources_.together() : files[static_cast<std::size_t>(chosen)].data;
    std::vector<StudentSeries> students;
    // Together, each student keeps a series list of their own under their label, so the charts can
    // tell them apart, while the figures in data are the sum.
    if (together) {
        for (const StudentFile& file : files)
            students.push_back({fromUtf8(file.label), file.data.series});
    } else {
        students.push_back({fromUtf8(files[static_cast<std::size_t>(chosen)].label), data.series});
    }
    summaryLine_->setText(data.empty() ? QString() : summaryOf(data));
    // This chart gets a copy; the thinking chart takes the list itself and must therefore come
    // after it.
    markChart_->setStudents(students);
    degreeErrorChart_->setData(data);
    thinkingChart_->setStudents(std::move(students));
    showSaying(*ruleList_, rulesText(data));
    // Hidden when there are no rules, so that an empty line takes no room above the mistakes.
    ruleList_->setVisible(!data.rules.empty());
    showSaying(*mistakeList_, mistakesText(data));
    // Needs a starter, a single student and the user's own history. The order of the tests keeps
    // the index from being used for the sum.
    revisionButton_->setVisible(startRevision_ && !together && files[static_cast<std::size_t>(chosen)].userHistory);
    QWidget* page = views_;
    // While files are still being read, empty data may only mean that nothing has arrived yet, so
    // the empty message waits.
    if (data.empty())
        page = reading() ? static_cast<QWidget*>(readingMessage_) : static_cast<QWidget*>(emptyMessage_);
    pages_->setCurrentWidget(page);
}

void ProgressWindow::setRevisionStarter(std::function<std::string()> startRevision)
{
    startRevision_ = std::move(startRevision);
    // The user's history may already be on display, and its button has to appear or go at once.
    showChosen();
}

void ProgressWindow::startRevision()
{
    // An empty function would throw here; the button that leads here is visible only while one is
    // set.
    const std::string failure = startRevision_();
    if (failure.empty())
        return;
    // An empty answer means success. A failure takes the place of any reading errors until the
    // choice is next refilled.
    problemLine_->setText(fromUtf8(failure));
    problemLine_->show();
}

} // namespace solvane
