// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/FrenchToolkit.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>

namespace solvane {

namespace {

// The texts that Qt's own French translations lack: the type of a file
// dialog's folders ("Folder"), which the icon provider of Qt 6 asks under a
// context the translations of Qt 5 never had.
class MissingFrenchTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    [[nodiscard]] bool isEmpty() const override { return false; }

    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                    int /*n*/) const override
    {
        struct Text {
            const char* context;
            const char* english;
            const char* french;
        };
        static constexpr Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", "Dossier"},
            {"QAbstractFileIconProvider", "File Folder", "Dossier de fichiers"},
            {"QAbstractFileIconProvider", "Drive", "Lecteur"},
            {"QAbstractFileIconProvider", "File", "Fichier"},
            {"QAbstractFileIconProvider", "Shortcut", "Raccourci"},
            {"QAbstractFileIconProvider", "Alias", "Alias"},
            {"QAbstractFileIconProvider", "Unknown", "Inconnu"},
        };
        for (const Text& text : texts)
            if (qstrcmp(context, text.context) == 0 && qstrcmp(sourceText, text.english) == 0)
                return QString::fromUtf8(text.french);
        return {};
    }
};

} // namespace

bool installFrenchToolkitTexts(QCoreApplication& application)
{
    // Owned by the application, which uses it until it ends.
    auto* qtTexts = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qtTexts->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                       folder)) {
        delete qtTexts;
        std::cerr << QCoreApplication::applicationName().toStdString()
                  << " : les textes français de Qt (qtbase_fr.qm) sont introuvables dans « " << folder.toStdString()
                  << " » ; les boîtes de dialogue de Qt restent en anglais.\n";
        return false;
    }
    // Installed after Qt's, so that it is asked first; it answers only what Qt's lack.
    return QCoreApplication::installTranslator(qtTexts)
           && QCoreApplication::installTranslator(new MissingFrenchTexts(&application));
}

} // namespace solvane
