#pragma once

#include "progress/ProgressCharts.h"
#include "progress/ProgressSources.h"

#include <QWidget>

#include <filesystem>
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

private:
    void chooseFiles();
    void chooseClassFolder();
    void fillStudentChoice();
    void showChosen();

    ProgressSources sources_;

    QComboBox* studentChoice_;
    QPushButton* openButton_;
    QPushButton* classButton_;
    QLabel* summaryLine_;
    QStackedWidget* pages_;
    QLabel* emptyMessage_;
    MarkChart* markChart_;
    DegreeErrorChart* degreeErrorChart_;
    ThinkingChart* thinkingChart_;
    QLabel* mistakeList_;
    QLabel* problemLine_;
};

} // namespace solvane
