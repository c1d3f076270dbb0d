// The reply tree of a forum thread, built from the message and parent ids
// alone: one entry per distinct message in the order of first occurrence,
// an index from message id to entry, links derived from the parent ids, and
// a walk that visits the tree depth first. The thread map (/MAP) prints it
// within its designed limits; the HTML archive draws it within its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fileclerk {

/// What a tree holds: each user of a tree chooses its own.
struct ReplyTreeLimits {
  /// The most entries; a message that comes after a full tree is left out.
  std::size_t messages = 0;
  /// The deepest level walked (1 for a message that replies to none);
  /// replies below it are left out of the walk.
  int depth = 0;
  /// The most bytes of a name that an entry keeps.
  std::size_t nameLength = 0;
};

/// An index from message id to a position: open addressing in a table of a
/// power of two slots, kept at most half full. A thread has a few hundred
/// ids, and a node per id cost more than the rest of the tree.
class ReplyIdIndex {
 public:
  /// No position: what find gives for an id not recorded.
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  void clear();
  /// The position recorded for id, or kNone.
  std::uint32_t find(std::uint32_t id) const;
  /// Records position (below kNone) for id. False, recording nothing, when
  /// id has a position already.
  bool insert(std::uint32_t id, std::uint32_t position);
  bool contains(std::uint32_t id) const { return find(id) != kNone; }
  std::size_t size() const { return used_; }

 private:
  struct Slot {
    std::uint32_t id = 0;
    std::uint32_t position = kNone;  ///< kNone for an empty slot
  };
  std::size_t home(std::uint32_t id) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

/// One distinct message of the thread. A link of 0 means none.
struct ReplyEntry {
  std::uint32_t messageId = 0;      ///< unique within the tree
  std::uint32_t parentId = 0;       ///< 0 for a message that replies to none
  std::uint32_t nextSiblingId = 0;  ///< next reply to the same parent, in tree order
  std::uint32_t firstChildId = 0;   ///< first reply to this message, in tree order
  std::size_t nameAt = 0;           ///< where the name starts in the tree's names
  std::size_t nameLength = 0;
};

/// What walks a linked tree: one call per message, in the order of the
/// lines of a map.
class ReplyTreeVisitor {
 public:
  virtual ~ReplyTreeVisitor() = default;
  /// The entry at index, on level depth (1 for a message that replies to
  /// none); moreSiblings when a later reply to the same parent follows.
  virtual void node(std::size_t index, int depth, bool moreSiblings) = 0;
};

/// The entries in the order in which their messages first occur, and an
/// index from message id to entry. Because the ids in the tree are unique,
/// the index gives exactly what a scan from the first entry would find.
class ReplyTree {
 public:
  /// What find gives for an id that is not in the tree.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  explicit ReplyTree(const ReplyTreeLimits& limits) : limits_(limits) {}

  const ReplyTreeLimits& limits() const { return limits_; }
  /// Empties the tree for the next thread; its memory is kept.
  void clear();

  /// Adds one message as it is read: a new id gets an entry, with the first
  /// limits().nameLength bytes of name; a repeated id keeps its entry and
  /// name and takes parentId when it has no parent yet. False when the tree
  /// is full: nothing is added, not even to a repeated id.
  bool add(std::uint32_t messageId, std::uint32_t parentId, std::string_view name);

  /// Replaces the links of every entry by links derived from the parent ids
  /// alone; a parent that is not in the tree makes the entry a root.
  void link();

  /// Visits the tree of every message that replies to none, depth first,
  /// replies in tree order, down to limits().depth. Messages in a loop of
  /// parents reply to something, so they are no root and are visited
  /// nowhere. The walk keeps its path in memory, not on the call stack.
  void walk(ReplyTreeVisitor& visitor) const;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const ReplyEntry& entry(std::size_t index) const { return entries_[index]; }
  std::string_view name(std::size_t index) const;
  /// The index of the entry whose messageId is messageId, or npos.
  std::size_t find(std::uint32_t messageId) const;

 private:
  ReplyTreeLimits limits_;
  std::vector<ReplyEntry> entries_;
  std::string names_;
  ReplyIdIndex indexOf_;
};

}  // namespace fileclerk
