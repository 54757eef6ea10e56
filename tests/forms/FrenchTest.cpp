// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include "toolkit/FrenchToolkit.h"

#include <QPlainTextEdit>

#include <memory>

namespace solvane::testing {
namespace {

using French = ProgramFixture;

// Qt's own words too: the right-click menu of the theory text.
TEST_F(French, TheTheoryTextsContextMenuSpeaksFrench)
{
    // Must come before the menu is made, because its captions are translated as it is built.
    ASSERT_TRUE(installFrenchToolkitTexts(*QCoreApplication::instance()));
    auto* text = child<QPlainTextEdit>(program->theoryPage, QStringLiteral("theoryText"));
    // The caller owns the menu that Qt creates here, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(text->createStandardContextMenu());
    QStringList captions;
    // Shortcut text after the tab and the mnemonic mark are cut, so "&Copier\tCtrl+C" would
    // compare as "Copier".
    for (const QAction* item : menu->actions())
        if (!item->isSeparator())
            captions << item->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    EXPECT_EQ(captions, (QStringList{"Annuler", "Rétablir", "Couper", "Copier", "Coller", "Supprimer",
                                     "Tout sélectionner"}));
}

} // namespace
} // namespace solvane::testing
