// Date stamps in the forms that exports write.
#include "report/date_format.h"

#include <array>
#include <cstdio>

namespace fileclerk {

// Checks a stamp against the Gregorian calendar, with years counted from 1970, and formats it only
// when that check passes.
bool isValidStamp(const DateStamp& s) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be in range before it indexes kDays.
  if (s.month < 1 || s.month > 12 || s.day < 1) return false;
  const int year = 1970 + s.year;
  // Year 30 is 2000, a leap year by the 400 rule; year 130 is 2100 and is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[s.month - 1u];
  if (s.month == 2 && !leap) days = 28;
  return s.day <= days && s.hour < 24 && s.minute < 60 && s.second < 60;
}

std::optional<std::string> isoDateTime(const DateStamp& s) {
  if (!isValidStamp(s)) return std::nullopt;
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02d %02d:%02d:%02d", 1970 + s.year, s.month,
                s.day, s.hour, s.minute, s.second);
  return std::string(buf.data());
}

}  // namespace fileclerk
