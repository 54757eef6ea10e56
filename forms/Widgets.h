// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QWidget>

class QAbstractButton;

namespace solvane {

// A font by its design name and character height in pixels; where the design
// typeface is missing, its nearest installed equivalent.
[[nodiscard]] QFont designFont(const QString& family, int pixelHeight, bool bold = false);

// An image control: draws its picture unscaled at its top-left corner over the
// window colour and reports every mouse press, of any button, double clicks
// included, with its position in the control.
class ImageControl : public QWidget {
    Q_OBJECT
public:
    ImageControl(QWidget* parent, const QImage& picture);

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    [[nodiscard]] QSize pictureSize() const { return picture_.size(); }

private:
    QImage picture_;
};

// The keyboard picture. It takes the keyboard focus from the Tab key or the
// program, not from the mouse, so that clicking it leaves the focus where it was.
// While it has the focus, a red frame marks it, but only for a student who
// uses the computer keyboard: a mouse user sees the picture as drawn.
class KeyboardPicture : public ImageControl {
    Q_OBJECT
public:
    KeyboardPicture(QWidget* parent, const QImage& picture);

    // Whether the student's last act came from the computer keyboard.
    void setKeyboardInUse(bool inUse);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool keyboardInUse_ = false;
};

// The settings menu, which screen readers reach from its window.
class SettingsMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
};

// A menu item drawn as a row of dashes: it looks like a separator and is one
// for screen readers, but it is an ordinary item that only closes the menu.
class DashItem : public QAction {
    Q_OBJECT
public:
    DashItem(const QString& caption, QObject* parent);
};

// A flat button showing only a glyph 2 pixels from its left and 1 from its top;
// its face and border show while the mouse pointer is over it.
class FlatGlyphButton : public QWidget {
    Q_OBJECT
public:
    FlatGlyphButton(QWidget* parent, const QImage& glyph);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage glyph_;
    bool hovered_ = false;
};

// A label that can size itself to its text, painted transparent or opaque.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    enum class Sizing { AutoSize, Fixed };
    enum class Background { Transparent, Opaque };

    TextLabel(QWidget* parent, QRect geometry, const QFont& font, QColor textColour, Sizing sizing,
           Background background, QColor backgroundColour = {});

    // Sets the caption; an auto-size label grows or shrinks to the right from its Left.
    void setCaption(const QString& caption);
    [[nodiscard]] QString caption() const { return text(); }

private:
    Sizing sizing_;
};

// A label whose showing is news for the student ("EXACT"): screen readers
// present it as an alert when it appears.
class AlertLabel : public TextLabel {
    Q_OBJECT
public:
    using TextLabel::TextLabel;
};

// An alert that only screen readers perceive: it paints nothing and takes no
// click, so the window looks the same with it. Each announcement shows it
// anew with its text, which screen readers present as news: at once, cutting
// short what they say, or politely, after it.
class SpokenAlert : public QWidget {
    Q_OBJECT
public:
    enum class Urgency { AtOnce, Polite };

    explicit SpokenAlert(QWidget* parent, Urgency urgency = Urgency::AtOnce);

    void announce(const QString& text);
    // Nothing to tell any more: a screen reader no longer finds it.
    void withdraw();
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] Urgency urgency() const { return urgency_; }

private:
    QString text_;
    Urgency urgency_;
};

// Lets Return, Enter and Space press the focused push button among the
// window's buttons (Qt's push buttons take Return and Enter only as default
// buttons of a dialog), at the key's press. A key held down presses once.
void letKeysPressButtons(QWidget& window);

// Gives a bitmap button its glyph (and, when given, its disabled image).
void setButtonGlyph(QAbstractButton& button, const QImage& normal, const QImage& disabled = {});

} // namespace solvane
