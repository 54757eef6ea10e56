// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EndSignals.h"

#include <QObject>

namespace solvane {

class MainWindow;

// Ends the series as the quit button does when the computer's session ends:
// on SIGTERM, SIGHUP or SIGINT (POSIX systems), when the session manager asks
// the program to commit its data (on Windows, the session's end), and when the
// event loop ends some other way than by the quit button.
class SessionEnd final : public QObject {
public:
    explicit SessionEnd(MainWindow& window);

#if !defined(_WIN32)
private:
    EndSignals endSignals_;
#endif
};

} // namespace solvane
