// The findings of every file in the database, read back with the sqlite3
// command as its users read them: files.damage and the findings table, on a
// first run, on a re-run over a mended file, and with the texts left out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "support/test_support.h"
#include "writer/cabinet_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::runFileclerk;
using test::TempDir;

// What the sqlite3 command prints for sql on the database at db (list mode,
// "|" between the values, NULL as an empty value).
std::string sqlite3Says(const TempDir& dir, const std::string& db, const std::string& sql) {
  const std::string script = dir.write("query.sql", sql + "\n");
  const std::string command = "sqlite3 -batch -bail '" + db + "' < '" + script + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "(cannot run sqlite3)";
  std::string out;
  std::array<char, 4096> chunk{};
  for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0;)
    out.append(chunk.data(), n);
  return out;
}

std::string threadOf(std::size_t count) {
  writer::ThreadFileFields layout;
  for (std::size_t i = 0; i < count; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = static_cast<std::uint32_t>(i + 1);
    m.text = "Text " + std::to_string(i + 1) + ".\r\n";
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = static_cast<std::uint16_t>(count);
  return writer::threadFile(layout);
}

TEST(SqliteFindings, DamageAndEveryFindingOfEachFile) {
  TempDir dir;
  const std::string thread = threadOf(3);
  dir.write("WHOLE.THR", thread);
  dir.write("CUT.THR", thread.substr(0, thread.size() - 3));
  writer::ForumMessageFileFields odd;
  odd.common.receiptDate = DateStamp{0, 0, 0, 0, 13, 25};
  dir.write("ODD.MSG", writer::forumMessageFile(odd));
  // Too short to be recognised, but the start of a filing-cabinet file.
  dir.write("HEAD.MSG", "VIS00");
  const std::string db = dir.file("archive.db");

  auto r = runFileclerk({"WHOLE.THR", "CUT.THR", "ODD.MSG", "HEAD.MSG", "--sqlite=" + db},
                        dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "HEAD.MSG     - Error: Invalid file format\n"
            "4 files and 7 messages written to the database.\n");
  const std::size_t lastText = thread.size() - 9;
  EXPECT_EQ(sqlite3Says(dir, db, "SELECT path, status, damage FROM files ORDER BY path;"),
            "CUT.THR|0|message 3, offset " + std::to_string(lastText) +
                ": the text is cut short (6 of its 9 bytes)\n"
                "HEAD.MSG|102|offset 0: the file ends 5 bytes into the common header\n"
                "ODD.MSG|0|\n"
                "WHOLE.THR|0|\n");
  EXPECT_EQ(sqlite3Says(dir, db,
                        "SELECT f.path, g.message, g.item, g.offset, g.kind, g.severity, g.text "
                        "FROM findings g JOIN files f ON f.id = g.file_id "
                        "ORDER BY f.path, g.rowid;"),
            "CUT.THR|3||" + std::to_string(lastText) +
                "|text-short|damage|the text is cut short (6 of its 9 bytes)\n"
                "HEAD.MSG|||0|header-cut|damage|the file ends 5 bytes into the common header\n"
                "ODD.MSG|||16|bad-date|unusual|receipt date is no valid date "
                "(1995-13-00 00:00:00)\n");
  // A query people run: the damaged files.
  EXPECT_EQ(sqlite3Says(dir, db, "SELECT path FROM files WHERE damage IS NOT NULL ORDER BY path;"),
            "CUT.THR\nHEAD.MSG\n");

  // The file mended and written again: its findings go with its old rows;
  // those of the unchanged files, which are not read again, stay.
  dir.write("CUT.THR", thread);
  auto again = runFileclerk({"*.THR", "ODD.MSG", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(sqlite3Says(dir, db,
                        "SELECT f.path, count(g.rowid) FROM files f LEFT JOIN findings g "
                        "ON g.file_id = f.id GROUP BY f.id ORDER BY f.path;"),
            "CUT.THR|0\nHEAD.MSG|1\nODD.MSG|1\nWHOLE.THR|0\n");
  EXPECT_EQ(sqlite3Says(dir, db, "SELECT path FROM files WHERE damage IS NOT NULL;"),
            "HEAD.MSG\n");
}

// Without the texts (/NOM) the bodies stay NULL, but the texts are still read
// for what they show: a NUL inside one is recorded all the same.
TEST(SqliteFindings, RecordedAlsoWithoutTheTexts) {
  TempDir dir;
  writer::ForumMessageFileFields nul;
  nul.text = std::string("Half\0gone.\r\n", 12);
  dir.write("NUL.MSG", writer::forumMessageFile(nul));
  const std::string db = dir.file("a.db");
  auto r = runFileclerk({"NUL.MSG", "/NOM", "--sqlite=" + db}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(sqlite3Says(dir, db, "SELECT count(body) FROM messages;"), "0\n");
  EXPECT_EQ(sqlite3Says(dir, db, "SELECT kind, severity FROM findings;"), "text-nul|damage\n");
}

}  // namespace
}  // namespace fileclerk
