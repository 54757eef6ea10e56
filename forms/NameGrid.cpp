// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/NameGrid.h"

#include "exercise/ClickMapping.h"
#include "exercise/PictureGeometry.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace solvane {

namespace {

constexpr int columns = NameGridGeometry::columns;
constexpr int rows = NameGridGeometry::rows;
constexpr int cellWidth = NameGridGeometry::cellWidth;
constexpr int cellHeight = NameGridGeometry::cellHeight;
static_assert(NameGrid::cellCount == columns * rows);

constexpr int firstNaturalColumn = 0; // FA
constexpr int naturalsRow = 2;
constexpr int cellLines = 2;      // the grid lines before each cell's face
constexpr int highlightWidth = 2; // drawn inside the face
const QColor highlightColour(0xFF, 0x00, 0x00);

} // namespace

NameGrid::NameGrid(QWidget* parent, const QImage& picture)
    : ImageControl(parent, picture)
{
    setFocusPolicy(Qt::TabFocus);
    resetHighlight();
}

int NameGrid::nameInCell(int cell)
{
    return gridNameAt((cell % columns) * cellWidth, (cell / columns) * cellHeight);
}

QRect NameGrid::cellRect(int cell)
{
    return {(cell % columns) * cellWidth, (cell / columns) * cellHeight, cellWidth, cellHeight};
}

void NameGrid::resetHighlight()
{
    column_ = firstNaturalColumn;
    row_ = naturalsRow;
    update();
}

int NameGrid::highlightedCell() const
{
    return row_ * columns + column_;
}

void NameGrid::paintEvent(QPaintEvent* event)
{
    ImageControl::paintEvent(event);
    if (!hasFocus())
        return;
    const QRect face = cellRect(highlightedCell()).adjusted(cellLines, cellLines, 0, 0);
    QPainter painter(this);
    painter.fillRect(face.left(), face.top(), face.width(), highlightWidth, highlightColour);
    painter.fillRect(face.left(), face.bottom() - highlightWidth + 1, face.width(), highlightWidth, highlightColour);
    painter.fillRect(face.left(), face.top(), highlightWidth, face.height(), highlightColour);
    painter.fillRect(face.right() - highlightWidth + 1, face.top(), highlightWidth, face.height(), highlightColour);
}

void NameGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveHighlight(-1, 0);
        break;
    case Qt::Key_Right:
        moveHighlight(1, 0);
        break;
    case Qt::Key_Up:
        moveHighlight(0, -1);
        break;
    case Qt::Key_Down:
        moveHighlight(0, 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A key held down chooses once.
        if (choosingKeysDown_.press(static_cast<std::uint32_t>(event->key()), event->timestamp())
            && !event->isAutoRepeat())
            emit nameChosen(nameInCell(highlightedCell()));
        break;
    default:
        ImageControl::keyPressEvent(event);
    }
}

void NameGrid::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A repeat's release, where the window system marks it, does not lift the key.
        if (!event->isAutoRepeat())
            choosingKeysDown_.release(static_cast<std::uint32_t>(event->key()), event->timestamp());
        break;
    default:
        ImageControl::keyReleaseEvent(event);
    }
}

void NameGrid::moveHighlight(int columnStep, int rowStep)
{
    column_ = std::clamp(column_ + columnStep, 0, columns - 1);
    row_ = std::clamp(row_ + rowStep, 0, rows - 1);
    update();
    announceHighlight();
}

void NameGrid::focusInEvent(QFocusEvent* event)
{
    ImageControl::focusInEvent(event);
    // Qt tells screen readers that the grid has the focus once this returns;
    // the framed name is told after it, or the grid's news would hide it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                announceHighlight();
        },
        Qt::QueuedConnection);
}

void NameGrid::focusOutEvent(QFocusEvent* event)
{
    ImageControl::focusOutEvent(event);
    // The releases of keys held now go to another control.
    choosingKeysDown_.forgetAll();
}

// Screen readers follow the highlight as the focus inside the grid.
void NameGrid::announceHighlight()
{
    QAccessibleEvent moved(this, QAccessible::Focus);
    moved.setChild(highlightedCell());
    QAccessible::updateAccessibility(&moved);
}

} // namespace solvane
