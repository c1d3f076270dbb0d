// Building the search index of a first import on threads of its own.
#include "export/sqlite_search_builder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <utility>

namespace fileclerk {

namespace {

// How much text may wait for the parts before the writer waits for them.
constexpr std::size_t kQueueBytes = 1u << 20;
// How often the writer waits for room before another part starts: a part
// takes memory of its own (its page cache and the terms it gathers), worth
// it only while the index is behind for long.

// The index is declared as the database's own (same columns, tokenizer and
// detail), without content of its own: only the index tables are copied,
// and the database's index reads its texts from the messages table. Its
// pages are as large as the database's: far fewer of them for the long
// lists of the common terms, and a third less work.
//
// Merging the segments that the index writes as it fills is a good part of
// the thread's work: it merges them when 16 of a size have come together
// rather than 4, which leaves a few more segments for a search to read (the
// setting is the builder's own and is not copied).
constexpr const char* kIndexSql =
    "PRAGMA page_size = 65536;"
    "PRAGMA journal_mode = OFF;"
    "PRAGMA synchronous = OFF;"
    "PRAGMA cache_size = -1024;"
    "CREATE VIRTUAL TABLE messages_fts USING fts5(subject, from_name, body, content='');"
    "INSERT INTO messages_fts(messages_fts, rank) VALUES ('automerge', 16);"
    "BEGIN;";

// The rows of the index's data table: its averages (the number of rows and
// of terms of each column), its structure (the segments of each level), and
// the pages of each segment, whose ids hold the segment's number from this
// bit up.
constexpr std::int64_t kAveragesId = 1;
constexpr std::int64_t kStructureId = 10;
constexpr int kSegmentShift = 37;
// The most segments an index may have.
constexpr std::int64_t kMostSegments = 2000;

void bindColumn(Statement& st, int index, std::string_view text) {
  if (text.data() == nullptr) {
    st.bindNull(index);
  } else {
    st.bindText(index, text, Statement::Bytes::Kept);
  }
}

// SQLite's variable-length integers, as the index stores its numbers: seven
// bits a byte, the most significant first, the high bit set on every byte
// but the last; a ninth byte holds eight bits.
bool getVarint(std::string_view bytes, std::size_t& at, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= bytes.size()) return false;
    const auto b = static_cast<unsigned char>(bytes[at++]);
    if (i == 8) {
      value = (value << 8) | b;
      return true;
    }
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  return true;
}

void putVarint(std::string& out, std::uint64_t value) {
  if (value > (std::uint64_t{1} << 56) - 1) {
    // Nine bytes: the last takes the low eight bits whole.
    std::array<unsigned char, 9> b{};
    b[8] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
    for (int i = 7; i >= 0; --i) {
      b[static_cast<std::size_t>(i)] = static_cast<unsigned char>((value & 0x7F) | 0x80);
      value >>= 7;
    }
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
    return;
  }
  std::array<unsigned char, 9> b{};
  std::size_t n = 0;
  do {
    b[n++] = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  for (std::size_t i = n; i-- > 0;)
    out.push_back(static_cast<char>(b[i] | (i != 0 ? 0x80 : 0)));
}

// The structure of an index: its levels, each with its segments.
struct Segment {
  std::uint64_t id = 0, firstPage = 0, lastPage = 0;
};
struct Structure {
  std::uint64_t writes = 0;  // the index's count of its writes
  std::vector<std::vector<Segment>> levels;
};

// The structure as the index stores it, when it is one that this program
// can join with others: every merge of segments complete.
std::optional<Structure> readStructure(std::string_view bytes) {
  Structure s;
  std::size_t at = 4;  // past the cookie, which changes with every write
  std::uint64_t levels = 0, segments = 0, counted = 0;
  if (bytes.size() < at || !getVarint(bytes, at, levels) || !getVarint(bytes, at, segments) ||
      !getVarint(bytes, at, s.writes) || levels > 64)
    return std::nullopt;
  for (std::uint64_t l = 0; l < levels; ++l) {
    std::uint64_t merging = 0, count = 0;
    if (!getVarint(bytes, at, merging) || !getVarint(bytes, at, count) || merging != 0 ||
        count > static_cast<std::uint64_t>(kMostSegments))
      return std::nullopt;
    std::vector<Segment>& level = s.levels.emplace_back();
    for (std::uint64_t k = 0; k < count; ++k) {
      Segment seg;
      if (!getVarint(bytes, at, seg.id) || !getVarint(bytes, at, seg.firstPage) ||
          !getVarint(bytes, at, seg.lastPage) || seg.id == 0 ||
          seg.id > static_cast<std::uint64_t>(kMostSegments))
        return std::nullopt;
      level.push_back(seg);
    }
    counted += count;
  }
  if (at != bytes.size() || counted != segments) return std::nullopt;
  return s;
}

std::string writeStructure(const Structure& s) {
  std::string out(4, '\0');
  std::uint64_t segments = 0;
  for (const auto& level : s.levels) segments += level.size();
  putVarint(out, s.levels.size());
  putVarint(out, segments);
  putVarint(out, s.writes);
  for (const auto& level : s.levels) {
    putVarint(out, 0);
    putVarint(out, level.size());
    for (const Segment& seg : level) {
      putVarint(out, seg.id);
      putVarint(out, seg.firstPage);
      putVarint(out, seg.lastPage);
    }
  }
  return out;
}

// The averages: the rows, then the terms of each column, summed over the
// parts. False when they are not a list of numbers of the same length.
bool addAverages(std::string_view bytes, std::vector<std::uint64_t>& sums) {
  std::vector<std::uint64_t> values;
  for (std::size_t at = 0; at < bytes.size();) {
    std::uint64_t v = 0;
    if (!getVarint(bytes, at, v)) return false;
    values.push_back(v);
  }
  if (sums.empty()) sums.resize(values.size());
  if (values.size() != sums.size()) return false;
  for (std::size_t i = 0; i < values.size(); ++i) sums[i] += values[i];
  return true;
}

// The blob of one row of a data table, empty when there is none.
std::optional<std::string> readBlob(Connection& db, std::int64_t id) {
  Statement st = db.prepare("SELECT block FROM messages_fts_data WHERE id = ?1");
  if (!st) return std::nullopt;
  st.bind(1, id);
  const int rc = st.step();
  if (rc == SQLITE_DONE) return std::string();
  if (rc != SQLITE_ROW) return std::nullopt;
  return std::string(st.columnBlob(0));
}

// Copies the rows that read gives into write, column by column.
bool copyRows(Statement& read, Statement& write, int columns, Connection& from, Connection& to,
              std::string& error) {
  int rc;
  while ((rc = read.step()) == SQLITE_ROW) {
    for (int column = 0; column < columns; ++column) {
      switch (read.columnType(column)) {
        case SQLITE_INTEGER:
          write.bind(column + 1, read.columnInt64(column));
          break;
        case SQLITE_NULL:
          write.bindNull(column + 1);
          break;
        case SQLITE_TEXT:
          write.bindText(column + 1, read.columnText(column), Statement::Bytes::Kept);
          break;
        default: {
          // An empty BLOB (the first term of a segment) stays an empty
          // BLOB, not a NULL.
          const std::string_view bytes = read.columnBlob(column);
          write.bindBlob(column + 1, bytes.data() != nullptr ? bytes : std::string_view("", 0),
                         Statement::Bytes::Kept);
          break;
        }
      }
    }
    const int written = write.step();
    write.reset();
    if (written != SQLITE_DONE) {
      error = to.errorMessage();
      return false;
    }
  }
  read.reset();
  if (rc != SQLITE_DONE) {
    error = from.errorMessage();
    return false;
  }
  return true;
}

}  // namespace

SearchIndexBuilder::SearchIndexBuilder(std::size_t parts) : maxParts_(std::max<std::size_t>(parts, 1)) {}

SearchIndexBuilder::~SearchIndexBuilder() { close(); }

std::size_t SearchIndexBuilder::partsFor(int cores) {
  return static_cast<std::size_t>(std::clamp(cores - 2, 1, 3));
}

void SearchIndexBuilder::close() {
  finish();
  parts_.clear();
  queuedBytes_ = 0;
  handedOver_ = 0;
}

bool SearchIndexBuilder::addPart() {
  if (finished_ || parts_.size() >= maxParts_) return false;
  auto part = std::make_unique<Part>();
  // An empty name gives a private database in a temporary file, which
  // SQLite removes when it is closed.
  std::string reason;
  if (!part->db.open("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) ||
      !part->db.exec(kIndexSql, reason))
    return false;
  part->insert = part->db.prepare("INSERT INTO messages_fts(rowid, subject, from_name, body) "
                                  "VALUES (?1, ?2, ?3, ?4)",
                                  SQLITE_PREPARE_PERSISTENT);
  if (!part->insert) return false;
  Part& p = *part;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    parts_.push_back(std::move(part));
  }
  try {
    p.thread = std::thread([this, &p] { loop(p); });
  } catch (const std::system_error&) {
    const std::lock_guard<std::mutex> lock(mutex_);
    parts_.pop_back();
    return false;
  }
  return true;
}

bool SearchIndexBuilder::start() {
  close();
  stopping_ = false;
  writerWaiting_ = false;
  finished_ = false;
  good_ = true;
  // Every part starts now: which part indexes which messages depends on
  // their order alone, never on how fast the threads run, so that the same
  // files make the same database.
  if (!addPart()) return false;
  while (addPart()) {
  }
  return true;
}

void SearchIndexBuilder::add(std::shared_ptr<const void> keeper, std::vector<Entry> entries) {
  if (parts_.empty() || finished_ || entries.empty()) return;
  Work work{std::move(keeper), std::move(entries), 0};
  for (const Entry& e : work.entries)
    work.weight += sizeof(Entry) + e.subject.size() + e.fromName.size() + e.body.size();
  std::unique_lock<std::mutex> lock(mutex_);
  // The batches go to the parts in turn.
  Part& part = *parts_[handedOver_++ % parts_.size()];
  const auto roomy = [&] { return queuedBytes_ < kQueueBytes || part.queue.empty(); };
  if (!roomy()) {
    writerWaiting_ = true;
    room_.wait(lock, roomy);
    writerWaiting_ = false;
  }
  queuedBytes_ += work.weight;
  part.queue.push_back(std::move(work));
  if (part.waiting) part.work.notify_one();
}

void SearchIndexBuilder::loop(Part& part) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (part.queue.empty() && !stopping_) {
      part.waiting = true;
      part.work.wait(lock, [&] { return !part.queue.empty() || stopping_; });
      part.waiting = false;
    }
    if (part.queue.empty()) break;
    Work work = std::move(part.queue.front());
    part.queue.pop_front();
    const bool go = good_;
    lock.unlock();
    const bool indexed = go && index(part, work);
    const std::size_t weight = work.weight;
    work = Work();  // the bytes go before the room is given back
    lock.lock();
    good_ = good_ && indexed;
    queuedBytes_ -= weight;
    // The writer wakes once half the room is free, not for every batch.
    if (writerWaiting_ && (queuedBytes_ <= kQueueBytes / 2 || part.queue.empty())) room_.notify_one();
  }
  // No part starts once the builder stops: their number is known. The
  // index of a part that has others beside it is merged into one segment
  // now, on its own thread, so that the joined index has one a part.
  const bool joined = parts_.size() > 1;
  lock.unlock();
  std::string reason;
  bool good = (!joined || part.db.exec("INSERT INTO messages_fts(messages_fts) VALUES ('optimize')",
                                       reason)) &&
              part.db.exec("COMMIT", reason);
  part.insert = Statement();
  lock.lock();
  part.good = good;
}

bool SearchIndexBuilder::index(Part& part, const Work& work) {
  Statement& insert = part.insert;
  for (const Entry& e : work.entries) {
    insert.bind(1, e.id);
    bindColumn(insert, 2, e.subject);
    bindColumn(insert, 3, e.fromName);
    bindColumn(insert, 4, e.body);
    const int rc = insert.step();
    insert.reset();
    if (rc != SQLITE_DONE) return false;
  }
  return true;
}

bool SearchIndexBuilder::finish() {
  if (parts_.empty()) return false;
  if (!finished_) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    for (const auto& part : parts_) part->work.notify_one();
    for (const auto& part : parts_)
      if (part->thread.joinable()) part->thread.join();
    finished_ = true;
    for (const auto& part : parts_) good_ = good_ && part->good;
  }
  return good_;
}

bool SearchIndexBuilder::copyInto(Connection& db, std::string& error) {
  if (parts_.empty() || !finished_ || !good_) {
    error = "the search index was not built";
    return false;
  }
  // The data table holds the index's segments and its structure, the idx
  // table the first term of each page, the docsize table the sizes of each
  // message's columns.
  if (!db.exec("DELETE FROM messages_fts_data; DELETE FROM messages_fts_idx; "
               "DELETE FROM messages_fts_docsize;",
               error))
    return false;
  Statement writeData = db.prepare("INSERT INTO messages_fts_data(id, block) VALUES (?1, ?2)");
  Statement writeIdx =
      db.prepare("INSERT INTO messages_fts_idx(segid, term, pgno) VALUES (?1, ?2, ?3)");
  Statement writeSize = db.prepare("INSERT INTO messages_fts_docsize(id, sz) VALUES (?1, ?2)");
  if (!writeData || !writeIdx || !writeSize) {
    error = db.errorMessage();
    return false;
  }
  if (parts_.size() == 1) {
    // One part: its index is the database's, row for row.
    Connection& from = parts_.front()->db;
    Statement data = from.prepare("SELECT id, block FROM messages_fts_data");
    Statement idx = from.prepare("SELECT segid, term, pgno FROM messages_fts_idx");
    Statement size = from.prepare("SELECT id, sz FROM messages_fts_docsize");
    if (!data || !idx || !size) {
      error = from.errorMessage();
      return false;
    }
    return copyRows(data, writeData, 2, from, db, error) &&
           copyRows(idx, writeIdx, 3, from, db, error) &&
           copyRows(size, writeSize, 2, from, db, error);
  }
  // Several parts: the segments of each keep their levels and get numbers
  // that follow those of the parts before; the averages are summed.
  Structure joined;
  std::vector<std::uint64_t> averages;
  std::uint64_t nextSegment = 1;
  for (const auto& part : parts_) {
    Connection& from = part->db;
    const std::optional<std::string> structure = readBlob(from, kStructureId);
    const std::optional<std::string> sums = readBlob(from, kAveragesId);
    if (!structure || !sums) {
      error = from.errorMessage();
      return false;
    }
    if (structure->empty() || sums->empty()) continue;  // a part that indexed nothing
    std::optional<Structure> s = readStructure(*structure);
    if (!s || !addAverages(*sums, averages)) {
      error = "the parts of the search index cannot be joined";
      return false;
    }
    joined.writes += s->writes;
    if (joined.levels.size() < s->levels.size()) joined.levels.resize(s->levels.size());
    Statement data =
        from.prepare("SELECT id - ?3, block FROM messages_fts_data WHERE id >= ?1 AND id < ?2");
    Statement idx =
        from.prepare("SELECT ?2, term, pgno FROM messages_fts_idx WHERE segid = ?1");
    if (!data || !idx) {
      error = from.errorMessage();
      return false;
    }
    for (std::size_t l = 0; l < s->levels.size(); ++l) {
      for (Segment seg : s->levels[l]) {
        const std::uint64_t old = seg.id;
        seg.id = nextSegment++;
        if (seg.id > static_cast<std::uint64_t>(kMostSegments)) {
          error = "the parts of the search index hold too many segments";
          return false;
        }
        const auto first = static_cast<std::int64_t>(old) << kSegmentShift;
        const std::int64_t shift = (static_cast<std::int64_t>(old) - static_cast<std::int64_t>(seg.id))
                                   << kSegmentShift;
        data.bind(1, first).bind(2, first + (std::int64_t{1} << kSegmentShift)).bind(3, shift);
        idx.bind(1, static_cast<std::int64_t>(old)).bind(2, static_cast<std::int64_t>(seg.id));
        if (!copyRows(data, writeData, 2, from, db, error) ||
            !copyRows(idx, writeIdx, 3, from, db, error))
          return false;
        joined.levels[l].push_back(seg);
      }
    }
    Statement size = from.prepare("SELECT id, sz FROM messages_fts_docsize");
    if (!size) {
      error = from.errorMessage();
      return false;
    }
    if (!copyRows(size, writeSize, 2, from, db, error)) return false;
  }
  std::string sums;
  for (std::uint64_t v : averages) putVarint(sums, v);
  const std::string structure = writeStructure(joined);
  const auto writeRecord = [&](std::int64_t id, const std::string& blob) {
    writeData.bind(1, id).bindBlob(2, blob, Statement::Bytes::Kept);
    const int rc = writeData.step();
    writeData.reset();
    if (rc == SQLITE_DONE) return true;
    error = db.errorMessage();
    return false;
  };
  return writeRecord(kAveragesId, sums) && writeRecord(kStructureId, structure);
}

}  // namespace fileclerk
