#include "midi/keyboard/MidiMessageFilter.h"

namespace solvane {

namespace {

constexpr std::uint8_t statusBit = 0x80;
constexpr std::uint8_t statusTypeMask = 0xF0;
constexpr std::uint8_t noteOn = 0x90;
constexpr std::uint8_t programChange = 0xC0;
constexpr std::uint8_t channelPressure = 0xD0;
constexpr std::uint8_t firstSystemStatus = 0xF0;
// Clock, start, continue, stop, active sensing, reset: single bytes that may
// come anywhere, even between a message's own bytes.
constexpr std::uint8_t firstRealTimeByte = 0xF8;

constexpr bool hasOneDataByte(std::uint8_t status)
{
    const auto type = static_cast<std::uint8_t>(status & statusTypeMask);
    return type == programChange || type == channelPressure;
}

} // namespace

std::optional<int> MidiMessageFilter::take(std::uint8_t byte)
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
    const bool pressed = (runningStatus_ & statusTypeMask) == noteOn && byte > 0;
    return pressed ? std::optional<int>(firstData_) : std::nullopt;
}

} // namespace solvane
