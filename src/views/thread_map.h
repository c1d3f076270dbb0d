// The reply tree of a forum thread (/MAP): one line per message with its
// author's name, indented under the message it replies to and joined to it by
// tree lines. The tree is built from the message and parent ids alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cabinet/input_stream.h"
#include "cabinet/types.h"

namespace fileclerk {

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

/// The map table: the entries in the order in which their messages first
/// occur in the file, and an index from message id to entry. Because the ids
/// in the table are unique, the index gives exactly what a scan from the
/// first entry would find.
struct ThreadMapTable {
  std::vector<ThreadMapEntry> entries;
  std::unordered_map<std::uint32_t, int> indexOf;
};

/// The level of the line being written: 1 for a message that replies to
/// none, 2 for its replies, and so on; 0 whenever no tree is being written.
extern std::int16_t g_mapDepth;
/// Per level 1 to MAP_MAX_DEPTH (index 0 unused): whether the message on the
/// current path at that level has a later sibling.
extern std::array<bool, MAP_MAX_DEPTH + 1> g_moreSiblings;

/// Reads every message header from in (which stands at the first one,
/// right after the thread header) into table, skipping the texts; rebuilds
/// the links from the parent ids; then writes the count line and the tree of
/// every message that replies to none, depth first. Always returns 0: a
/// header that cannot be read ends the list like the end of the file.
int printThreadMap(InputStream& in, ThreadMapTable& table, OptionFlags options);

/// Writes the line of the entry at index, the tree below it, and the same for
/// each of its later siblings. An index below 0 writes nothing.
void printMapBranch(const ThreadMapTable& table, int index, std::size_t count,
                    OptionFlags options);

/// The index of the first of the first count entries whose messageId is
/// messageId, or -1.
int findMapEntry(const ThreadMapTable& table, std::uint32_t messageId, std::size_t count);

}  // namespace fileclerk
