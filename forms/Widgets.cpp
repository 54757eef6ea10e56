// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Widgets.h"

#include "forms/ComputerKeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFontInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace solvane {

namespace {

// The design typeface when installed, else its nearest free equivalents. The
// check comes first because the font matcher would otherwise take any family
// for a missing one.
QStringList familiesFor(const QString& designFamily)
{
    if (QFontInfo(QFont(designFamily)).family() == designFamily)
        return {designFamily};
    if (designFamily == QLatin1String("Comic Sans MS"))
        return {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")};
    if (designFamily == QLatin1String("MS Sans Serif"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    return {designFamily};
}

// Presses the button it watches on Return, Enter or Space, once for a key
// held down. Space presses the button as it goes down, as Return does,
// rather than on its release as Qt's buttons do: under X a held key's
// repeats come as releases and presses, and a release alone cannot tell
// whether a repeat follows.
class KeysPressButton : public QObject {
public:
    explicit KeysPressButton(QObject* parent)
        : QObject(parent)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr)
            return false;
        // A key whose release goes to another control is not held for these.
        if (event->type() == QEvent::FocusOut) {
            keysDown_.forgetAll();
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space)
            return false;
        const auto code = static_cast<std::uint32_t>(key->key());
        if (event->type() == QEvent::KeyRelease) {
            if (!key->isAutoRepeat())
                keysDown_.release(code, key->timestamp());
        } else if (keysDown_.press(code, key->timestamp()) && !key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }

private:
    KeysHeldDown keysDown_;
};

constexpr int focusMarkWidth = 2;
const QColor focusMarkColour(0xFF, 0x00, 0x00);

} // namespace

QFont designFont(const QString& family, int pixelHeight, bool bold)
{
    QFont font;
    font.setFamilies(familiesFor(family));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

ImageControl::ImageControl(QWidget* parent, const QImage& picture)
    : QWidget(parent)
    , picture_(picture)
{
}

void ImageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

KeyboardPicture::KeyboardPicture(QWidget* parent, const QImage& picture)
    : ImageControl(parent, picture)
{
    setFocusPolicy(Qt::TabFocus);
}

void KeyboardPicture::setKeyboardInUse(bool inUse)
{
    if (inUse == keyboardInUse_)
        return;
    keyboardInUse_ = inUse;
    update();
}

void KeyboardPicture::paintEvent(QPaintEvent* event)
{
    ImageControl::paintEvent(event);
    if (!hasFocus() || !keyboardInUse_)
        return;
    // The name grid's highlight colour and width, over the picture's frame.
    const QRect picture(QPoint(0, 0), pictureSize());
    QPainter painter(this);
    painter.fillRect(picture.left(), picture.top(), picture.width(), focusMarkWidth, focusMarkColour);
    painter.fillRect(picture.left(), picture.bottom() - focusMarkWidth + 1, picture.width(), focusMarkWidth,
                     focusMarkColour);
    painter.fillRect(picture.left(), picture.top(), focusMarkWidth, picture.height(), focusMarkColour);
    painter.fillRect(picture.right() - focusMarkWidth + 1, picture.top(), focusMarkWidth, picture.height(),
                     focusMarkColour);
}

DashItem::DashItem(const QString& caption, QObject* parent)
    : QAction(caption, parent)
{
}

FlatGlyphButton::FlatGlyphButton(QWidget* parent, const QImage& glyph)
    : QWidget(parent)
    , glyph_(glyph)
{
    setAttribute(Qt::WA_Hover);
}

void FlatGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (hovered_) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    }
    painter.drawImage(2, 1, glyph_);
}

void FlatGlyphButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void FlatGlyphButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

SpokenAlert::SpokenAlert(QWidget* parent, Urgency urgency)
    : QWidget(parent)
    , urgency_(urgency)
{
    // A place of its own that a screen reader can point at, where it covers nothing.
    setGeometry(0, 0, 1, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void SpokenAlert::announce(const QString& text)
{
    hide();
    text_ = text;
    // A screen reader keeps the names it has read: told of the new one, it
    // says this press, not the last one nor the empty name read before the first.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    show();
}

void SpokenAlert::withdraw()
{
    hide();
    text_.clear();
}

TextLabel::TextLabel(QWidget* parent, QRect geometry, const QFont& font, QColor textColour, Sizing sizing,
               Background background, QColor backgroundColour)
    : QLabel(parent)
    , sizing_(sizing)
{
    setGeometry(geometry);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColour);
    if (background == Background::Opaque && backgroundColour.isValid())
        colours.setColor(QPalette::Window, backgroundColour);
    setPalette(colours);
    setAutoFillBackground(background == Background::Opaque);
    setAlignment(sizing == Sizing::Fixed ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
}

void TextLabel::setCaption(const QString& caption)
{
    setText(caption);
    if (sizing_ == Sizing::AutoSize)
        resize(sizeHint());
}

void letKeysPressButtons(QWidget& window)
{
    auto* filter = new KeysPressButton(&window);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

void setButtonGlyph(QAbstractButton& button, const QImage& normal, const QImage& disabled)
{
    QIcon icon(QPixmap::fromImage(normal));
    if (!disabled.isNull())
        icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    button.setIcon(icon);
    button.setIconSize(normal.size());
}

} // namespace solvane
