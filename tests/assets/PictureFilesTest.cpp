// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/Pictures.h"

#include <QDir>
#include <gtest/gtest.h>

#include <array>

namespace solvane {
namespace {

// Writes every picture as a PNG file into the build folder, to be looked at.
TEST(PictureFilesTest, WritesEveryPictureAsPng)
{
    // Pairs a file name with its drawn image, so the loop can treat pictures and glyphs alike.
    struct Picture {
        const char* file;
        QImage image;
    };
    const std::array<Picture, 7> pictures{{
        {"keyboard.png", keyboardPicture()},
        {"note-grid.png", noteGridPicture()},
        {"arrow.png", arrowGlyph()},
        {"question.png", questionGlyph()},
        {"loudspeaker.png", loudspeakerGlyph()},
        {"cross.png", crossGlyph()},
        {"back-arrow.png", backArrowGlyph()},
    }};
    // QStringLiteral needs a string literal, so the build must define the macro with its quotes.
    const QDir folder(QStringLiteral(SOLVANE_PICTURES_DIR));
    // Creates the folder with its parents and also succeeds when it exists, so the test can be
    // repeated.
    ASSERT_TRUE(folder.mkpath(QStringLiteral("."))) << SOLVANE_PICTURES_DIR;
    for (const Picture& picture : pictures) {
        const QString path = folder.filePath(QString::fromLatin1(picture.file));
        ASSERT_TRUE(picture.image.save(path, "PNG")) << picture.file;
        // Reads the file back. The PNG reader may choose another pixel format, and images of
        // different formats could compare unequal, hence the conversion.
        EXPECT_EQ(QImage(path).convertToFormat(picture.image.format()), picture.image) << picture.file;
    }
}

} // namespace
} // namespace solvane
