// SPDX-License-Identifier: GPL-3.0-or-later
#include "worksheet/WorksheetPdf.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace solvane {

namespace {

// Lays out and paints a worksheet as a PDF, the exercise pages first and the answers after them. A
// cursor measured in dots moves down the page as each block is painted, and a scale that would not
// fit starts a new page. Sizes are given in millimetres and converted at one fixed resolution,
// which the PDF writer must share for them to come out true. The answers are engraved during the
// first pass and painted in the second.
constexpr int dotsPerInch = 300;
constexpr double millimetresPerInch = 25.4;
constexpr double pageMarginMm = 18;
constexpr double staffSpaceMm = 2.0;    // a school book's staff: 8 mm from top line to bottom line
constexpr double titlePoints = 18;
constexpr double textPoints = 11;
constexpr double lineGapMm = 10;        // between the name line and the date line
constexpr double nameToStaffMm = 3;     // from a scale's name to its staff's top line
constexpr double staffBlockMm = 26;     // a scale's name and staff with room for ledger lines
constexpr double headingGapMm = 14;     // below the page's title

// For example, a staff space of 2 mm gives 2 / 25.4 × 300, about 23.6 dots.
double dots(double millimetres)
{
    return millimetres / millimetresPerInch * dotsPerInch;
}

// Paints the pages one after the other, starting a page when the next
// block would not fit.
class Pages {
public:
    // Measures the area inside the margins, so the writer's page layout must be set beforehand. An
    // A4 page with 18 mm margins leaves 174 mm by 261 mm, room for ten scale blocks of 26 mm on a
    // page without a title.
    Pages(QPdfWriter& writer, QPainter& painter, const MusicFont& font)
        : writer_(writer), painter_(painter), font_(font)
    {
        const QRect area = writer_.pageLayout().paintRectPixels(dotsPerInch);
        width_ = area.width();
        bottom_ = area.height();
    }

    // Leaves the smaller text font set for what follows. Only half of the heading gap is added
    // here, 7 mm; the first page adds the other half after its writing lines.
    void title(const QString& text)
    {
        QFont font = painter_.font();
        font.setPointSizeF(titlePoints);
        font.setBold(true);
        painter_.setFont(font);
        // The metrics are given the writer so that points are measured at its resolution and not
        // at the screen's.
        const double height = QFontMetricsF(font, &writer_).height();
        painter_.drawText(QRectF(0, y_, width_, height), Qt::AlignHCenter | Qt::AlignTop, text);
        y_ += height + dots(headingGapMm) / 2;
        textFont();
    }

    // The rule starts 2 mm after the label and ends at 60 % of the width, on the label's own
    // baseline.
    void writingLine(const QString& label)
    {
        const QFontMetricsF metrics(painter_.font(), &writer_);
        const double baseline = y_ + metrics.ascent();
        painter_.drawText(QPointF(0, baseline), label);
        painter_.drawLine(QPointF(metrics.horizontalAdvance(label) + dots(2), baseline),
                          QPointF(width_ * 0.6, baseline));
        y_ += dots(lineGapMm);
    }

    void gap(double millimetres) { y_ += dots(millimetres); }

    // The same block height serves for the fit test and for the advance, so a staff that needs
    // more room than that would run into the next name.
    void scale(const QString& name, const StaffLayout& layout)
    {
        if (y_ + dots(staffBlockMm) > bottom_)
            newPage();
        const QFontMetricsF metrics(painter_.font(), &writer_);
        painter_.drawText(QPointF(0, y_ + metrics.ascent()), name);
        // Room above the staff for two ledger lines and the clef's top.
        const double top = y_ + metrics.height() + dots(nameToStaffMm) + dots(staffSpaceMm) * 2;
        paintStaff(painter_, layout, font_, {QPointF(0, top), dots(staffSpaceMm), width_}, Qt::black);
        y_ += dots(staffBlockMm);
    }

    void newPage()
    {
        writer_.newPage();
        y_ = 0;
    }

private:
    // Changes only the size and weight, keeping the family that the painter was given.
    void textFont()
    {
        QFont font = painter_.font();
        font.setPointSizeF(textPoints);
        font.setBold(false);
        painter_.setFont(font);
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    const MusicFont& font_;
    double width_ = 0;
    double bottom_ = 0;
    // Top of the next block, in dots from the upper margin.
    double y_ = 0;
};

} // namespace

// The painter and then the writer are destroyed on return, which completes the PDF; the caller
// must therefore commit the output only after this call.
void paintWorksheetPdf(QIODevice& output, const Worksheet& worksheet, const MusicFont& font)
{
    QPdfWriter writer(&output);
    writer.setResolution(dotsPerInch);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Fiche de gammes"));
    writer.setCreator(QStringLiteral("solvane-progres"));
    QPainter painter(&writer);
    QFont text(QStringLiteral("Liberation Serif"));
    // This font has no size of its own yet: the first title sets one and then leaves the text
    // size, so it has to come before the writing lines.
    painter.setFont(text);
    Pages pages(writer, painter, font);

    pages.title(QStringLiteral("Fiche de gammes"));
    pages.writingLine(QStringLiteral("Nom : "));
    pages.writingLine(QStringLiteral("Date : "));
    pages.gap(headingGapMm / 2);
    // Kept in the order of the worksheet's scales, since the second pass finds each name by the
    // same index.
    std::vector<StaffLayout> answers;
    for (const WorksheetScale& scale : worksheet.scales) {
        const std::array<SpelledNote, degreesPerScale> notes = worksheetNotes(worksheet, scale);
        const std::optional<KeySignature> signature = keySignatureFor(worksheet, scale);
        // The student's staff gets a span of one note, the tonic, while the answer is engraved
        // from all eight with the same clef and signature.
        pages.scale(QString::fromStdString(worksheetTitle(scale)),
                    engraveNotes(worksheet.clef, signature, std::span(notes.begin(), 1), font.metrics));
        answers.push_back(engraveNotes(worksheet.clef, signature, notes, font.metrics));
    }

    // Forces a break even if room is left, so that the answers can be kept apart from the
    // student's pages.
    pages.newPage();
    pages.title(QStringLiteral("Corrigé"));
    for (std::size_t index = 0; index < answers.size(); ++index)
        pages.scale(QString::fromStdString(worksheetTitle(worksheet.scales[index])), answers[index]);
}

} // namespace solvane
