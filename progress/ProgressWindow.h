// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/BackgroundReader.h"
#include "progress/ProgressCharts.h"
#include "progress/ProgressSources.h"

#include <QWidget>

#include <filesystem>
#include <string>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace solvane {

// The window of solvane-progres: the choice of student (one per file, or all
// together), the four views of the chosen figures, and a friendly message
// when there is nothing to show yet. Files are read on a thread of their own
// while the window shows a progress bar.
class ProgressWindow final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr,
                            BackgroundReader::ReadFile readFile = &readStudentFile);

    // The user's own history (not made yet: nothing answered yet), named
    // after the account.
    void showUserHistory(const std::filesystem::path& file, const std::string& accountName);
    // Histories or exported CSV files of students, shown together first.
    void addFiles(const std::vector<std::filesystem::path>& files);
    // Files are being read.
    [[nodiscard]] bool reading() const;
    // How the "Réviser" button starts a revision series of the exercise; it
    // returns a French line when it could not. The button shows only with
    // this set, and only over the user's own history.
    void setRevisionStarter(std::function<std::string()> startRevision);

signals:
    // Every file asked for is read and shown.
    void readingFinished();

private:
    void chooseFiles();
    void openSetAside();
    void fileRead(const StudentFile& file);
    void showReadingProgress(const QString& fileName, double done);
    void chooseClassFolder();
    void fillStudentChoice();
    void showChosen();
    void startRevision();

    ProgressSources sources_;
    BackgroundReader reader_;

    QComboBox* studentChoice_;
    QPushButton* openButton_;
    QPushButton* revisionButton_;
    std::function<std::string()> startRevision_;
    QPushButton* classButton_;
    QLabel* summaryLine_;
    QWidget* setAsideNotice_;
    QLabel* setAsideText_;
    QPushButton* openSetAsideButton_;
    QStackedWidget* pages_;
    QLabel* emptyMessage_;
    QLabel* readingMessage_;
    QWidget* views_;
    MarkChart* markChart_;
    DegreeErrorChart* degreeErrorChart_;
    ThinkingChart* thinkingChart_;
    QLabel* ruleList_;
    QLabel* mistakeList_;
    QProgressBar* readingBar_;
    QLabel* problemLine_;
};

} // namespace solvane
