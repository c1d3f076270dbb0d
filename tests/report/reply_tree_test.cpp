// The shared reply tree: its links against scans written straight from the
// rules, the limits each user passes in, a walk as deep as the limits allow,
// and the id index through its growth. How the map prints a tree is in
// tests/views/thread_map_test.cpp, how the archive draws one in
// tests/export/html_sink_test.cpp.
#include "report/reply_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace fileclerk {
namespace {

constexpr ReplyTreeLimits kNoLimits{std::numeric_limits<std::size_t>::max(),
                                    std::numeric_limits<int>::max(),
                                    std::numeric_limits<std::size_t>::max()};

// What a walk visits: (index, depth, more siblings) per node.
class Recorder final : public ReplyTreeVisitor {
 public:
  void node(std::size_t index, int depth, bool moreSiblings) override {
    visits.emplace_back(index, depth, moreSiblings);
  }
  std::vector<std::tuple<std::size_t, int, bool>> visits;
};

TEST(ReplyTree, LinksAsScansInTreeOrderOnRandomThreads) {
  // Few ids, so that ids repeat, 0 occurs, parents are missing and loops
  // form. The links are checked against scans over the entries, written
  // straight from the rules.
  std::mt19937 rng(1488);
  for (int round = 0; round < 400; ++round) {
    struct Message {
      std::uint32_t id, parent;
    };
    std::vector<Message> messages;
    const std::size_t length = rng() % 60;
    for (std::size_t i = 0; i < length; ++i) {
      const auto id = static_cast<std::uint32_t>(rng() % 25);
      const std::uint32_t parent = rng() % 3 == 0 ? 0 : static_cast<std::uint32_t>(rng() % 30);
      messages.push_back({id, parent});
    }
    // The expected entries: ids in order of first occurrence, each with the
    // first non-zero parent of its occurrences, a parent not in the tree
    // made 0.
    struct Expected {
      std::uint32_t id, parent, firstChild = 0, nextSibling = 0;
    };
    std::vector<Expected> expected;
    for (const Message& m : messages) {
      auto same = std::find_if(expected.begin(), expected.end(),
                               [&](const Expected& e) { return e.id == m.id; });
      if (same == expected.end()) {
        expected.push_back({m.id, m.parent});
      } else if (same->parent == 0) {
        same->parent = m.parent;
      }
    }
    for (Expected& e : expected) {
      const bool known = std::any_of(expected.begin(), expected.end(),
                                     [&](const Expected& f) { return f.id == e.parent; });
      if (!known) e.parent = 0;
    }
    // A reply is an entry with a non-zero id and a parent; the first child
    // is the first reply to the entry's (non-zero) id, the next sibling the
    // first later reply to the same parent.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      Expected& e = expected[i];
      for (const Expected& f : expected) {
        if (e.id != 0 && f.id != 0 && f.parent == e.id) {
          e.firstChild = f.id;
          break;
        }
      }
      for (std::size_t j = i + 1; e.parent != 0 && j < expected.size(); ++j) {
        if (expected[j].id != 0 && expected[j].parent == e.parent) {
          e.nextSibling = expected[j].id;
          break;
        }
      }
    }
    ReplyTree tree(kNoLimits);
    for (std::size_t i = 0; i < messages.size(); ++i)
      ASSERT_TRUE(tree.add(messages[i].id, messages[i].parent, "N" + std::to_string(i)));
    tree.link();
    ASSERT_EQ(tree.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const ReplyEntry& got = tree.entry(i);
      ASSERT_EQ(got.messageId, expected[i].id) << "round " << round << " entry " << i;
      ASSERT_EQ(got.parentId, expected[i].parent) << "round " << round << " entry " << i;
      ASSERT_EQ(got.firstChildId, expected[i].firstChild) << "round " << round << " entry " << i;
      ASSERT_EQ(got.nextSiblingId, expected[i].nextSibling) << "round " << round << " entry " << i;
      ASSERT_EQ(tree.find(got.messageId), i);
    }
  }
}

TEST(ReplyTree, KeepsToTheLimitsItIsGiven) {
  // Three messages, two levels, names of four bytes.
  ReplyTree tree({3, 2, 4});
  EXPECT_TRUE(tree.add(1, 0, "Annabel"));
  EXPECT_TRUE(tree.add(2, 0, "Bo"));
  // A repeat takes nothing but a parent it lacked.
  EXPECT_TRUE(tree.add(2, 1, "Other"));
  EXPECT_TRUE(tree.add(3, 2, "Cedric"));
  // A full tree takes nothing, not even a repeat.
  EXPECT_FALSE(tree.add(4, 1, "Dora"));
  EXPECT_FALSE(tree.add(1, 3, "Annabel"));
  EXPECT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree.entry(1).parentId, 1u);
  EXPECT_EQ(tree.entry(0).parentId, 0u);
  EXPECT_EQ(tree.name(0), "Anna");
  EXPECT_EQ(tree.name(1), "Bo");
  EXPECT_EQ(tree.name(2), "Cedr");
  EXPECT_EQ(tree.find(4), ReplyTree::npos);
  tree.link();
  Recorder walk;
  tree.walk(walk);
  // Level 3 is below the deepest level walked.
  using Visit = std::tuple<std::size_t, int, bool>;
  EXPECT_EQ(walk.visits, (std::vector<Visit>{{0, 1, false}, {1, 2, false}}));

  // Cleared, the tree starts again with the same limits.
  tree.clear();
  EXPECT_TRUE(tree.empty());
  EXPECT_EQ(tree.find(1), ReplyTree::npos);
  EXPECT_TRUE(tree.add(7, 0, "Eve"));
  EXPECT_EQ(tree.name(0), "Eve");
}

TEST(ReplyTree, WalksInTheOrderOfTheMapLines) {
  // Two roots; under the first a reply with a later sibling, whose own
  // reply has a reply; a reply to an unknown message is a root; a message
  // naming itself is visited nowhere.
  ReplyTree tree(kNoLimits);
  const std::uint32_t messages[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 1},
                                       {6, 0}, {7, 6}, {8, 99}, {9, 9}};
  for (const auto& m : messages) ASSERT_TRUE(tree.add(m[0], m[1], ""));
  tree.link();
  Recorder walk;
  tree.walk(walk);
  using Visit = std::tuple<std::size_t, int, bool>;
  EXPECT_EQ(walk.visits, (std::vector<Visit>{{0, 1, false},
                                             {1, 2, true},
                                             {2, 3, false},
                                             {3, 4, false},
                                             {4, 2, false},
                                             {5, 1, false},
                                             {6, 2, false},
                                             {7, 1, false}}));
}

TEST(ReplyTree, AChainDeeperThanAnyCallStackIsWalked) {
  // A chain of a million replies with no depth limit: the walk keeps its
  // path in memory, so every level is visited in order.
  constexpr std::uint32_t kLength = 1000000;
  ReplyTree tree(kNoLimits);
  for (std::uint32_t id = 1; id <= kLength; ++id) ASSERT_TRUE(tree.add(id, id - 1, ""));
  tree.link();
  class Deepest final : public ReplyTreeVisitor {
   public:
    void node(std::size_t index, int depth, bool) override {
      inOrder = inOrder && index + 1 == static_cast<std::size_t>(depth) && index == visited;
      ++visited;
    }
    std::size_t visited = 0;
    bool inOrder = true;
  } walk;
  tree.walk(walk);
  EXPECT_EQ(walk.visited, kLength);
  EXPECT_TRUE(walk.inOrder);
}

TEST(ReplyIdIndex, ManyIdsOfEveryShapeThroughGrowth) {
  // Ids that follow one another, multiples of large powers of two, 0 and the
  // largest id, with the index growing on the way; an id not recorded is
  // never found, and an id recorded keeps its first position.
  const std::vector<std::uint32_t (*)(std::uint32_t)> shapes = {
      [](std::uint32_t i) { return i; },
      [](std::uint32_t i) { return i << 16; },
      [](std::uint32_t i) { return 0xFFFFFFFFu - i * 4096u; },
      [](std::uint32_t i) { return i * 2654435769u; },
  };
  constexpr std::uint32_t kCount = 5000;
  for (auto shape : shapes) {
    ReplyIdIndex index;
    for (std::uint32_t i = 0; i < kCount; ++i) {
      EXPECT_EQ(index.find(shape(i)), ReplyIdIndex::kNone);
      EXPECT_TRUE(index.insert(shape(i), i));
    }
    EXPECT_EQ(index.size(), kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(index.find(shape(i)), i);
      ASSERT_FALSE(index.insert(shape(i), i + 1));
    }
    EXPECT_EQ(index.size(), kCount);
    EXPECT_FALSE(index.contains(shape(kCount)));
    index.clear();
    EXPECT_EQ(index.find(shape(0)), ReplyIdIndex::kNone);
    EXPECT_TRUE(index.insert(shape(0), 3));
    EXPECT_EQ(index.find(shape(0)), 3u);
  }
}

}  // namespace
}  // namespace fileclerk
