// The schema of the SQLite database: its tables, indexes and triggers, built
// by version steps, and the upgrade of an older database.
#pragma once

#include <string>

#include "export/sqlite_db.h"

namespace fileclerk {

/// The schema version that this program writes (PRAGMA user_version); a
/// new database and every upgraded one have it.
inline constexpr int kSchemaVersion = 4;

/// Reads the database's schema version; the first access to the file, so
/// that a file which is no database fails here. False, with the reason in
/// error, when it cannot be read or is newer than kSchemaVersion.
bool checkSchemaVersion(Connection& db, std::string& error);

/// Brings the schema up to date by every version step it lacks, in one
/// transaction under the write lock, with the foreign keys off (the steps
/// make tables anew). Nothing is written when it is up to date already.
/// False, with SQLite's reason in error, when a step fails; nothing of the
/// upgrade is kept then.
bool upgradeSchema(Connection& db, std::string& error);

}  // namespace fileclerk
