// Building and printing the reply tree of a forum thread.
#include "views/thread_map.h"

#include <algorithm>
#include <array>

#include "cabinet/thread.h"
#include "report/output.h"

namespace fileclerk {

namespace {

// First pass: one entry per distinct message id, in the order of first
// occurrence.
void collectEntries(InputStream& in, ThreadMapTable& table, bool translate) {
  table.entries.clear();
  table.indexOf.clear();
  ThreadMessageHeader header;
  while (readThreadMessageHeader(header, in, translate)) {
    // A full table ends the reading; the header just read is not used.
    if (!addMapEntry(table, header.messageId, header.parentId, header.authorName.view())) break;
    // The texts are never read. A skip past the end of the file makes the
    // next header read fail, which ends the list.
    in.skip(header.messageSize);
  }
}

// Second pass: the links stored in the file are replaced by links derived
// from the parent ids alone. The results are those of scans in table order
// from the first entry: the first reply in table order is the first child,
// and the next sibling is the first later entry with the same parent.
void repairLinks(ThreadMapTable& table) {
  const std::size_t count = table.entries.size();
  // A parent that is not in the file makes the message a root. A repaired
  // parent id matched no message id, so repairing every entry before the
  // searches gives the same searches as repairing them one by one.
  std::vector<int> parentAt(count, -1);
  for (std::size_t i = 0; i < count; ++i) {
    ThreadMapEntry& entry = table.entries[i];
    if (entry.parentId == 0) continue;
    parentAt[i] = table.indexOf.find(entry.parentId);
    if (parentAt[i] < 0) entry.parentId = 0;
  }
  // From the last entry to the first: when an entry is reached, the earliest
  // reply after it to the same parent is the parent's earliest reply seen so
  // far. An entry whose messageId is 0 is no reply to anything (a link of 0
  // means none), but it still has a next sibling.
  std::vector<int> firstReply(count, -1);
  for (std::size_t i = count; i-- > 0;) {
    ThreadMapEntry& entry = table.entries[i];
    entry.nextSiblingId = 0;
    const int parent = parentAt[i];
    if (parent < 0) continue;
    const int later = firstReply[static_cast<std::size_t>(parent)];
    if (later >= 0) entry.nextSiblingId = table.entries[static_cast<std::size_t>(later)].messageId;
    if (entry.messageId != 0) firstReply[static_cast<std::size_t>(parent)] = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // A messageId of 0 gets no replies: searching for a parent id of 0 would
    // find the roots, which mean "no parent", and print a root's whole tree
    // a second time under this entry.
    ThreadMapEntry& entry = table.entries[i];
    const int first = firstReply[i];
    entry.firstChildId = entry.messageId != 0 && first >= 0
                             ? table.entries[static_cast<std::size_t>(first)].messageId
                             : 0;
  }
}

}  // namespace

void MapIdIndex::clear() {
  slots_.clear();
  used_ = 0;
}

std::size_t MapIdIndex::home(std::uint32_t id) const {
  // Multiplying by 2^32 / phi spreads ids that follow one another.
  const std::uint32_t mixed = id * 2654435769u;
  return (mixed ^ (mixed >> 16)) & (slots_.size() - 1);
}

int MapIdIndex::find(std::uint32_t id) const {
  if (slots_.empty()) return -1;
  for (std::size_t at = home(id);; at = (at + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[at];
    // Half the slots at least are empty, so the probe ends.
    if (slot.position < 0) return -1;
    if (slot.id == id) return slot.position;
  }
}

void MapIdIndex::insert(std::uint32_t id, int position) {
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.position >= 0) insert(slot.id, slot.position);
    }
  }
  std::size_t at = home(id);
  while (slots_[at].position >= 0) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = Slot{id, position};
  ++used_;
}

int findMapEntry(const ThreadMapTable& table, std::uint32_t messageId, std::size_t count) {
  const int found = table.indexOf.find(messageId);
  if (found < 0) return -1;
  return static_cast<std::size_t>(found) < count ? found : -1;
}

namespace {

// Visits the entry at index, the tree below it, and the same for each of its
// later siblings. An index below 0 visits nothing.
void walkBranch(const ThreadMapTable& table, int index, int depth, ThreadMapVisitor& visitor) {
  const std::size_t count = table.entries.size();
  while (index >= 0) {
    const ThreadMapEntry& entry = table.entries[static_cast<std::size_t>(index)];
    visitor.node(static_cast<std::size_t>(index), depth, entry.nextSiblingId != 0);
    // The walk goes no deeper than MAP_MAX_DEPTH: a message on the last level
    // is visited, its replies are not.
    if (entry.firstChildId != 0 && depth < MAP_MAX_DEPTH)
      walkBranch(table, findMapEntry(table, entry.firstChildId, count), depth + 1, visitor);
    index = entry.nextSiblingId != 0 ? findMapEntry(table, entry.nextSiblingId, count) : -1;
  }
}

// The lines of the map: per level 1 to MAP_MAX_DEPTH whether the message on
// the current path at that level has a later sibling, which draws the tree
// lines of the levels above a line.
class MapPrinter final : public ThreadMapVisitor {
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
    out_.text(table_.entries[index].name);
    out_.raw('\n');
  }

 private:
  OutputSink& out_;
  const ThreadMapTable& table_;
  std::array<bool, MAP_MAX_DEPTH + 1> moreSiblings_{};
};

}  // namespace

bool addMapEntry(ThreadMapTable& table, std::uint32_t messageId, std::uint32_t parentId,
                 std::string_view name) {
  // A full table takes nothing more, not even a repeated id.
  if (table.entries.size() >= MAP_MAX_MESSAGES) return false;
  const int found = table.indexOf.find(messageId);
  if (found >= 0) {
    // A repeated id keeps the name of its first occurrence and takes the
    // first non-zero parent of all its occurrences.
    ThreadMapEntry& entry = table.entries[static_cast<std::size_t>(found)];
    if (entry.parentId == 0) entry.parentId = parentId;
    return true;
  }
  ThreadMapEntry entry;
  entry.name = std::string(name.substr(0, MAP_NAME_LENGTH));
  entry.messageId = messageId;
  entry.parentId = parentId;
  table.indexOf.insert(messageId, static_cast<int>(table.entries.size()));
  table.entries.push_back(std::move(entry));
  return true;
}

void linkMapEntries(ThreadMapTable& table) { repairLinks(table); }

void walkThreadMap(const ThreadMapTable& table, ThreadMapVisitor& visitor) {
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    if (table.entries[i].parentId == 0) walkBranch(table, static_cast<int>(i), 1, visitor);
  }
}

FileStatus printThreadMap(OutputSink& out, InputStream& in, ThreadMapTable& table, bool translate) {
  collectEntries(in, table, translate);
  repairLinks(table);
  out.raw('\n');
  out.raw(out.margin());
  out.format("%zu messages in map\n\n", table.entries.size());
  MapPrinter printer(out, table);
  walkThreadMap(table, printer);
  return STATUS_OK;
}

}  // namespace fileclerk
