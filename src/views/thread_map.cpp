// Reading and printing the reply tree of a forum thread.
#include "views/thread_map.h"

#include <array>

#include "cabinet/thread.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// First pass: one entry per distinct message id, in the order of first
// occurrence.
void collectEntries(InputStream& in, ThreadMapTable& table, bool translate) {
  table.clear();
  ThreadMessageHeader header;
  while (readThreadMessageHeader(header, in, translate)) {
    // A full table ends the reading; the header just read is not used.
    if (!table.add(header.messageId, header.parentId, header.authorName.view())) break;
    // The texts are never read. A skip past the end of the file makes the
    // next header read fail, which ends the list.
    in.skip(header.messageSize);
  }
}

// The lines of the map: per level 1 to MAP_MAX_DEPTH whether the message on
// the current path at that level has a later sibling, which draws the tree
// lines of the levels above a line.
class MapPrinter final : public ReplyTreeVisitor {
 public:
  explicit MapPrinter(const ThreadMapTable& table) : table_(table) {}

  void node(std::size_t index, int depth, bool moreSiblings) override {
    const auto level = static_cast<std::size_t>(depth);
    moreSiblings_[level] = moreSiblings;
    g_out.raw(g_margin);
    for (std::size_t above = 2; above <= level; ++above) {
      // In the ASCII style Branch and Corner are both "+".
      if (above == level)
        g_out.glyphs(moreSiblings_[above] ? Glyph::Branch : Glyph::Corner, 1);
      else if (moreSiblings_[above])
        g_out.glyphs(Glyph::Vertical, 1);
      else
        g_out.blanks(1);
    }
    g_out.text(table_.name(index));
    g_out.raw('\n');
  }

 private:
  const ThreadMapTable& table_;
  std::array<bool, MAP_MAX_DEPTH + 1> moreSiblings_{};
};

}  // namespace

FileStatus printThreadMap(InputStream& in, ThreadMapTable& table, bool translate) {
  collectEntries(in, table, translate);
  // Second pass: the links stored in the file give way to the parent ids.
  table.link();
  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.format("%zu messages in map\n\n", table.size());
  MapPrinter printer(table);
  table.walk(printer);
  return STATUS_OK;
}

}  // namespace fileclerk
