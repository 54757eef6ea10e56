// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HistoryTestSupport.h"

#include "progress/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace solvane::test {

inline constexpr QSize windowSize(980, 680);
inline const QRgb white = qRgb(0xFF, 0xFF, 0xFF);

// A progress window over histories written by the recorder, with its
// pictures kept in the build folder.
class ProgressWindowTest : public HistoryTest {
protected:
    void recordSmall(const std::filesystem::path& file)
    {
        const auto recorder = makeRecorder(file);
        recordSmallHistory(*recorder);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }

    // Shows the window at its first size and keeps its picture in the build folder.
    QImage render(const QString& fileName)
    {
        window.resize(windowSize);
        window.show();
        QApplication::processEvents();
        const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
        picture.save(QStringLiteral(SOLVANE_PICTURES_DIR "/") + fileName);
        return picture;
    }

    // Waits until the window has read every file asked for.
    void waitUntilRead()
    {
        const auto limit = std::chrono::steady_clock::now() + writeLimit;
        while (window.reading() && std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(window.reading()) << "the files are still being read";
    }

    void showUserHistory(const std::string& accountName = "Anne Martin")
    {
        window.showUserHistory(database, accountName);
        waitUntilRead();
    }

    void addFiles(const std::vector<std::filesystem::path>& files)
    {
        window.addFiles(files);
        waitUntilRead();
    }

    template <typename Child>
    Child* child(const char* name)
    {
        return window.findChild<Child*>(QString::fromLatin1(name));
    }

    // Pixels of the widget's own picture in the given colour (or, with no
    // colour, every pixel that is not white).
    static int pixelsOf(QWidget* widget, std::optional<QRgb> colour)
    {
        const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y) & 0xFFFFFFu;
                count += colour ? pixel == (*colour & 0xFFFFFFu) : pixel != (white & 0xFFFFFFu);
            }
        }
        return count;
    }

    ProgressWindow window;
};

} // namespace solvane::test
