#include "toolkit/FrenchToolkit.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>

namespace solvane {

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
    return QCoreApplication::installTranslator(qtTexts);
}

} // namespace solvane
