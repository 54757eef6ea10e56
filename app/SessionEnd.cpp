// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionEnd.h"

#include "forms/MainWindow.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <iostream>

namespace solvane {

// Ties the ways a session can end to the window, which must outlive this object because the
// handlers keep a reference to it. Signals and session manager requests are posted, while the
// event loop's own end calls endSession directly.
SessionEnd::SessionEnd(MainWindow& window)
{
#if !defined(_WIN32)
    if (const int descriptor = endSignals_.readableDescriptor(); descriptor >= 0) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, &window] {
            // Emptied first, because the notifier keeps firing while unread data remains.
            endSignals_.drain();
            window.postSessionEnd();
        });
    } else {
        std::cerr << "solvane: les signaux de fin de session ne peuvent être suivis ; ils arrêteraient le programme "
                     "sans enregistrer la série.\n";
    }
#endif
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [&window](QSessionManager&) { window.postSessionEnd(); });
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [&window] { window.endSession(); });
}

} // namespace solvane
