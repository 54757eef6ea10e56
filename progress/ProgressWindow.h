#pragma once

#include "progress/ProgressCharts.h"
#include "progress/ProgressSources.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace solvane {

// The window of solvane-progres: the choice of student (one per file, or all
// together), the four views of the chosen figures, and a friendly message
// when there is nothing to show yet.
class ProgressWindow final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    // Files read beforehand (on another thread, while the window was made).
    void setSources(ProgressSources sources);
    // The user's own history (not made yet: nothing answered yet).
    void showUserHistory(const std::filesystem::path& file);
    // Histories or exported CSV files of students, shown together first.
    void addFiles(const std::vector<std::filesystem::path>& files);
    // How the "Réviser" button starts a revision series of the exercise; it
    // returns a French line when it could not. The button shows only with
    // this set, and only over the user's own history.
    void setRevisionStarter(std::function<std::string()> startRevision);

private:
    void chooseFiles();
    void fillStudentChoice();
    void showChosen();
    void startRevision();

    ProgressSources sources_;

    QComboBox* studentChoice_;
    QPushButton* openButton_;
    QPushButton* revisionButton_;
    std::function<std::string()> startRevision_;
    QLabel* summaryLine_;
    QStackedWidget* pages_;
    QLabel* emptyMessage_;
    MarkChart* markChart_;
    DegreeErrorChart* degreeErrorChart_;
    ThinkingChart* thinkingChart_;
    QLabel* ruleList_;
    QLabel* mistakeList_;
    QLabel* problemLine_;
};

} // namespace solvane
