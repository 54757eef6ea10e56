// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/ClassReport.h"
#include "progress/ClassFolderFollower.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTableWidget;

namespace solvane {

// The teacher's view of a class folder: one row per student, sortable by any
// column, the students without an answer for a week standing out, the
// unreadable files marked with their reason, the files that are no
// student's listed apart with their owners. A double click opens that
// student's charts; the table can be exported as CSV. Once it follows its
// folder, the table keeps up with it, and F5 reads it again at once.
class ClassWindow final : public QWidget {
    Q_OBJECT

public:
    explicit ClassWindow(QWidget* parent = nullptr);

    void setReport(ClassReport report);
    // From the report shown on, follows its folder, each new report read by
    // `read` on a thread of the follower's.
    void followFolder(ClassFolderFollower::Read read, std::chrono::milliseconds lookEvery = classFolderLookInterval);
    // F5: reads the folder again now, when the window follows it.
    void readAgain();

private:
    void showStrayFiles();
    void openStudent(int row);
    void setHeaders(bool withAssignment);
    void openAssignmentDialog();
    void exportTable();
    void fillColumnsMenu();

    ClassReport report_;
    std::unique_ptr<ClassFolderFollower> follower_;

    QLabel* folderLine_;
    QTableView* table_;
    QMenu* columnsMenu_; // the headers' own: shows or hides each column but the student's name
    QStandardItemModel* model_;
    QPushButton* exportButton_;
    QPushButton* assignmentButton_;
    QLabel* problemLine_;
    QLabel* assignmentLine_;
    QLabel* strayTitle_;
    QTableWidget* strayTable_; // the folder's files that are no student's
};

// Today's date on this machine, for the figures of the week.
[[nodiscard]] CalendarDay localToday();

// Reads a class folder with the teacher's cache, for the class window.
[[nodiscard]] ClassReport readClassWithCache(const std::filesystem::path& folder);

} // namespace solvane
