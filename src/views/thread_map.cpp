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
  MapPrinter(OutputSink& out, const ThreadMapTable& table) : out_(out), table_(table) {}

  void node(std::size_t index, int depth, bool moreSiblings) override {
    const auto level = static_cast<std::size_t>(depth);
    moreSiblings_[level] = moreSiblings;
    out_.raw(out_.margin());
    for (std::size_t above = 2; above <= level; ++above) {
      // In the ASCII style Branch and Corner are both "+".
      if (above == level)
        out_.glyphs(moreSiblings_[above] ? Glyph::Branch : Glyph::Corner, 1);
      else if (moreSiblings_[above])
        out_.glyphs(Glyph::Vertical, 1);
      else
        out_.blanks(1);
    }
    out_.text(table_.name(index));
    out_.raw('\n');
  }

 private:
  OutputSink& out_;
  const ThreadMapTable& table_;
  std::array<bool, MAP_MAX_DEPTH + 1> moreSiblings_{};
};

}  // namespace

FileStatus printThreadMap(OutputSink& out, InputStream& in, ThreadMapTable& table, bool translate) {
  collectEntries(in, table, translate);
  // Second pass: the links stored in the file give way to the parent ids.
  table.link();
  out.raw('\n');
  out.raw(out.margin());
  out.format("%zu messages in map\n\n", table.size());
  MapPrinter printer(out, table);
  table.walk(printer);
  return STATUS_OK;
}

}  // namespace fileclerk
