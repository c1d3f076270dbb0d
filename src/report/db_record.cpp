// Placeholder until the export record is built.
#include "report/db_record.h"

namespace fileclerk {
void writeDbField(std::string_view) {}
void writeDbRecord(const DbRecord&) {}
}  // namespace fileclerk
