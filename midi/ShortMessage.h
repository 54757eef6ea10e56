// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace solvane {

// A MIDI short message, one type from where the program decides a note to
// the driver that writes it: one word, the status byte in bits 0-7, the first
// data byte in bits 8-15, the second in bits 16-23.
using ShortMessage = std::uint32_t;

inline constexpr std::uint8_t statusBit = 0x80; // set in a status byte, clear in a data byte
inline constexpr std::uint8_t noteOffStatus = 0x80;
inline constexpr std::uint8_t noteOnStatus = 0x90;
inline constexpr std::uint8_t controlChangeStatus = 0xB0;
inline constexpr std::uint8_t programChangeStatus = 0xC0;
inline constexpr std::uint8_t channelPressureStatus = 0xD0;
inline constexpr std::uint8_t firstSystemStatus = 0xF0;
// Clock, start, continue, stop, active sensing, reset: single bytes that may
// come anywhere, even between a message's own bytes.
inline constexpr std::uint8_t firstRealTimeByte = 0xF8;
inline constexpr std::uint8_t statusTypeMask = 0xF0;
inline constexpr std::uint8_t channelMask = 0x0F;
inline constexpr std::uint8_t highestDataByte = 0x7F;
inline constexpr std::uint8_t allNotesOffController = 123;

// Program change and channel pressure carry one data byte; the other
// channel messages two.
inline constexpr bool hasOneDataByte(std::uint8_t status)
{
    const auto type = static_cast<std::uint8_t>(status & statusTypeMask);
    return type == programChangeStatus || type == channelPressureStatus;
}

// Every note of the program is on channel 1 at this velocity.
inline constexpr std::uint8_t noteVelocity = 95;
inline constexpr std::uint8_t firstChannel = 1;
inline constexpr std::uint8_t lastChannel = 16;

inline constexpr std::uint8_t statusOf(ShortMessage message)
{
    return static_cast<std::uint8_t>(message);
}

inline constexpr std::uint8_t firstDataOf(ShortMessage message)
{
    return static_cast<std::uint8_t>(message >> 8);
}

inline constexpr std::uint8_t secondDataOf(ShortMessage message)
{
    return static_cast<std::uint8_t>(message >> 16);
}

inline constexpr ShortMessage shortMessage(std::uint8_t status, std::uint8_t first, std::uint8_t second)
{
    return ShortMessage{status} | (ShortMessage{first} << 8) | (ShortMessage{second} << 16);
}

// A note on of velocity 0 is a note off.
inline constexpr bool startsSound(ShortMessage message)
{
    return (statusOf(message) & statusTypeMask) == noteOnStatus && secondDataOf(message) != 0;
}

// Channels count from 1 to 16, as musicians count them.
inline constexpr ShortMessage noteOnMessage(std::uint8_t note, std::uint8_t channel = firstChannel)
{
    return shortMessage(static_cast<std::uint8_t>(noteOnStatus | (channel - 1)), note, noteVelocity);
}

inline constexpr ShortMessage noteOffMessage(std::uint8_t note, std::uint8_t channel = firstChannel)
{
    return shortMessage(static_cast<std::uint8_t>(noteOffStatus | (channel - 1)), note, 0);
}

inline constexpr ShortMessage allNotesOffMessage(std::uint8_t channel)
{
    return shortMessage(static_cast<std::uint8_t>(controlChangeStatus | (channel - 1)), allNotesOffController, 0);
}

static_assert(noteOnMessage(60) == 0x5F3C90);
static_assert(noteOffMessage(60) == 0x3C80);
static_assert(allNotesOffMessage(1) == 0x7BB0 && allNotesOffMessage(16) == 0x7BBF);

} // namespace solvane
