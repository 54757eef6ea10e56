// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Program.h"
#include "exercise/MusicTables.h"
#include "forms/Widgets.h"
#include "tests/support/RecordingPort.h"
#include "platform/ResultsPath.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace solvane::testing {

inline constexpr std::uint32_t noteOn(int note)
{
    return 0x5F0090u + static_cast<std::uint32_t>(note) * 256u;
}

inline constexpr std::uint32_t noteOff(int note)
{
    return 0x80u + static_cast<std::uint32_t>(note) * 256u;
}

// Where to press in the keyboard control to play a note: the middle of its
// 21-pixel column in the upper band.
inline QPoint keyPosition(int note)
{
    return {21 * (note - 53) + 10, 30};
}

// Where to press in the name grid for a name index.
inline QPoint namePosition(int index)
{
    const int row = (35 - index) / 7;
    const int column = index - 29 + 7 * row;
    return {64 * column + 30, 24 * row + 12};
}

// The whole program on a virtual clock and a recording MIDI output, with its
// results folder in a temporary home.
class ProgramFixture : public ::testing::Test {
protected:
    explicit ProgramFixture(int deviceCount = 1)
        : outputs(clock, deviceCount)
    {
        if (const char* home = std::getenv("HOME"))
            savedHome_ = home;
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    }

    ~ProgramFixture() override
    {
        if (savedHome_)
            setenv("HOME", savedHome_->c_str(), 1);
        else
            unsetenv("HOME");
    }

    void SetUp() override
    {
        program.emplace(
            clock, outputs,
            [this](std::string_view message) {
                notices.emplace_back(message);
                windowsAtNotice = QApplication::topLevelWidgets().size();
            },
            [this](QWidget*, const QString& message) { errors.push_back(message); },
            Program::Settings{tracePath(), {resultsFolder(), resultsFile()}, listener, revision, opened, firstSeries});
        settle();
    }

    // Lets the event loop hand on everything pending, held-back input included.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    // Set before SetUp, the program starts a revision series.
    std::optional<RevisionSettings> revision;
    // Set before SetUp: what the menu enables and the first series.
    OpenedItems opened = OpenedItems::majorEasy();
    SeriesChoice firstSeries;
    // Set before SetUp: told of the answers.
    AnswerListener* listener = nullptr;

    MainWindow& window() { return program->mainWindow; }
    ExerciseEngine& engine() { return program->engine; }
    const ExerciseState& state() { return program->engine.state(); }
    [[nodiscard]] bool inPhase(Phase phase) { return program->engine.phase() == phase; }

    // A control of a window by its role.
    template <typename Control = QWidget>
    static Control* child(QWidget& window, const QString& name)
    {
        auto* control = window.findChild<Control*>(name);
        if (control == nullptr)
            throw std::logic_error("the window has no " + name.toStdString());
        return control;
    }
    template <typename Control = QWidget>
    Control* child(const QString& name)
    {
        return child<Control>(window(), name);
    }
    static QString numbered(const char* role, int number) { return QString::fromLatin1(role) + QString::number(number); }

    QPushButton* questionButton() { return child<QPushButton>(QStringLiteral("questionButton")); }
    QPushButton* replayButton() { return child<QPushButton>(QStringLiteral("replayButton")); }
    QPushButton* quitButton() { return child<QPushButton>(QStringLiteral("quitButton")); }
    QPushButton* settingsButton() { return child<QPushButton>(QStringLiteral("settingsButton")); }
    QPushButton* theoryButton() { return child<QPushButton>(QStringLiteral("theoryButton")); }
    QPushButton* answerButton(int degree) { return child<QPushButton>(numbered("answerButton", degree)); }
    ImageControl* keyboard() { return child<ImageControl>(QStringLiteral("keyboardPicture")); }
    ImageControl* grid() { return child<ImageControl>(QStringLiteral("nameGrid")); }
    FlatGlyphButton* arrow(int degree) { return child<FlatGlyphButton>(numbered("degreeArrow", degree)); }
    TextLabel* label(const char* name) { return child<TextLabel>(QString::fromLatin1(name)); }
    TextLabel* instructionLine(int line) { return child<TextLabel>(numbered("instructionLine", line)); }
    QMenu* settingsMenu() { return child<QMenu>(QStringLiteral("settingsMenu")); }
    QAction* menuItem(const char* name)
    {
        auto* item = window().findChild<QAction*>(QString::fromLatin1(name));
        if (item == nullptr)
            throw std::logic_error(std::string("the settings menu has no ") + name);
        return item;
    }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void press(QWidget* control, QPoint at) { QTest::mousePress(control, Qt::LeftButton, {}, at); }

    // A press that reaches the window while the program is busy, as the window
    // system would queue it.
    static void postPress(QWidget* control, QPoint at)
    {
        const QPointF global = control->mapToGlobal(QPointF(at));
        QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), QPointF(at),
                                                             global, Qt::LeftButton, Qt::LeftButton,
                                                             Qt::NoModifier));
    }

    void pressKey(int note) { press(keyboard(), keyPosition(note)); }
    void pressName(int index) { press(grid(), namePosition(index)); }

    // Starts questions until one has the given tonic index (one cycle at most).
    void startQuestionOn(int tonicIndex)
    {
        click(questionButton());
        for (int attempt = 0; attempt < 8 && state().tonicIndex != tonicIndex; ++attempt)
            engine().askQuestion();
        ASSERT_EQ(state().tonicIndex, tonicIndex) << "no question on this tonic within a cycle";
    }

    // Plays the whole keyboard phase right.
    void findAllKeys()
    {
        for (int degree = 2; degree <= 8; ++degree)
            pressKey(expectedKey(state().tonicNote, state().scaleKind, degree));
    }

    // Names all degrees right.
    void nameAllDegrees()
    {
        for (int degree = 2; degree <= 8; ++degree)
            pressName(expectedName(state().tonicIndex, state().scaleKind, degree));
    }

    // Runs each action once, the first time the program waits past its moment.
    void whenTimeReaches(std::int64_t momentMs, std::function<void()> action)
    {
        dueActions_.emplace_back(momentMs, std::move(action));
        clock.setWaitHook([this](std::int64_t nowMs) {
            for (auto& [dueMs, due] : dueActions_)
                if (due && nowMs >= dueMs)
                    std::exchange(due, nullptr)();
        });
    }

    std::string tracePath() const { return home.filePath(QStringLiteral("midi-trace.txt")).toStdString(); }

    // The trace file's lines: milliseconds, then the message in hexadecimal.
    std::vector<std::string> traceLines() const
    {
        std::vector<std::string> lines;
        QFile trace(QString::fromStdString(tracePath()));
        if (trace.open(QIODevice::ReadOnly))
            for (const QByteArray& line : trace.readAll().split('\n'))
                if (!line.isEmpty())
                    lines.push_back(line.toStdString());
        return lines;
    }

    std::vector<RecordedMessage> messagesSince(std::size_t first) const
    {
        const auto all = outputs.messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }

    QTemporaryDir home;
    VirtualClock clock{LocalDateTime{2026, 12, 17, 10, 15, 42, 0}};
    RecordingOutputs outputs;
    std::vector<std::string> notices;
    qsizetype windowsAtNotice = -1;
    std::vector<QString> errors;
    std::optional<Program> program;

private:
    std::optional<std::string> savedHome_;
    std::vector<std::pair<std::int64_t, std::function<void()>>> dueActions_;
};

// A fixture of the program run in the French locale; the test skips where the
// locale is not installed.
template <typename Fixture>
class InFrench : public Fixture {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
            GTEST_SKIP() << "the fr_FR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
        setenv("LC_ALL", "fr_FR.UTF-8", 1);
        Fixture::SetUp();
    }

    void TearDown() override
    {
        unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
};

} // namespace solvane::testing
