// Clocks, sleeping and time-of-day texts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// Milliseconds since the process started, steady: what the C runtime's clock() gives on the
// original platform (CLOCKS_PER_SEC 1000, wall time rather than processor time).
inline constexpr long kClocksPerSecond = 1000;
long Clock();

// Milliseconds of a steady clock, wrapping at 32 bits.
std::uint32_t TickCount();

void Sleep(std::uint32_t milliseconds);

std::tm LocalTimeNow();
// asctime() of the local time: "Sat Dec 19 03:37:14 2026\n".
std::string AscTimeNow();
std::string AscTime(const std::tm& time);

}  // namespace platform
