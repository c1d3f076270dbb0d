// Date stamps in the forms that exports write.
#pragma once

#include <optional>
#include <string>

#include "cabinet/types.h"

namespace fileclerk {

/// Whether the stamp is a date of the calendar and a time of the day.
bool isValidStamp(const DateStamp& stamp);

/// "YYYY-MM-DD HH:MM:SS", or nothing when the stamp is no valid date and time.
std::optional<std::string> isoDateTime(const DateStamp& stamp);

}  // namespace fileclerk
