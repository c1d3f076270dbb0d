// Date stamps in the forms that exports write.
#include "report/date_format.h"

#include <array>
#include <cstdio>

#include "cabinet/findings.h"

namespace fileclerk {

bool isValidStamp(const DateStamp& s) { return isCalendarStamp(s); }

std::optional<std::string> isoDateTime(const DateStamp& s) {
  if (!isValidStamp(s)) return std::nullopt;
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02d %02d:%02d:%02d", 1970 + s.year, s.month,
                s.day, s.hour, s.minute, s.second);
  return std::string(buf.data());
}

}  // namespace fileclerk
