// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ClassWindow.h"

#include "classroom/ClassTable.h"
#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "progress/AssignmentDialog.h"
#include "progress/ProgressWindow.h"
#include "toolkit/FileNames.h"

#include <QBrush>
#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fstream>

namespace solvane {

namespace {

// Turns a class report into a sortable table of students, and into messages, an assignment line
// and a list of stray files around it. Each new report goes through setReport, which rebuilds the
// rows and puts back the teacher's sorting, selection and scroll position. Reports come from the
// caller, from the follower once followFolder has been called, or from a direct read after the
// assignment dialog. Each cell carries its sort key and its student's files beside its text, and
// opening a student relies on those files.
constexpr QSize firstSize(1100, 560);
// Every cell of a row holds the row's file list under this role; Qt::UserRole itself is taken by
// the sort key.
constexpr int filesRole = Qt::UserRole + 1;
// Caps the height of the stray list, so that a folder full of such files doesn't push the
// students' table away; the others are reached by scrolling.
constexpr int strayRowsShown = 4;
const QColor inactiveBackground(0xFF, 0xE4, 0xC4);
const QColor behindBackground(0xFF, 0xC8, 0xC8);
const QColor unreadableText(0xB0, 0x00, 0x00);

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Numbers stay numbers so that 9 sorts before 10; as text, "10" would come first. A key that is
// not a double must be a string, or std::get throws.
QVariant sortValue(const ClassCell& cell)
{
    if (const auto* number = std::get_if<double>(&cell.sortKey))
        return *number;
    return fromUtf8(std::get<std::string>(cell.sortKey));
}

} // namespace

CalendarDay localToday()
{
    // One reading of the clock gives all three parts, so they belong to the same day even around
    // midnight.
    const LocalDateTime now = RealClock().localNow();
    return {now.year, now.month, now.day};
}

ClassReport readClassWithCache(const std::filesystem::path& folder)
{
    return readClassFolder(folder, localToday(), {userCacheFolder(), 64ULL << 20, 0});
}

ClassWindow::ClassWindow(QWidget* parent)
    : QWidget(parent),
      folderLine_(new QLabel),
      table_(new QTableView),
      columnsMenu_(new QMenu(this)),
      model_(new QStandardItemModel(this)),
      exportButton_(new QPushButton(QStringLiteral("Exporter en CSV…"))),
      assignmentButton_(new QPushButton(QStringLiteral("Devoir…"))),
      problemLine_(new QLabel),
      assignmentLine_(new QLabel),
      strayTitle_(new QLabel(QStringLiteral("Fichiers à part, qui ne sont les réponses d'aucun élève (seul "
                                            "l'administrateur peut les retirer) :"))),
      strayTable_(new QTableWidget(0, 3))
{
    setWindowTitle(QStringLiteral("Classe — Progrès en gammes"));
    resize(firstSize);
    folderLine_->setObjectName(QStringLiteral("classFolderLine"));
    table_->setObjectName(QStringLiteral("classTable"));
    exportButton_->setObjectName(QStringLiteral("exportClassButton"));
    exportButton_->setToolTip(QStringLiteral("Enregistrer le tableau pour un tableur"));
    assignmentButton_->setObjectName(QStringLiteral("assignmentButton"));
    assignmentButton_->setToolTip(QStringLiteral("Donner un devoir à la classe, ou terminer celui en cours"));
    problemLine_->setObjectName(QStringLiteral("classProblemLine"));
    problemLine_->setWordWrap(true);
    problemLine_->setStyleSheet(QStringLiteral("color: #B00000"));
    problemLine_->hide();
    strayTitle_->setObjectName(QStringLiteral("strayFilesTitle"));
    strayTable_->setObjectName(QStringLiteral("strayFilesTable"));
    strayTable_->setHorizontalHeaderLabels(
        {QStringLiteral("Fichier"), QStringLiteral("Compte propriétaire"), QStringLiteral("Pourquoi à part")});
    strayTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strayTable_->verticalHeader()->hide();
    strayTable_->horizontalHeader()->setStretchLastSection(true);
    strayTitle_->hide();
    strayTable_->hide();

    // Sorting compares the keys from sortValue, not the displayed text.
    model_->setSortRole(Qt::UserRole);
    // The headers exist before the first report, so an empty window already shows its columns and
    // can offer their menu.
    setHeaders(false);
    table_->setModel(model_);
    table_->setSortingEnabled(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setToolTip(QStringLiteral("Double-cliquez sur un élève pour voir ses graphiques"));
    columnsMenu_->setObjectName(QStringLiteral("classColumnsMenu"));
    table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the header's own coordinates, while a popup menu is placed in screen
    // coordinates.
    connect(table_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](QPoint at) {
        columnsMenu_->popup(table_->horizontalHeader()->mapToGlobal(at));
    });

    auto* top = new QHBoxLayout;
    top->addWidget(folderLine_, 1);
    top->addWidget(assignmentButton_);
    top->addWidget(exportButton_);
    assignmentLine_->setObjectName(QStringLiteral("classAssignmentLine"));
    assignmentLine_->setWordWrap(true);
    assignmentLine_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Above the table, so that a folder that cannot be read is the first thing read.
    layout->addWidget(problemLine_);
    layout->addWidget(assignmentLine_);
    layout->addWidget(table_, 1);
    layout->addWidget(strayTitle_);
    layout->addWidget(strayTable_);

    // The view shows the model directly, with no sorting proxy between them, so the clicked row is
    // the model's row even after a sort.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openStudent(index.row()); });
    connect(exportButton_, &QPushButton::clicked, this, &ClassWindow::exportTable);
    connect(assignmentButton_, &QPushButton::clicked, this, &ClassWindow::openAssignmentDialog);
    connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this, &ClassWindow::readAgain);
}

void ClassWindow::followFolder(ClassFolderFollower::Read read, std::chrono::milliseconds lookEvery)
{
    // Replacing an earlier follower destroys it, which waits for its thread to end. The callback
    // may use this window because the follower is a member and goes before the window does.
    follower_ = std::make_unique<ClassFolderFollower>(
        std::move(read), [this](ClassReport report) { setReport(std::move(report)); }, lookEvery);
    // Hands over the folder and stamp of the report on show, so the first look reads again only if
    // something has changed since.
    follower_->shownReport(report_);
}

void ClassWindow::readAgain()
{
    // Without a follower there is nothing to ask, and F5 does nothing.
    if (follower_)
        follower_->readAgain();
}

// The table's columns, with the assignment's at the end when there is one.
void ClassWindow::setHeaders(bool withAssignment)
{
    std::vector<std::string> columns = classColumns();
    std::vector<std::string> descriptions = classColumnDescriptions();
    if (withAssignment) {
        columns.insert(columns.end(), assignmentColumns().begin(), assignmentColumns().end());
        descriptions.insert(descriptions.end(), assignmentColumnDescriptions().begin(),
                            assignmentColumnDescriptions().end());
    }
    QStringList headers;
    for (const std::string& column : columns)
        headers << fromUtf8(column);
    // Setting the count first also drops the assignment's columns when a new report has no
    // assignment.
    model_->setColumnCount(static_cast<int>(columns.size()));
    model_->setHorizontalHeaderLabels(headers);
    // The labels set above created the header items used here. There must be no more descriptions
    // than columns, since a column past the end has no item to receive a tooltip.
    for (std::size_t column = 0; column < descriptions.size(); ++column)
        model_->horizontalHeaderItem(static_cast<int>(column))->setToolTip(fromUtf8(descriptions[column]));
    // Comes last because the menu takes its captions from the header items.
    fillColumnsMenu();
}

// One item per column but the first, ticked while it shows; the view keeps
// what the teacher hid when the table is read again.
void ClassWindow::fillColumnsMenu()
{
    // The menu owns the actions it created, so clearing it deletes them along with their
    // connections, and repeated reports don't pile up entries.
    columnsMenu_->clear();
    // Starting at 1 leaves the first column out, so the menu can't hide the one that names the
    // row.
    for (int column = 1; column < model_->columnCount(); ++column) {
        QAction* item = columnsMenu_->addAction(model_->horizontalHeaderItem(column)->text());
        item->setCheckable(true);
        // Ticked before the signal is connected, so filling the menu doesn't itself show or hide a
        // column.
        item->setChecked(!table_->isColumnHidden(column));
        connect(item, &QAction::toggled, this, [this, column](bool shown) { table_->setColumnHidden(column, !shown); });
    }
}

void ClassWindow::setReport(ClassReport report)
{
    // A report read again keeps the teacher's order, chosen row and place in the table.
    const bool again = model_->rowCount() > 0;
    // Sorting, selection and scroll position are noted before the rows are removed, since removal
    // loses the selection and the place in the table.
    const int sortColumn = table_->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = table_->horizontalHeader()->sortIndicatorOrder();
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    // The chosen student is remembered by files, not by row number, because the new report may
    // add, drop or reorder rows.
    const QStringList chosenFiles = selected.isEmpty() ? QStringList() : selected.front().data(filesRole).toStringList();
    const int scrolled = table_->verticalScrollBar()->value();

    report_ = std::move(report);
    // Whatever the report's source, the follower compares its next looks with this one, so a
    // report set from outside isn't read again for nothing.
    if (follower_)
        follower_->shownReport(report_);
    if (report_.error.empty())
        folderLine_->setText(QStringLiteral("Dossier de classe : %1 — %2 élèves")
                                 .arg(fromUtf8(report_.folder.string()))
                                 .arg(report_.students.size()));
    else
        folderLine_->setText(QStringLiteral("Dossier de classe : %1 — illisible").arg(fromUtf8(report_.folder.string())));
    problemLine_->setText(fromUtf8(report_.error));
    problemLine_->setVisible(!report_.error.empty());
    assignmentLine_->setVisible(report_.assignment.has_value());
    if (report_.assignment) {
        const Assignment& assignment = *report_.assignment;
        QString line = fromUtf8("Devoir « " + assignment.title + " » (" + itemsInWords(assignment.items) + ") : "
                                + std::to_string(assignment.questions) + " questions, note "
                                + std::to_string(assignment.mark) + " sur 20, jusqu'au " + frenchDay(assignment.dueDay));
        if (!assignment.endedDay.empty())
            line += QStringLiteral(" (terminé le %1)").arg(fromUtf8(frenchDay(assignment.endedDay)));
        assignmentLine_->setText(line);
    }

    // Only the rows go; the columns stay in the model, and the view keeps which of them are
    // hidden.
    model_->removeRows(0, model_->rowCount());
    setHeaders(report_.assignment.has_value());
    for (const ClassRow& row : classRows(report_)) {
        QList<QStandardItem*> items;
        for (const ClassCell& cell : row.cells) {
            auto* item = new QStandardItem(fromUtf8(cell.text));
            item->setData(sortValue(cell), Qt::UserRole);
            // The row's main file comes first: it identifies the student when the selection is
            // restored. The further files follow, so that a double click opens them all.
            QStringList files{fromUtf8(row.file.string())};
            for (const std::filesystem::path& file : row.moreFiles)
                files << fromUtf8(file.string());
            item->setData(files, filesRole);
            // One tooltip per cell, the gravest reason first: an unreadable file hides a partly
            // read one, which hides inactivity.
            if (!row.unreadable.empty()) {
                item->setToolTip(QStringLiteral("Fichier illisible : ") + fromUtf8(row.unreadable));
                item->setForeground(unreadableText);
            } else if (!row.skipped.empty()) {
                item->setToolTip(QStringLiteral("Lu, sauf ") + fromUtf8(row.skipped));
            } else if (row.inactive) {
                item->setToolTip(QStringLiteral("Aucune réponse depuis une semaine"));
            }
            // Tested after the other states, so being behind wins: a student both inactive and
            // behind gets the red background and the assignment's tooltip, not the inactive ones.
            if (row.behind) {
                item->setBackground(behindBackground);
                item->setToolTip(QStringLiteral("Devoir pas encore atteint, échéance proche"));
            } else if (row.inactive) {
                item->setBackground(inactiveBackground);
            }
            items << item;
        }
        // The icon sits in the first column, which the menu can't hide, so the warning stays in
        // sight. The row must have at least one cell.
        if (!row.skipped.empty())
            items.front()->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        model_->appendRow(items);
    }
    showStrayFiles();
    // The old sort column may have gone with the assignment: if column 9 was sorted and 8 columns
    // remain, the order falls back to the first column. A first filling starts there too. The sort
    // has to be asked for, as appended rows aren't put in order by themselves.
    if (again && sortColumn >= 0 && sortColumn < model_->columnCount())
        table_->sortByColumn(sortColumn, sortOrder);
    else
        table_->sortByColumn(0, Qt::AscendingOrder);
    table_->resizeColumnsToContents();
    // Done after sorting, when the row numbers are final. If the student is no longer in the
    // report, no row matches and nothing is selected.
    if (!chosenFiles.isEmpty())
        for (int row = 0; row < model_->rowCount(); ++row)
            if (model_->index(row, 0).data(filesRole).toStringList().front() == chosenFiles.front())
                table_->selectRow(row);
    // Put back last, after the steps that change the rows and their order. The scroll bar keeps
    // the value within its range, so a shorter table simply stops at its end.
    table_->verticalScrollBar()->setValue(scrolled);
}

void ClassWindow::showStrayFiles()
{
    // Shrinking the count deletes surplus rows from the previous report, and setItem below
    // replaces and deletes the items of those that remain.
    strayTable_->setRowCount(static_cast<int>(report_.strayFiles.size()));
    for (std::size_t index = 0; index < report_.strayFiles.size(); ++index) {
        const StrayFile& stray = report_.strayFiles[index];
        const int row = static_cast<int>(index);
        strayTable_->setItem(row, 0, new QTableWidgetItem(fromUtf8(stray.file.filename().string())));
        strayTable_->setItem(row, 1, new QTableWidgetItem(fromUtf8(stray.owner)));
        strayTable_->setItem(row, 2, new QTableWidgetItem(fromUtf8(stray.reason)));
        // The cell shows only the file name; the tooltip gives the full path, which tells apart
        // files of the same name.
        strayTable_->item(row, 0)->setToolTip(fromUtf8(stray.file.string()));
    }
    strayTable_->resizeColumnsToContents();
    // Two stray files give a list two rows high, seven give one of four rows that scrolls.
    const int shown = std::min(strayTable_->rowCount(), strayRowsShown);
    // Header, visible rows and both frame edges add up to the height. The header's size hint is
    // used because its real height isn't settled until the table has been laid out.
    strayTable_->setFixedHeight(strayTable_->horizontalHeader()->sizeHint().height()
                                + shown * strayTable_->verticalHeader()->defaultSectionSize()
                                + 2 * strayTable_->frameWidth());
    strayTitle_->setVisible(!report_.strayFiles.empty());
    strayTable_->setVisible(!report_.strayFiles.empty());
}

void ClassWindow::openStudent(int row)
{
    // The first column is enough, as every cell of a row carries the same files. A row that
    // doesn't exist gives an empty list, and nothing opens.
    const QStringList files = model_->data(model_->index(row, 0), filesRole).toStringList();
    if (files.isEmpty())
        return;
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files)
        paths.push_back(pathOf(file));
    // Created without a parent, the charts are a window of their own that several students can
    // have open side by side. Each one deletes itself when closed, so no pointer is kept.
    auto* charts = new ProgressWindow;
    charts->setAttribute(Qt::WA_DeleteOnClose);
    charts->addFiles(paths);
    charts->setWindowTitle(model_->data(model_->index(row, 0)).toString() + QStringLiteral(" — Progrès en gammes"));
    charts->show();
}

void ClassWindow::openAssignmentDialog()
{
    AssignmentDialog dialog(report_.folder, report_.assignment, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // With a follower the request returns at once and the new report arrives later through
    // setReport. Without one the folder is read right here, and the window waits until it is done.
    if (follower_)
        follower_->readAgain();
    else
        setReport(readClassWithCache(report_.folder));
}

void ClassWindow::exportTable()
{
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Exporter le tableau de la classe"),
                                                        QStringLiteral("classe.csv"),
                                                        QStringLiteral("Tableur CSV (*.csv)"));
    // An empty name means the teacher cancelled, which is no error.
    if (target.isEmpty())
        return;
    // Binary mode writes the bytes as classTableCsv gives them, with no line-ending translation;
    // an existing file is overwritten.
    std::ofstream out(pathOf(target), std::ios::binary | std::ios::trunc);
    // The export is made from the report, not the view, so hidden columns and the order chosen on
    // screen don't affect it.
    out << classTableCsv(report_);
    // Closed before the test because buffered data may only reach the disk now. The stream keeps
    // any failure from opening, writing or closing, so one check covers all three.
    out.close();
    if (!out)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Impossible d'écrire le fichier « %1 ».").arg(target));
}

} // namespace solvane
