// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/Assignment.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace solvane {

// The teacher's "Devoir…" dialog: a new assignment for the class (title,
// kinds, levels, questions, mark, due day), or the end of the one that runs.
// Accepted once the class folder has taken it; what is wrong is said in a
// message box and the dialog stays.
class AssignmentDialog final : public QDialog {
public:
    AssignmentDialog(std::filesystem::path classFolder, const std::optional<Assignment>& running, QWidget* parent);

    // What the fields ask for, in the words of the command line.
    [[nodiscard]] AssignmentRequest request() const;

private:
    void give();
    void endRunning();

    std::filesystem::path classFolder_;
    QLineEdit* title_;
    std::array<QCheckBox*, scaleKindCount> kinds_{};
    std::array<QCheckBox*, 2> levels_{};
    QSpinBox* questions_;
    QSpinBox* mark_;
    QDateEdit* dueDay_;
    QPushButton* endButton_;
};

} // namespace solvane
