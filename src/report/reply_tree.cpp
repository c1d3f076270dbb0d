// Building, linking and walking the reply tree of a forum thread.
#include "report/reply_tree.h"

namespace fileclerk {

void ReplyIdIndex::clear() {
  slots_.clear();
  used_ = 0;
}

std::size_t ReplyIdIndex::home(std::uint32_t id) const {
  // Multiplying by 2^32 / phi spreads ids that follow one another.
  const std::uint32_t mixed = id * 2654435769u;
  return (mixed ^ (mixed >> 16)) & (slots_.size() - 1);
}

std::uint32_t ReplyIdIndex::find(std::uint32_t id) const {
  if (slots_.empty()) return kNone;
  for (std::size_t at = home(id);; at = (at + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[at];
    // Half the slots at least are empty, so the probe ends.
    if (slot.position == kNone) return kNone;
    if (slot.id == id) return slot.position;
  }
}

void ReplyIdIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  for (const Slot& slot : old) {
    if (slot.position == kNone) continue;
    std::size_t at = home(slot.id);
    while (slots_[at].position != kNone) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }
}

bool ReplyIdIndex::insert(std::uint32_t id, std::uint32_t position) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  std::size_t at = home(id);
  for (; slots_[at].position != kNone; at = (at + 1) & (slots_.size() - 1))
    if (slots_[at].id == id) return false;
  slots_[at] = Slot{id, position};
  ++used_;
  return true;
}

void ReplyTree::clear() {
  entries_.clear();
  names_.clear();
  indexOf_.clear();
}

std::string_view ReplyTree::name(std::size_t index) const {
  const ReplyEntry& entry = entries_[index];
  return std::string_view(names_).substr(entry.nameAt, entry.nameLength);
}

std::size_t ReplyTree::find(std::uint32_t messageId) const {
  const std::uint32_t found = indexOf_.find(messageId);
  return found == ReplyIdIndex::kNone ? npos : found;
}

bool ReplyTree::add(std::uint32_t messageId, std::uint32_t parentId, std::string_view name) {
  // A full tree takes nothing more, not even a repeated id. Positions stay
  // below the index's kNone.
  if (entries_.size() >= limits_.messages || entries_.size() >= ReplyIdIndex::kNone) return false;
  if (!indexOf_.insert(messageId, static_cast<std::uint32_t>(entries_.size()))) {
    // A repeated id keeps the name of its first occurrence and takes the
    // first non-zero parent of all its occurrences.
    ReplyEntry& entry = entries_[indexOf_.find(messageId)];
    if (entry.parentId == 0) entry.parentId = parentId;
    return true;
  }
  ReplyEntry entry;
  entry.messageId = messageId;
  entry.parentId = parentId;
  name = name.substr(0, limits_.nameLength);
  entry.nameAt = names_.size();
  entry.nameLength = name.size();
  names_.append(name);
  entries_.push_back(entry);
  return true;
}

// The links stored in the file are replaced by links derived from the parent
// ids alone. The results are those of scans in tree order from the first
// entry: the first reply in tree order is the first child, and the next
// sibling is the first later entry with the same parent.
void ReplyTree::link() {
  constexpr std::uint32_t kNone = ReplyIdIndex::kNone;
  const std::size_t count = entries_.size();
  // A parent that is not in the file makes the message a root. A repaired
  // parent id matched no message id, so repairing every entry before the
  // searches gives the same searches as repairing them one by one.
  std::vector<std::uint32_t> parentAt(count, kNone);
  for (std::size_t i = 0; i < count; ++i) {
    ReplyEntry& entry = entries_[i];
    if (entry.parentId == 0) continue;
    parentAt[i] = indexOf_.find(entry.parentId);
    if (parentAt[i] == kNone) entry.parentId = 0;
  }
  // From the last entry to the first: when an entry is reached, the earliest
  // reply after it to the same parent is the parent's earliest reply seen so
  // far. An entry whose messageId is 0 is no reply to anything (a link of 0
  // means none), but it still has a next sibling.
  std::vector<std::uint32_t> firstReply(count, kNone);
  for (std::size_t i = count; i-- > 0;) {
    ReplyEntry& entry = entries_[i];
    entry.nextSiblingId = 0;
    const std::uint32_t parent = parentAt[i];
    if (parent == kNone) continue;
    const std::uint32_t later = firstReply[parent];
    if (later != kNone) entry.nextSiblingId = entries_[later].messageId;
    if (entry.messageId != 0) firstReply[parent] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // A messageId of 0 gets no replies: searching for a parent id of 0 would
    // find the roots, which mean "no parent", and draw a root's whole tree
    // a second time under this entry.
    ReplyEntry& entry = entries_[i];
    const std::uint32_t first = firstReply[i];
    entry.firstChildId = entry.messageId != 0 && first != kNone ? entries_[first].messageId : 0;
  }
}

void ReplyTree::walk(ReplyTreeVisitor& visitor) const {
  // The path down to the entry being visited, as the sibling that follows
  // the entry on the path at each level above it (npos for none): a chain
  // as deep as the limits allow costs a word a level, not a call frame.
  std::vector<std::size_t> later;
  for (std::size_t root = 0; root < entries_.size(); ++root) {
    if (entries_[root].parentId != 0) continue;
    std::size_t index = root;
    int depth = 1;
    for (;;) {
      if (index == npos) {
        // The level is done: back to the next sibling one level up.
        if (later.empty()) break;
        index = later.back();
        later.pop_back();
        --depth;
        continue;
      }
      const ReplyEntry& entry = entries_[index];
      visitor.node(index, depth, entry.nextSiblingId != 0);
      const std::size_t next = entry.nextSiblingId != 0 ? find(entry.nextSiblingId) : npos;
      // A message on the deepest level is visited, its replies are not.
      if (entry.firstChildId != 0 && depth < limits_.depth) {
        later.push_back(next);
        index = find(entry.firstChildId);
        ++depth;
      } else {
        index = next;
      }
    }
  }
}

}  // namespace fileclerk
