#include "progress/ProgressWindow.h"

#include "history/ClassFolderCopy.h"
#include "progress/ClassWindow.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace solvane {

namespace {

constexpr int allStudents = -1; // the item data of "all together"
constexpr std::size_t mistakesShown = 12;
constexpr QSize firstSize(980, 680);

const QString emptyText = QStringLiteral(
    "<p style='font-size:large'><b>Aucune réponse enregistrée pour l'instant.</b></p>"
    "<p>Faites une série dans « Construction de gammes » : chaque touche et chaque nom choisis y sont "
    "notés, et vos progrès s'afficheront ici.</p>"
    "<p>Un professeur peut aussi ouvrir les historiques ou les exports CSV de ses élèves avec « Ouvrir… ».</p>");

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QGroupBox* panel(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

QString summaryOf(const ProgressData& data)
{
    const QLocale french(QLocale::French, QLocale::France);
    return QStringLiteral("%1 réponses, %2 séries")
        .arg(french.toString(static_cast<qlonglong>(data.presses)),
             french.toString(static_cast<qlonglong>(data.series.size())));
}

QString mistakesText(const ProgressData& data)
{
    const std::vector<std::string> lines = mostFrequentMistakes(data, mistakesShown);
    if (lines.empty())
        return QStringLiteral("Aucune erreur : bravo !");
    QString text;
    for (const std::string& line : lines)
        text += QStringLiteral("• ") + fromUtf8(line) + QLatin1Char('\n');
    text.chop(1);
    return text;
}

} // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent),
      studentChoice_(new QComboBox),
      openButton_(new QPushButton(QStringLiteral("Ouvrir…"))),
      classButton_(new QPushButton(QStringLiteral("Classe…"))),
      summaryLine_(new QLabel),
      pages_(new QStackedWidget),
      emptyMessage_(new QLabel(emptyText)),
      markChart_(new MarkChart),
      degreeErrorChart_(new DegreeErrorChart),
      thinkingChart_(new ThinkingChart),
      mistakeList_(new QLabel),
      problemLine_(new QLabel)
{
    setWindowTitle(QStringLiteral("Progrès en gammes"));
    resize(firstSize);

    studentChoice_->setObjectName(QStringLiteral("studentChoice"));
    studentChoice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    openButton_->setObjectName(QStringLiteral("openButton"));
    openButton_->setToolTip(QStringLiteral("Ouvrir des historiques (.sqlite) ou des exports (.csv) d'élèves"));
    classButton_->setObjectName(QStringLiteral("classButton"));
    classButton_->setToolTip(QStringLiteral("Voir toute une classe dans un tableau, depuis son dossier de classe"));
    summaryLine_->setObjectName(QStringLiteral("summaryLine"));
    emptyMessage_->setObjectName(QStringLiteral("emptyMessage"));
    emptyMessage_->setAlignment(Qt::AlignCenter);
    emptyMessage_->setWordWrap(true);
    emptyMessage_->setMargin(40);
    markChart_->setObjectName(QStringLiteral("markChart"));
    degreeErrorChart_->setObjectName(QStringLiteral("degreeErrorChart"));
    thinkingChart_->setObjectName(QStringLiteral("thinkingChart"));
    mistakeList_->setObjectName(QStringLiteral("mistakeList"));
    mistakeList_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    mistakeList_->setWordWrap(true);
    problemLine_->setObjectName(QStringLiteral("problemLine"));
    problemLine_->setWordWrap(true);
    problemLine_->setStyleSheet(QStringLiteral("color: #B00000"));
    problemLine_->hide();

    auto* top = new QHBoxLayout;
    auto* studentLabel = new QLabel(QStringLiteral("Élève :"));
    studentLabel->setBuddy(studentChoice_);
    top->addWidget(studentLabel);
    top->addWidget(studentChoice_);
    top->addWidget(openButton_);
    top->addWidget(classButton_);
    top->addStretch();
    top->addWidget(summaryLine_);

    auto* views = new QWidget;
    auto* grid = new QGridLayout(views);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(panel(QStringLiteral("Note de chaque série, sur 20"), markChart_), 0, 0);
    grid->addWidget(panel(QStringLiteral("Part d'erreurs à chaque degré"), degreeErrorChart_), 0, 1);
    grid->addWidget(panel(QStringLiteral("Temps de réflexion moyen de chaque série"), thinkingChart_), 1, 0);
    grid->addWidget(panel(QStringLiteral("Erreurs les plus fréquentes"), mistakeList_), 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    pages_->addWidget(emptyMessage_);
    pages_->addWidget(views);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages_, 1);
    layout->addWidget(problemLine_);

    connect(studentChoice_, &QComboBox::currentIndexChanged, this, &ProgressWindow::showChosen);
    connect(openButton_, &QPushButton::clicked, this, &ProgressWindow::chooseFiles);
    connect(classButton_, &QPushButton::clicked, this, &ProgressWindow::chooseClassFolder);
    fillStudentChoice();
}

void ProgressWindow::setSources(ProgressSources sources)
{
    sources_ = std::move(sources);
    fillStudentChoice();
}

void ProgressWindow::showUserHistory(const std::filesystem::path& file)
{
    sources_.addUserHistory(file);
    fillStudentChoice();
}

void ProgressWindow::addFiles(const std::vector<std::filesystem::path>& files)
{
    for (const auto& file : files)
        sources_.addFile(file);
    fillStudentChoice();
}

void ProgressWindow::chooseFiles()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Ouvrir des historiques ou des exports"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("Historiques et exports (*.sqlite *.csv);;Tous les fichiers (*)"));
    std::vector<std::filesystem::path> files;
    for (const QString& name : chosen)
        files.emplace_back(QFile::encodeName(name).toStdString());
    if (!files.empty())
        addFiles(files);
}

void ProgressWindow::chooseClassFolder()
{
    const auto configured = configuredClassFolder();
    const QString start = configured ? QFile::decodeName(configured->c_str())
                                     : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Choisir le dossier de classe"), start);
    if (chosen.isEmpty())
        return;
    auto* classWindow = new ClassWindow;
    classWindow->setAttribute(Qt::WA_DeleteOnClose);
    classWindow->setReport(readClassWithCache(QFile::encodeName(chosen).toStdString()));
    classWindow->show();
}

void ProgressWindow::fillStudentChoice()
{
    const QSignalBlocker quiet(studentChoice_);
    studentChoice_->clear();
    const auto& files = sources_.files();
    if (files.size() > 1)
        studentChoice_->addItem(QStringLiteral("Tous les élèves ensemble"), allStudents);
    for (std::size_t index = 0; index < files.size(); ++index) {
        studentChoice_->addItem(fromUtf8(files[index].label), static_cast<int>(index));
        studentChoice_->setItemData(studentChoice_->count() - 1, fromUtf8(files[index].path.string()),
                                    Qt::ToolTipRole);
    }
    studentChoice_->setEnabled(files.size() > 1);

    QStringList problems;
    for (const std::string& error : sources_.errors())
        problems << fromUtf8(error);
    problemLine_->setText(problems.join(QLatin1Char('\n')));
    problemLine_->setVisible(!problems.isEmpty());
    showChosen();
}

void ProgressWindow::showChosen()
{
    const int chosen = studentChoice_->currentData().isValid() ? studentChoice_->currentData().toInt() : allStudents;
    const ProgressData& data = chosen == allStudents ? sources_.together()
                                                     : sources_.files()[static_cast<std::size_t>(chosen)].data;
    summaryLine_->setText(data.empty() ? QString() : summaryOf(data));
    markChart_->setData(data);
    degreeErrorChart_->setData(data);
    thinkingChart_->setData(data);
    mistakeList_->setText(mistakesText(data));
    pages_->setCurrentWidget(data.empty() ? static_cast<QWidget*>(emptyMessage_) : pages_->widget(1));
}

} // namespace solvane
