// The reply tree of a forum thread (/MAP): one line per message with its
// author's name, indented under the message it replies to and joined to it by
// tree lines. The tree is built from the message and parent ids alone, by
// the shared reply tree within the map's limits.
#pragma once

#include <cstddef>

#include "cabinet/input_stream.h"
#include "cabinet/types.h"
#include "report/reply_tree.h"

namespace fileclerk {

class OutputSink;

/// The most messages a map holds; the rest of a longer thread is not read.
inline constexpr std::size_t MAP_MAX_MESSAGES = 1488;
/// The deepest level written; replies below it are left out.
inline constexpr int MAP_MAX_DEPTH = 65;
/// The most bytes of an author's name that a map line shows.
inline constexpr std::size_t MAP_NAME_LENGTH = 26;

/// The map table: a reply tree within the map's limits.
class ThreadMapTable : public ReplyTree {
 public:
  ThreadMapTable() : ReplyTree({MAP_MAX_MESSAGES, MAP_MAX_DEPTH, MAP_NAME_LENGTH}) {}
};

/// Reads every message header from in (which stands at the first one,
/// right after the thread header) into table, skipping the texts; rebuilds
/// the links from the parent ids; then writes to out the count line and the
/// tree of every message that replies to none, depth first. Always returns
/// STATUS_OK: a header that cannot be read ends the list like the end of the
/// file.
FileStatus printThreadMap(OutputSink& out, InputStream& in, ThreadMapTable& table, bool translate);

}  // namespace fileclerk
