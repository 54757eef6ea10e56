// SPDX-License-Identifier: GPL-3.0-or-later
#include "worksheet/WorksheetFile.h"

#include "toolkit/FileNames.h"
#include "worksheet/MusicXmlAnswerKey.h"
#include "worksheet/WorksheetPdf.h"

#include <QSaveFile>

namespace solvane {

// Writes a worksheet to disk in the format that its file name's ending picks, and reports failures
// as French texts, an empty string meaning success. The format and the font are settled before the
// save file is opened, so a wrong ending or a font that fails to load ends the call with the
// existing file untouched. The content then goes to the save file, and only the commit puts it in
// place.
std::string writeWorksheet(const std::filesystem::path& file, const Worksheet& worksheet)
{
    const QString name = textOf(file);
    const std::optional<WorksheetFormat> format = worksheetFormatOf(name.toStdString());
    const std::string quoted = "« " + name.toStdString() + " »";
    if (!format)
        return "le nom de la fiche doit finir par .pdf ou .musicxml : " + quoted;
    std::optional<MusicFont> font;
    if (format == WorksheetFormat::Pdf) {
        auto loaded = loadMusicFont(installedMusicFontFolder());
        if (auto* problem = std::get_if<std::string>(&loaded))
            return *problem;
        font = std::get<MusicFont>(std::move(loaded));
    }
    QSaveFile output(name);
    if (!output.open(QIODevice::WriteOnly))
        return "impossible d'écrire la fiche " + quoted + " : " + output.errorString().toStdString();
    // The font was loaded only for a PDF, so its presence is what chooses between the two formats
    // here.
    if (font) {
        paintWorksheetPdf(output, worksheet, *font);
    } else {
        const QByteArray content = musicXmlAnswerKey(worksheet);
        output.write(content);
    }
    // A write that failed on the way leaves the save file in error, and the
    // commit then keeps the old file.
    if (!output.commit())
        return "impossible d'écrire la fiche " + quoted + " : " + output.errorString().toStdString();
    return {};
}

} // namespace solvane
