// SPDX-License-Identifier: GPL-3.0-or-later
#include "engraving/SmuflMetadata.h"

#include "toolkit/FileNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace solvane {

namespace {

// A corner, [x, y] in staff spaces.
bool readCorner(const QJsonValue& value, double& x, double& y)
{
    // toArray gives an empty array for a missing or non-array value, so the size test below
    // refuses those too.
    const QJsonArray corner = value.toArray();
    if (corner.size() != 2 || !corner.at(0).isDouble() || !corner.at(1).isDouble())
        return false;
    // x and y are written after both numbers are checked; a refused corner leaves them as they
    // were.
    x = corner.at(0).toDouble();
    y = corner.at(1).toDouble();
    return true;
}

} // namespace

std::variant<GlyphMetrics, std::string> readSmuflMetadata(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::string("les métriques de la police musicale ne sont pas du JSON lisible");
    const QJsonObject root = document.object();
    // A missing engravingDefaults becomes an empty object, and the failure then names the first
    // thickness.
    const QJsonObject defaults = root.value(QLatin1String("engravingDefaults")).toObject();
    GlyphMetrics metrics;
    // Each entry pairs a JSON key with a reference into metrics, so the loop below fills the
    // result directly. The keys must keep the spelling "leger", which differs from the field
    // names.
    const struct {
        const char* key;
        double& value;
    } thicknesses[] = {
        {"staffLineThickness", metrics.staffLineThickness},
        {"legerLineThickness", metrics.ledgerLineThickness},
        {"legerLineExtension", metrics.ledgerLineExtension},
    };
    for (const auto& [key, value] : thicknesses) {
        const QJsonValue field = defaults.value(QLatin1String(key));
        // Zero is accepted; a negative, missing or non-numeric value fails the whole reading.
        if (!field.isDouble() || field.toDouble() < 0)
            return std::string("les métriques de la police musicale n'ont pas de valeur ") + key;
        value = field.toDouble();
    }
    const QJsonObject boxes = root.value(QLatin1String("glyphBBoxes")).toObject();
    // The loop index is both the Glyph value and the place in metrics.boxes, so a box is found
    // again by its Glyph.
    for (std::size_t index = 0; index < glyphCount; ++index) {
        const std::string_view name = smuflGlyph(static_cast<Glyph>(index)).name;
        const QJsonObject box = boxes.value(QLatin1String(name.data(), static_cast<qsizetype>(name.size()))).toObject();
        GlyphBox& read = metrics.boxes[index];
        // The south-west corner gives left and bottom, the north-east one right and top. Corners
        // [0, -0.5] and [1.2, 0.5] pass; with [0, 0.5] as the second, right equals left and the
        // box is refused.
        if (!readCorner(box.value(QLatin1String("bBoxSW")), read.left, read.bottom)
            || !readCorner(box.value(QLatin1String("bBoxNE")), read.right, read.top) || read.right <= read.left
            || read.top <= read.bottom)
            return "les métriques de la police musicale n'ont pas la boîte du glyphe " + std::string(name);
    }
    return metrics;
}

std::variant<GlyphMetrics, std::string> readSmuflMetadataFile(const std::filesystem::path& file)
{
    QFile input(textOf(file));
    if (!input.open(QIODevice::ReadOnly))
        return "impossible de lire les métriques de la police musicale « " + textOf(file).toStdString() + " » : "
               + input.errorString().toStdString();
    // An empty file opens without error and is then refused as unreadable JSON.
    return readSmuflMetadata(input.readAll());
}

} // namespace solvane
