// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ProgressWindow.h"
#include "toolkit/FrenchToolkit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace solvane::test {
namespace {

// Checks the French texts a user meets in the history window and in Qt's own file dialog. Two
// tests build a ProgressWindow and read it from outside, through the accessibility interface or
// through child labels found by object name. The last one installs the French toolkit texts, shows
// a QFileDialog, and has dialogWords flatten its widgets into one list that is compared with
// expected and forbidden words.
TEST(ProgressWindowInFrench, IsAWindowNamedByItsTitle)
{
    ProgressWindow window;
    QAccessibleInterface* readout = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->role(), QAccessible::Window);
    EXPECT_EQ(readout->text(QAccessible::Name), QStringLiteral("Progrès en gammes"));
}

// A file with a database suffix but plain text inside makes the read fail. The window is declared
// after the folder, so it is destroyed before the folder and its file are removed.
TEST(ProgressWindowWithAnError, SaysTheErrorWithoutTheEmptyHistoryText)
{
    const QTemporaryDir folder;
    const QString notADatabase = folder.filePath(QStringLiteral("eleve.sqlite"));
    QFile file(notADatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("date;note\n");
    file.close();
    ProgressWindow window;
    window.addFiles({std::filesystem::path(notADatabase.toStdString())});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waiting keeps the event loop running for up to 20 seconds; the labels are compared only once
    // reading() is false.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.reading(); }, 20000)) << "the file is still being read";
    const auto* empty = window.findChild<QLabel*>(QStringLiteral("emptyMessage"));
    const auto* problem = window.findChild<QLabel*>(QStringLiteral("problemLine"));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(problem, nullptr);
    // Passes when the label is hidden or when it shows some other text; only a visible "Aucune
    // réponse" fails.
    EXPECT_FALSE(empty->isVisible() && empty->text().contains(QStringLiteral("Aucune réponse")));
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), QStringLiteral("Impossible de lire « ") + notADatabase
                                   + QStringLiteral(" » : le fichier est endommagé ou n'est pas une base de données."));
}

// Every text the "Ouvrir…" dialog shows, its mnemonics and colons left out.
QStringList dialogWords(QFileDialog& dialog)
{
    QStringList words;
    // Trims again after dropping the colon, since French puts a space before it: "&Nom de fichier
    // :" becomes "Nom de fichier". Texts left empty are skipped.
    const auto add = [&words](QString text) {
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        if (!text.trimmed().isEmpty())
            words << text.trimmed();
    };
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        add(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        add(button->text());
        add(button->toolTip());
        add(button->accessibleName());
    }
    for (const QComboBox* choice : dialog.findChildren<QComboBox*>())
        for (int item = 0; item < choice->count(); ++item)
            add(choice->itemText(item));
    for (const QTreeView* view : dialog.findChildren<QTreeView*>())
        for (int column = 0; column < view->header()->count(); ++column)
            add(view->model()->headerData(column, Qt::Horizontal).toString());
    return words;
}

TEST(ProgressWindowInFrench, TheOpenDialogSpeaksFrench)
{
    // Comes before the dialog is built, because Qt looks up its labels while setting them up.
    ASSERT_TRUE(installFrenchToolkitTexts(*QCoreApplication::instance()));
    QFileDialog dialog(nullptr, QStringLiteral("Ouvrir des historiques ou des exports"), QDir::tempPath(),
                       QStringLiteral("Historiques et exports (*.sqlite *.csv);;Tous les fichiers (*)"));
    // A native dialog would have no Qt child widgets for dialogWords to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // QPixmap::save does not create missing folders.
    QDir().mkpath(QStringLiteral(SOLVANE_PICTURES_DIR));
    dialog.grab().save(QStringLiteral(SOLVANE_PICTURES_DIR "/progress-open-dialog.png"));

    const QStringList words = dialogWords(dialog);
    // contains compares whole entries, so "Nom de fichier" cannot stand in for "Nom".
    for (const char* french : {"Voir dans", "Nom", "Taille", "Type", "Dernière modification", "Nom de fichier",
                               "Fichiers de type", "Ouvrir", "Annuler"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(french))) << french << " in " << words.join(" | ").toStdString();
    // "Type" is left out because it is spelled the same in both languages.
    for (const char* english : {"Look in", "Computer", "Name", "Size", "Date Modified", "File name", "Files of type",
                                "Open", "Cancel", "Back", "Forward", "Parent Directory", "Create New Folder",
                                "List View", "Detail View"})
        EXPECT_FALSE(words.contains(QString::fromUtf8(english))) << english << " in " << words.join(" | ").toStdString();
}

} // namespace
} // namespace solvane::test
