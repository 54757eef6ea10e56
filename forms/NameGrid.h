// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "forms/ComputerKeys.h"
#include "forms/Widgets.h"

namespace solvane {

// The grid of the 35 note names. Besides the mouse presses of any image
// control, it has a highlight over one name: the arrow keys move it, and
// Return, Enter or Space choose its name. The highlight is drawn only while
// the grid has the keyboard focus, which it takes from the Tab key or the
// program, not from the mouse.
class NameGrid : public ImageControl {
    Q_OBJECT
public:
    NameGrid(QWidget* parent, const QImage& picture);

    // Cells are counted in reading order, 0 at the top left to 34.
    static constexpr int cellCount = 35;
    // The name index (1..35) that a cell holds, and where the cell lies in the control.
    [[nodiscard]] static int nameInCell(int cell);
    [[nodiscard]] static QRect cellRect(int cell);

    // Puts the highlight back on FA, the first name of the naturals' row.
    void resetHighlight();
    [[nodiscard]] int highlightedCell() const;

signals:
    void nameChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveHighlight(int columnStep, int rowStep);
    void announceHighlight();

    int column_ = 0;
    int row_ = 0;
    // Return, Enter and Space, by toolkit key code.
    KeysHeldDown choosingKeysDown_;
};

} // namespace solvane
