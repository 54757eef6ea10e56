// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/MidiMessageFilter.h"

#include "midi/ShortMessage.h"

namespace solvane {

std::optional<std::uint8_t> MidiMessageFilter::take(std::uint8_t byte)
{
    if (byte >= firstRealTimeByte)
        return std::nullopt;
    if ((byte & statusBit) != 0) {
        // System exclusive and system common messages end running status;
        // their data bytes then belong to no channel message.
        runningStatus_ = byte < firstSystemStatus ? byte : 0;
        haveFirstData_ = false;
        return std::nullopt;
    }
    if (runningStatus_ == 0)
        return std::nullopt;
    if (!haveFirstData_ && !hasOneDataByte(runningStatus_)) {
        firstData_ = byte;
        haveFirstData_ = true;
        return std::nullopt;
    }
    haveFirstData_ = false;
    const bool pressed = (runningStatus_ & statusTypeMask) == noteOnStatus && byte > 0;
    return pressed ? std::optional<std::uint8_t>(firstData_) : std::nullopt;
}

} // namespace solvane
