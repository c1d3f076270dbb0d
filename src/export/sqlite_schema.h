// The schema of the SQLite database: its tables, indexes and triggers, built
// by version steps, and the upgrade of an older database.
#pragma once

#include <string>

#include "export/sqlite_db.h"

namespace fileclerk {

/// The schema version that this program writes (PRAGMA user_version); a
/// new database and every upgraded one have it.
inline constexpr int kSchemaVersion = 4;

/// The schema version of a database while its first import runs: the rows
/// are written without a journal then, so that a run killed meanwhile leaves
/// a database that may be broken, and that is known by this version (an
/// older program refuses it as newer than its own). Set once the schema is
/// made, and set back to kSchemaVersion when the import is complete.
inline constexpr int kUnfinishedVersion = 0x46430000 + kSchemaVersion;

/// The schema version of a database whose rows are whole but whose search
/// index is to be built from them: while a run that replaces most of its
/// messages writes them without indexing them one by one. Whoever opens it
/// builds the index first.
inline constexpr int kReindexVersion = 0x46430100 + kSchemaVersion;

/// Reads the database's schema version; the first access to the file, so
/// that a file which is no database fails here. False, with the reason in
/// error, when it cannot be read or is newer than kSchemaVersion.
bool checkSchemaVersion(Connection& db, std::string& error);

/// Brings the schema up to date by every version step it lacks, in one
/// transaction under the write lock, with the foreign keys off (the steps
/// make tables anew). Nothing is written when it is up to date already.
/// False, with SQLite's reason in error, when a step fails; nothing of the
/// upgrade is kept then. The version that the database had (read under the
/// write lock) goes to startedFrom when given: 0 for a database that this
/// call gave its schema.
bool upgradeSchema(Connection& db, std::string& error, int* startedFrom = nullptr);

/// The triggers through which deleted and changed messages leave the search
/// index: gone while a first import writes the rows of a new database
/// without indexing them, made again before it ends.
bool dropIndexTriggers(Connection& db, std::string& error);
bool createIndexTriggers(Connection& db, std::string& error);

/// The indexes of the messages by date and by forum: left out while a first
/// import writes its rows, made when it ends (one sort is cheaper than an
/// entry put in place for each message).
bool dropLateIndexes(Connection& db, std::string& error);
bool createLateIndexes(Connection& db, std::string& error);

}  // namespace fileclerk
