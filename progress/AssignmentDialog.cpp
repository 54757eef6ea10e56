// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/AssignmentDialog.h"

#include "classroom/AssignmentFolder.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace solvane {

namespace {

// Builds the form for a class assignment and hands what it holds to the class folder. The fields
// are read by request() into a textual request, which give() has checked and turned into an
// assignment before storing it. endRunning() takes the other path and closes the assignment under
// way. Both call accept() only when the folder reports no failure, so the caller can take an
// accepted dialog as a change made on disk. These three values are what a teacher finds in the
// fields at first.
constexpr int firstQuestions = 10;
constexpr int firstMark = 14;
constexpr int firstDaysToDue = 7;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The running assignment is read only here, to set up the end button, and is not kept. The widgets
// are created without a parent and get one when the layout is installed on the dialog.
AssignmentDialog::AssignmentDialog(std::filesystem::path classFolder, const std::optional<Assignment>& running,
                                   QWidget* parent)
    : QDialog(parent)
    , classFolder_(std::move(classFolder))
    , title_(new QLineEdit)
    , questions_(new QSpinBox)
    , mark_(new QSpinBox)
    , dueDay_(new QDateEdit(QDate::currentDate().addDays(firstDaysToDue)))
    , endButton_(new QPushButton(QStringLiteral("Terminer le devoir en cours")))
{
    setWindowTitle(QStringLiteral("Devoir de la classe"));
    setObjectName(QStringLiteral("assignmentDialog"));
    title_->setObjectName(QStringLiteral("assignmentTitle"));
    title_->setMaxLength(static_cast<int>(longestTitle));
    auto* kindsBox = new QVBoxLayout;
    // No kind is ticked at first. Each box is stored at its kind's position, the index that
    // request() uses again when it fills the chosen kinds.
    for (const ScaleKind kind : allScaleKinds) {
        auto* check = new QCheckBox(fromUtf8(std::string(scaleCaption(kind))));
        check->setObjectName(QStringLiteral("assignmentKind%1").arg(storedNumber(kind)));
        kindsBox->addWidget(check);
        kinds_[positionOf(kind)] = check;
    }
    auto* levelsBox = new QHBoxLayout;
    // Index 0 is the easy level and index 1 the hard one; request() copies the boxes by that same
    // index.
    for (const bool hard : {false, true}) {
        auto* check = new QCheckBox(hard ? QStringLiteral("Difficile") : QStringLiteral("Facile"));
        check->setObjectName(hard ? QStringLiteral("assignmentHard") : QStringLiteral("assignmentEasy"));
        levelsBox->addWidget(check);
        levels_[hard ? 1 : 0] = check;
    }
    questions_->setObjectName(QStringLiteral("assignmentQuestions"));
    // The range comes before the value because a spin box clamps a value to the range it has at
    // that moment.
    questions_->setRange(1, mostQuestions);
    questions_->setValue(firstQuestions);
    mark_->setObjectName(QStringLiteral("assignmentMark"));
    mark_->setRange(0, bestMark);
    mark_->setValue(firstMark);
    mark_->setSuffix(QStringLiteral(" sur 20"));
    dueDay_->setObjectName(QStringLiteral("assignmentDueDay"));
    dueDay_->setCalendarPopup(true);
    // Days before today can't be picked. The limit is taken when the dialog is built.
    dueDay_->setMinimumDate(QDate::currentDate());
    // This format is for the screen only; request() writes the day in ISO form.
    dueDay_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Titre :"), title_);
    form->addRow(QStringLiteral("Gammes :"), kindsBox);
    form->addRow(QStringLiteral("Niveaux :"), levelsBox);
    form->addRow(QStringLiteral("Questions :"), questions_);
    form->addRow(QStringLiteral("Note à atteindre :"), mark_);
    form->addRow(QStringLiteral("Jusqu'au :"), dueDay_);

    auto* buttons = new QDialogButtonBox;
    QPushButton* giveButton = buttons->addButton(QStringLiteral("Donner le devoir"), QDialogButtonBox::AcceptRole);
    giveButton->setObjectName(QStringLiteral("giveAssignmentButton"));
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    endButton_->setObjectName(QStringLiteral("endAssignmentButton"));
    // An assignment with an ended day is over already, so there is nothing left to end and the
    // button stays disabled.
    const bool runs = running && running->endedDay.empty();
    endButton_->setEnabled(runs);
    if (runs)
        endButton_->setToolTip(fromUtf8("« " + running->title + " », jusqu'au " + running->dueDay));
    // The button box's own accepted signal is not connected: the dialog must not close before
    // give() knows that the assignment was stored.
    connect(giveButton, &QPushButton::clicked, this, [this] { give(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(endButton_, &QPushButton::clicked, this, [this] { endRunning(); });

    // Installing the layout on the dialog makes it the parent of the widgets in it, the nested
    // ones included, so Qt deletes them with the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Un nouveau devoir remplace celui en cours.")));
    layout->addLayout(form);
    layout->addWidget(endButton_);
    layout->addWidget(buttons);
}

// Reads the widgets afresh at each call and checks nothing; assignmentFromRequest() is what
// refuses a bad request.
AssignmentRequest AssignmentDialog::request() const
{
    OpenedItems chosen;
    for (std::size_t kind = 0; kind < kinds_.size(); ++kind)
        chosen.kinds[kind] = kinds_[kind]->isChecked();
    for (std::size_t level = 0; level < levels_.size(); ++level)
        chosen.levels[level] = levels_[level]->isChecked();
    // The values follow the field order of AssignmentRequest. Numbers become plain decimal text,
    // without the mark's " sur 20", and 9 March 2025 becomes "2025-03-09".
    return {title_->text().trimmed().toStdString(), scaleKindList(chosen), levelList(chosen),
            std::to_string(questions_->value()), std::to_string(mark_->value()),
            dueDay_->date().toString(Qt::ISODate).toStdString()};
}

void AssignmentDialog::give()
{
    // The result holds either an assignment or the problem that prevented one, so the problem is
    // read only when the assignment is absent.
    const AssignmentReading reading = assignmentFromRequest(request(), RealClock().localNow());
    if (!reading.assignment) {
        QMessageBox::warning(this, windowTitle(), fromUtf8("Le devoir n'est pas donné : " + reading.problem + "."));
        return;
    }
    // An empty text means success; any other text is the reason, put into the message. Returning
    // before accept() keeps the teacher's entries for another try.
    if (const std::string failure = giveAssignment(classFolder_, *reading.assignment); !failure.empty()) {
        QMessageBox::warning(this, windowTitle(), fromUtf8("Le devoir n'est pas donné : " + failure + "."));
        return;
    }
    accept();
}

void AssignmentDialog::endRunning()
{
    // The assignment ends on today's local calendar day, whatever its due day was.
    if (const std::string failure = endAssignment(classFolder_, calendarDay(RealClock().localNow())); !failure.empty()) {
        QMessageBox::warning(this, windowTitle(), fromUtf8("Le devoir n'est pas terminé : " + failure + "."));
        return;
    }
    accept();
}

} // namespace solvane
