// SPDX-License-Identifier: GPL-3.0-or-later
#include "worksheet/WorksheetFile.h"

#include "toolkit/FileNames.h"
#include "worksheet/MusicXmlAnswerKey.h"

#include <QSaveFile>

namespace solvane {

std::string writeWorksheet(const std::filesystem::path& file, const Worksheet& worksheet)
{
    const QString name = textOf(file);
    const std::optional<WorksheetFormat> format = worksheetFormatOf(name.toStdString());
    const std::string quoted = "« " + name.toStdString() + " »";
    if (!format)
        return "le nom de la fiche doit finir par .musicxml : " + quoted;
    QSaveFile output(name);
    if (!output.open(QIODevice::WriteOnly))
        return "impossible d'écrire la fiche " + quoted + " : " + output.errorString().toStdString();
    const QByteArray content = musicXmlAnswerKey(worksheet);
    if (output.write(content) != content.size() || !output.commit())
        return "impossible d'écrire la fiche " + quoted + " : " + output.errorString().toStdString();
    return {};
}

} // namespace solvane
