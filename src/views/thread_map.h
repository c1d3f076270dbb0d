// The reply tree of a forum thread (/MAP): one line per message with its
// author's name, indented under the message it replies to and joined to it by
// tree lines. The tree is built from the message and parent ids alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

class OutputSink;

/// The most messages a map holds; the rest of a longer thread is not read.
inline constexpr std::size_t MAP_MAX_MESSAGES = 1488;
/// The deepest level written; replies below it are left out.
inline constexpr int MAP_MAX_DEPTH = 65;
/// The most bytes of an author's name that a map line shows.
inline constexpr std::size_t MAP_NAME_LENGTH = 26;

/// One distinct message of the thread. A link of 0 means none.
struct ThreadMapEntry {
  std::string name;                 ///< first MAP_NAME_LENGTH bytes of the author's name
  std::uint32_t messageId = 0;      ///< unique within the table
  std::uint32_t parentId = 0;       ///< 0 for a message that replies to none
  std::uint32_t nextSiblingId = 0;  ///< next reply to the same parent, in table order
  std::uint32_t firstChildId = 0;   ///< first reply to this message, in table order
};

/// An index from message id to entry position: open addressing in a table
/// of a power of two slots, kept at most half full. A thread has a few
/// hundred ids, and a node per id cost more than the rest of the map.
class MapIdIndex {
 public:
  void clear();
  /// The position recorded for id, or -1.
  int find(std::uint32_t id) const;
  /// Records position for id, which is not in the index yet.
  void insert(std::uint32_t id, int position);
  bool contains(std::uint32_t id) const { return find(id) >= 0; }

 private:
  struct Slot {
    std::uint32_t id = 0;
    int position = -1;  ///< -1 for an empty slot
  };
  std::size_t home(std::uint32_t id) const;

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

/// The map table: the entries in the order in which their messages first
/// occur in the file, and an index from message id to entry. Because the ids
/// in the table are unique, the index gives exactly what a scan from the
/// first entry would find.
struct ThreadMapTable {
  std::vector<ThreadMapEntry> entries;
  MapIdIndex indexOf;
};

/// Adds one message as the map reads it: a new id gets an entry, with the
/// first MAP_NAME_LENGTH bytes of name; a repeated id keeps its entry and
/// takes parentId when it has no parent yet. False when the table is full:
/// the message is not added, and the map reads no further.
bool addMapEntry(ThreadMapTable& table, std::uint32_t messageId, std::uint32_t parentId,
                 std::string_view name);

/// Replaces the links of every entry by links derived from the parent ids
/// alone; a parent that is not in the table makes the entry a root.
void linkMapEntries(ThreadMapTable& table);

/// What walks a linked table: one call per message the map writes, in the
/// order of its lines.
class ThreadMapVisitor {
 public:
  virtual ~ThreadMapVisitor() = default;
  /// The entry at index, on level depth (1 for a message that replies to
  /// none); moreSiblings when a later reply to the same parent follows.
  virtual void node(std::size_t index, int depth, bool moreSiblings) = 0;
};

/// Visits the tree of every message that replies to none, depth first,
/// replies in table order, down to MAP_MAX_DEPTH. Messages in a loop of
/// parents reply to something, so they are no root and are visited nowhere.
void walkThreadMap(const ThreadMapTable& table, ThreadMapVisitor& visitor);

/// Reads every message header from in (which stands at the first one,
/// right after the thread header) into table, skipping the texts; rebuilds
/// the links from the parent ids; then writes to out the count line and the
/// tree of every message that replies to none, depth first. Always returns
/// STATUS_OK: a header that cannot be read ends the list like the end of the
/// file.
FileStatus printThreadMap(OutputSink& out, InputStream& in, ThreadMapTable& table, bool translate);

/// The index of the first of the first count entries whose messageId is
/// messageId, or -1.
int findMapEntry(const ThreadMapTable& table, std::uint32_t messageId, std::size_t count);

}  // namespace fileclerk
