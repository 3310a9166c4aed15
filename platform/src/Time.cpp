/*
 * Supplies elapsed milliseconds, sleeping and local calendar time as text. The counters read the
 * steady clock, so setting the system time does not disturb them; the calendar functions read the
 * system clock.
 */
#include "kplatform/Time.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace platform {

namespace {
// Taken during static initialisation, this is the zero point for Clock.
const auto gStart = std::chrono::steady_clock::now();
}

long Clock() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - gStart)
                               .count());
}

std::uint32_t TickCount() {
  // The cast wraps after 2^32 ms, about 49.7 days. Unsigned subtraction still gives short
  // intervals across the wrap: 0x10 - 0xFFFFFFF0 is 32.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm result{};
  localtime_r(&now, &result);
  return result;
}

std::string AscTime(const std::tm& time) {
  char buffer[64];
  // asctime_r's own layout, written out so that it is bounded.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An index out of range falls back to the first name, so the tables are never read past their
  // ends.
  const int day = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
  const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
  // The text ends with a newline, as in "Tue Jan  2 09:05:07 2024", where tm_year is 124.
  std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[day],
                kMonths[month], time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec,
                1900 + time.tm_year);
  return buffer;
}

std::string AscTimeNow() { return AscTime(LocalTimeNow()); }

}  // namespace platform
