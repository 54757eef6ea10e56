// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Accessibility.h"

#include "exercise/ClickMapping.h"
#include "exercise/MusicTables.h"
#include "exercise/PictureGeometry.h"
#include "forms/MainWindow.h"
#include "forms/NameGrid.h"
#include "forms/ReaderPressEvent.h"
#include "forms/SpokenNames.h"
#include "forms/TheoryPage.h"
#include "forms/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <vector>

namespace solvane {

namespace {

constexpr int firstKey = KeyboardGeometry::lowestNote;
constexpr int keyCount = KeyboardGeometry::highestNote - KeyboardGeometry::lowestNote + 1;
constexpr int upperBandHeight = KeyboardGeometry::lastUpperRow + 1;

// A control drawn as one picture of several items (keys, names), each of
// which screen readers see as an object of its own.
class PictureItemsAccessible : public QAccessibleWidget {
public:
    PictureItemsAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    ~PictureItemsAccessible() override
    {
        for (QAccessible::Id id : itemIds_)
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
    }

    PictureItemsAccessible(const PictureItemsAccessible&) = delete;
    PictureItemsAccessible& operator=(const PictureItemsAccessible&) = delete;

    [[nodiscard]] QWidget* control() const { return widget(); }
    [[nodiscard]] virtual int itemCount() const = 0;
    [[nodiscard]] virtual QString itemText(int item, QAccessible::Text kind) const = 0;
    [[nodiscard]] virtual QAccessible::Role itemRole() const = 0;
    // Where the item lies in the control.
    [[nodiscard]] virtual QRect itemRect(int item) const = 0;
    // The item under a point of the control, or -1.
    [[nodiscard]] virtual int itemAt(QPoint point) const = 0;
    [[nodiscard]] virtual QAccessible::State itemState(int /*item*/) const
    {
        QAccessible::State state;
        state.invisible = !widget()->isVisible();
        return state;
    }
    // The item that has the keyboard focus inside the control, or -1.
    [[nodiscard]] virtual int focusedItem() const { return -1; }
    // Where the item stands when the items form a table, or -1.
    [[nodiscard]] virtual int itemRow(int /*item*/) const { return -1; }
    [[nodiscard]] virtual int itemColumn(int /*item*/) const { return -1; }

    // Presses the item as a click in its middle does. The press is posted as
    // a click is, so that it waits, as a click does, for the judgement under way.
    void pressItem(int item) const
    {
        const QPoint middle = itemRect(item).center();
        QCoreApplication::postEvent(widget(), new QMouseEvent(QEvent::MouseButtonPress, middle,
                                                              widget()->mapToGlobal(middle), Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
    }

    int childCount() const override { return itemCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int item = itemAt(widget()->mapFromGlobal(QPoint(x, y)));
        return item < 0 ? nullptr : child(item);
    }
    QAccessibleInterface* focusChild() const override
    {
        const int item = focusedItem();
        return item < 0 ? nullptr : child(item);
    }

private:
    // Items are made when first asked for and belong to Qt's accessibility
    // cache by their id; they go when the control's own interface goes.
    mutable std::vector<QAccessible::Id> itemIds_;
};

// One item of a picture control; a screen reader can press it. Where the
// items form a table, it is a cell that knows its row and column.
class PictureItemAccessible : public QAccessibleInterface,
                              public QAccessibleActionInterface,
                              public QAccessibleTableCellInterface {
public:
    PictureItemAccessible(const PictureItemsAccessible& owner, int item)
        : owner_(owner)
        , control_(owner.control())
        , item_(item)
    {
    }

    [[nodiscard]] int item() const { return item_; }
    [[nodiscard]] const PictureItemsAccessible& owner() const { return owner_; }

    bool isValid() const override { return !control_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_.window(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override { return owner_.itemText(item_, kind); }
    // The names of keys and notes are fixed: nothing can rename them.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QRect local = owner_.itemRect(item_);
        return {control_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return owner_.itemRole(); }
    QAccessible::State state() const override { return owner_.itemState(item_); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TableCellInterface && owner_.itemRow(item_) >= 0)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // A hidden control takes no click.
        if (action == pressAction() && control_ && control_->isVisible())
            owner_.pressItem(item_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override { return owner_.itemState(item_).selected; }
    // The rows and columns are told by their descriptions.
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return owner_.itemColumn(item_); }
    int rowIndex() const override { return owner_.itemRow(item_); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    const PictureItemsAccessible& owner_;
    QPointer<QWidget> control_;
    int item_;
};

QAccessibleInterface* PictureItemsAccessible::child(int index) const
{
    if (index < 0 || index >= itemCount())
        return nullptr;
    itemIds_.resize(static_cast<std::size_t>(itemCount()), 0);
    QAccessible::Id& id = itemIds_[static_cast<std::size_t>(index)];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new PictureItemAccessible(*this, index));
    return QAccessible::accessibleInterface(id);
}

int PictureItemsAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const PictureItemAccessible*>(child);
    return item != nullptr && &item->owner() == this ? item->item() : -1;
}

// The keyboard picture: a group of 24 keys, FA 53 to MI 76.
class KeyboardAccessible : public PictureItemsAccessible {
public:
    explicit KeyboardAccessible(QWidget* widget)
        : PictureItemsAccessible(widget, QAccessible::Grouping)
    {
    }

    // How to play the keys from the computer keyboard, for the student who asks.
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Help)
            return PictureItemsAccessible::text(kind);
        return QStringLiteral("Au clavier de l'ordinateur, chaque touche a sa place. Octave 1 : touches blanches "
                              "sur la rangée du bas, dès sa première lettre, touches noires sur la rangée du "
                              "milieu, dès sa deuxième lettre. Octave 2 : touches blanches sur la rangée du haut, "
                              "dès sa première lettre, touches noires sur la rangée des chiffres, dès le 2.");
    }

    int itemCount() const override { return keyCount; }
    QAccessible::Role itemRole() const override { return QAccessible::Button; }

    QString itemText(int item, QAccessible::Text kind) const override
    {
        const int note = firstKey + item;
        switch (kind) {
        case QAccessible::Name:
            return spokenKeyName(note);
        case QAccessible::Description:
            return isBlackKey(note) ? QStringLiteral("Touche noire") : QStringLiteral("Touche blanche");
        default:
            return {};
        }
    }

    // A black key where its column of the upper band sounds it; a white key
    // where the band below, which holds white keys only, sounds it.
    QRect itemRect(int item) const override
    {
        const int note = firstKey + item;
        if (isBlackKey(note))
            return {KeyboardGeometry::semitoneWidth * item, 0, KeyboardGeometry::semitoneWidth, upperBandHeight};
        int whiteKeysBefore = 0;
        for (int lower = firstKey; lower < note; ++lower)
            whiteKeysBefore += isBlackKey(lower) ? 0 : 1;
        return {KeyboardGeometry::whiteKeyPitch * whiteKeysBefore, upperBandHeight, KeyboardGeometry::whiteKeyPitch,
                KeyboardGeometry::controlHeight - upperBandHeight};
    }

    int itemAt(QPoint point) const override
    {
        if (!widget()->rect().contains(point))
            return -1;
        const int item = keyboardNoteAt(point.x(), point.y()) - firstKey;
        return item < keyCount ? item : -1;
    }
};

// The name grid: a table of its 35 names as it shows them, a row for each
// sign (double sharps at the top, double flats at the bottom), a column for
// each letter (FA to SI along the fifths), so that a screen reader says the
// row and the column of a name. The highlighted name is the focused and
// selected cell while the grid has the focus.
class NameGridAccessible : public PictureItemsAccessible, public QAccessibleTableInterface {
public:
    explicit NameGridAccessible(NameGrid* grid)
        : PictureItemsAccessible(grid, QAccessible::Table)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return PictureItemsAccessible::interface_cast(type);
    }

    int itemCount() const override { return NameGrid::cellCount; }
    QAccessible::Role itemRole() const override { return QAccessible::Cell; }

    QString itemText(int item, QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return {};
        return spokenNoteName(noteNames[static_cast<std::size_t>(NameGrid::nameInCell(item))]);
    }

    QRect itemRect(int item) const override { return NameGrid::cellRect(item); }

    int itemAt(QPoint point) const override
    {
        for (int item = 0; item < NameGrid::cellCount; ++item)
            if (NameGrid::cellRect(item).contains(point))
                return item;
        return -1;
    }

    QAccessible::State itemState(int item) const override
    {
        QAccessible::State state = PictureItemsAccessible::itemState(item);
        state.focusable = true;
        state.selectable = true;
        state.focused = item == focusedItem();
        state.selected = state.focused;
        return state;
    }

    int focusedItem() const override
    {
        const auto* grid = static_cast<const NameGrid*>(widget());
        return grid->hasFocus() ? grid->highlightedCell() : -1;
    }

    int itemRow(int item) const override { return item / letterCount; }
    int itemColumn(int item) const override { return item % letterCount; }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return child(row * letterCount + column);
    }
    int selectedCellCount() const override { return focusedItem() < 0 ? 0 : 1; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        const int focused = focusedItem();
        return focused < 0 ? QList<QAccessibleInterface*>{} : QList<QAccessibleInterface*>{child(focused)};
    }
    // A column by its letter as said, a row by its sign.
    QString columnDescription(int column) const override
    {
        if (column < 0 || column >= columnCount())
            return {};
        return itemText(naturalRow * letterCount + column, QAccessible::Name);
    }
    QString rowDescription(int row) const override
    {
        static const std::array<const char*, 5> signs{"double dièse", "dièse", "naturel", "bémol", "double bémol"};
        return row < 0 || row >= rowCount() ? QString() : QString::fromUtf8(signs[static_cast<std::size_t>(row)]);
    }
    int columnCount() const override { return letterCount; }
    int rowCount() const override { return NameGrid::cellCount / letterCount; }
    // A name is chosen, not a row or a column.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The names never change.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    static constexpr int letterCount = 7;
    // The naturals' row, whose names are the letters alone.
    static constexpr int naturalRow = 2;
};

// A label of the window, read with its names as they are said ("SI bémol"),
// not as written ("SIb"), which a speech synthesizer would misread.
class TextLabelAccessible : public QAccessibleWidget {
public:
    explicit TextLabelAccessible(TextLabel* label, QAccessible::Role role = QAccessible::StaticText)
        : QAccessibleWidget(label, role)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            // A label given a name of its own (a sentence for a caption in short
            // lines) is read by that name.
            const auto* label = static_cast<const TextLabel*>(widget());
            return spokenSentence(label->accessibleName().isEmpty() ? label->caption() : label->accessibleName());
        }
        return QAccessibleWidget::text(kind);
    }
};

// A label that screen readers present as an alert when it shows.
class AlertLabelAccessible : public TextLabelAccessible {
public:
    explicit AlertLabelAccessible(AlertLabel* label)
        : TextLabelAccessible(label, QAccessible::AlertMessage)
    {
    }
};

class SpokenAlertAccessible : public QAccessibleWidget {
public:
    // A notification is news that waits its turn, an alert news that does not.
    explicit SpokenAlertAccessible(SpokenAlert* alert)
        : QAccessibleWidget(alert, alert->urgency() == SpokenAlert::Urgency::Polite ? QAccessible::Notification
                                                                                     : QAccessible::AlertMessage)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const SpokenAlert*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// A top-level window of the program, named by its title.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }
};

// The main window, which also leads to the settings menu: Qt counts a popup
// menu as no one's child, so a screen reader going down the tree from the
// application would never meet it.
class MainWindowAccessible : public WindowAccessible {
public:
    using WindowAccessible::WindowAccessible;

    int childCount() const override { return WindowAccessible::childCount() + (menu() != nullptr ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        if (index == WindowAccessible::childCount() && menu() != nullptr)
            return QAccessible::queryAccessibleInterface(menu());
        return WindowAccessible::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child != nullptr && menu() != nullptr && child->object() == menu())
            return WindowAccessible::childCount();
        return WindowAccessible::indexOfChild(child);
    }

private:
    [[nodiscard]] QMenu* menu() const { return widget()->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly); }
};

// The settings menu: a popup, which Qt counts as no one's child; it is the
// main window's here, as the window is its parent.
class SettingsMenuAccessible : public QAccessibleWidget {
public:
    explicit SettingsMenuAccessible(QMenu* menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(widget()->parentWidget());
    }
    int childCount() const override { return static_cast<int>(widget()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> items = widget()->actions();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = child != nullptr ? qobject_cast<QAction*>(child->object()) : nullptr;
        return item != nullptr ? static_cast<int>(widget()->actions().indexOf(item)) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* item = static_cast<QMenu*>(widget())->actionAt(widget()->mapFromGlobal(QPoint(x, y)));
        return item != nullptr ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }
};

// An item of the settings menu. Its dash items are read as separators, but
// they are items of the menu, as it shows them, that only close it.
class SettingsItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit SettingsItemAccessible(QAction* item)
        : item_(item)
    {
    }

    bool isValid() const override { return menu() != nullptr; }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return menu() != nullptr ? menu()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !item_)
            return {};
        if (qobject_cast<const DashItem*>(item_) != nullptr)
            return QStringLiteral("Séparateur");
        return QString(item_->text()).remove(QLatin1Char('&'));
    }
    // Its caption names it; nothing renames it.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QMenu* owner = menu();
        if (owner == nullptr || !owner->isVisible())
            return {};
        return owner->actionGeometry(item_).translated(owner->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QMenu* owner = menu();
        state.invisible = owner == nullptr || !owner->isVisible();
        state.disabled = !item_ || !item_->isEnabled();
        state.focused = owner != nullptr && owner->activeAction() == item_;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        return item_ && item_->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    // Chooses the item as a click does, once the act under way has returned:
    // its act, then the menu closes.
    void doAction(const QString& action) override
    {
        if (action != pressAction() || menu() == nullptr || !item_->isEnabled())
            return;
        QCoreApplication::postEvent(item_, new ReaderPressEvent([item = item_] {
            QMenu* owner = item ? qobject_cast<SettingsMenu*>(item->parent()) : nullptr;
            if (owner == nullptr || !item->isEnabled())
                return;
            item->trigger();
            owner->hide();
        }));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    [[nodiscard]] QMenu* menu() const { return item_ ? qobject_cast<SettingsMenu*>(item_->parent()) : nullptr; }

    QPointer<QAction> item_;
};

// A push button, pressed for a screen reader as a click presses it: once the
// act under way has returned (Qt's own would click it at once, inside the act).
class PushButtonAccessible : public QAccessibleWidget {
public:
    explicit PushButtonAccessible(QPushButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = QString(button()->text()).remove(QLatin1Char('&'));
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (button()->isEnabled())
            QCoreApplication::postEvent(button(), new ReaderPressEvent([pressed = QPointer<QPushButton>(button())] {
                if (pressed)
                    pressed->click();
            }));
    }

private:
    [[nodiscard]] QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

bool isClass(const QString& className, const QMetaObject& meta)
{
    return className == QLatin1String(meta.className());
}

QAccessibleInterface* accessibleControl(const QString& className, QObject* object)
{
    if (auto* item = qobject_cast<QAction*>(object))
        return qobject_cast<SettingsMenu*>(item->parent()) != nullptr ? new SettingsItemAccessible(item) : nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    if (isClass(className, SettingsMenu::staticMetaObject))
        return new SettingsMenuAccessible(static_cast<SettingsMenu*>(widget));
    if (isClass(className, MainWindow::staticMetaObject))
        return new MainWindowAccessible(widget);
    if (isClass(className, TheoryPage::staticMetaObject))
        return new WindowAccessible(widget);
    if (isClass(className, KeyboardPicture::staticMetaObject))
        return new KeyboardAccessible(widget);
    if (isClass(className, NameGrid::staticMetaObject))
        return new NameGridAccessible(static_cast<NameGrid*>(widget));
    if (isClass(className, QPushButton::staticMetaObject))
        return new PushButtonAccessible(static_cast<QPushButton*>(widget));
    if (isClass(className, FlatGlyphButton::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (isClass(className, AlertLabel::staticMetaObject))
        return new AlertLabelAccessible(static_cast<AlertLabel*>(widget));
    if (isClass(className, TextLabel::staticMetaObject))
        return new TextLabelAccessible(static_cast<TextLabel*>(widget));
    if (isClass(className, SpokenAlert::staticMetaObject))
        return new SpokenAlertAccessible(static_cast<SpokenAlert*>(widget));
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    QAccessible::installFactory(&accessibleControl);
}

} // namespace solvane
