// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace solvane {

// Missing sound hardware or a JACK server that does not run are ordinary
// situations for this program: the outputs and the input report them through
// their own results. These keep the libraries from printing them on stderr,
// and do nothing where the libraries are not used.
void silenceAlsaLog();
void silenceJackLog();

} // namespace solvane
