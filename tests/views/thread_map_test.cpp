// The reply tree of a forum thread: how the tree is built from the message
// and parent ids alone, and how its lines are drawn in the three glyph forms.
#include "views/thread_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cabinet/common.h"
#include "cabinet/thread.h"
#include "report/output.h"
#include "support/test_support.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using writer::ThreadFileFields;
using writer::ThreadMessageFields;

struct MapMessage {
  std::uint32_t id;
  std::uint32_t parent;
  std::string name;
};

ThreadMessageFields mapMessage(const MapMessage& m) {
  ThreadMessageFields layout;
  layout.messageId = m.id;
  layout.parentId = m.parent;
  layout.authorName = m.name;
  layout.text = "Text of " + m.name + ".\r\n";
  return layout;
}

std::string threadOf(const std::vector<MapMessage>& messages) {
  ThreadFileFields layout;
  for (const MapMessage& m : messages) layout.messages.push_back(mapMessage(m));
  return writer::threadFile(layout);
}

// Runs the map over the messages of a thread file in memory, as the thread
// view does after the thread header, and returns what it wrote.
std::string mapOutput(const std::string& file, const CommandLine& cl,
                      ThreadMapTable* tableOut = nullptr) {
  test::CapturedOutput captured(cl);
  InputStream in;
  in.openMemory(file);
  CommonHeader common;
  ThreadHeader thread;
  const bool translate = resolveSettings(cl).translate();
  EXPECT_TRUE(readCommonHeader(common, in, translate));
  EXPECT_TRUE(readThreadHeader(thread, in, translate));
  ThreadMapTable table;
  EXPECT_EQ(printThreadMap(captured.outSink(), in, table, translate), 0);
  if (tableOut) *tableOut = table;
  return captured.out();
}

// Ann's root with replies by Ben and Dan, and Cid replying to Ben.
const std::vector<MapMessage> kAnnBenCidDan = {
    {10, 0, "Ann"}, {11, 10, "Ben"}, {12, 11, "Cid"}, {13, 10, "Dan"}};

TEST(ThreadMap, TreeInTheThreeGlyphForms) {
  const std::string file = threadOf(kAnnBenCidDan);
  struct Case {
    const char* form;
    CommandLine cl;
    std::string expected;
  } cases[] = {
      {"ansi", {.map = true, .ansi = true},
       "\n4 messages in map\n\n"
       "Ann\n"
       "+Ben\n"
       "|+Cid\n"
       "+Dan\n"},
      {"cp437", {.map = true, .cp437 = true},
       "\n4 messages in map\n\n"
       "Ann\n"
       "\xC3"
       "Ben\n"
       "\xB3\xC0"
       "Cid\n"
       "\xC0"
       "Dan\n"},
      {"utf8", {.map = true},
       "\n4 messages in map\n\n"
       "Ann\n"
       "\u251C"
       "Ben\n"
       "\u2502\u2514"
       "Cid\n"
       "\u2514"
       "Dan\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapOutput(file, c.cl), c.expected) << c.form;
  }
}

TEST(ThreadMap, AnsiKeepsPlusAndBarsOfDeeperLevels) {
  // Two roots; under the first a reply with a later sibling, whose own reply
  // has a reply: the bar of level 2 runs down past the deeper lines.
  const std::string file = threadOf({{1, 0, "Root"},
                                     {2, 1, "A"},
                                     {3, 2, "A1"},
                                     {4, 3, "A1a"},
                                     {5, 1, "B"},
                                     {6, 0, "Second root"},
                                     {7, 6, "C"}});
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}),
            "\n7 messages in map\n\n"
            "Root\n"
            "+A\n"
            "|+A1\n"
            "| +A1a\n"
            "+B\n"
            "Second root\n"
            "+C\n");
  EXPECT_EQ(mapOutput(file, {.map = true, .cp437 = true}),
            "\n7 messages in map\n\n"
            "Root\n"
            "\xC3" "A\n"
            "\xB3\xC0" "A1\n"
            "\xB3 \xC0" "A1a\n"
            "\xC0" "B\n"
            "Second root\n"
            "\xC0" "C\n");
}

TEST(ThreadMap, RepliesInFileOrderAndUnknownParentsAsRoots) {
  // The dates play no part: replies come in the order of the file. A message
  // whose parent is not in the file stands as a root in its file order.
  std::vector<ThreadMessageFields> messages = {
      mapMessage({1, 0, "First root"}),  mapMessage({2, 1, "Late reply"}),
      mapMessage({3, 99, "Orphan"}),     mapMessage({4, 1, "Early reply"}),
      mapMessage({5, 0, "Second root"}),
  };
  messages[1].creationDate = writer::makeStamp(1999, 1, 1, 0, 0, 0);
  messages[3].creationDate = writer::makeStamp(1990, 1, 1, 0, 0, 0);
  ThreadFileFields layout;
  layout.messages = messages;
  EXPECT_EQ(mapOutput(writer::threadFile(layout), {.map = true, .ansi = true}),
            "\n5 messages in map\n\n"
            "First root\n"
            "+Late reply\n"
            "+Early reply\n"
            "Orphan\n"
            "Second root\n");
}

TEST(ThreadMap, CyclesAreCountedButWrittenNowhere) {
  const std::string file = threadOf({{1, 0, "Root"},
                                     {2, 3, "Names three"},
                                     {3, 2, "Names two"},
                                     {4, 4, "Names itself"},
                                     {5, 4, "Replies to the self-loop"},
                                     {6, 1, "Reply"}});
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}),
            "\n6 messages in map\n\n"
            "Root\n"
            "+Reply\n");
}

TEST(ThreadMap, RepeatedIdGivesOneLineWithFirstNameAndLaterParent) {
  // Message 3 first occurs as a root by "First", later as a reply to 1 by
  // "Second": one line, the first name, under message 1. A third occurrence
  // with another parent changes nothing, as the parent is no longer 0.
  const std::string file = threadOf({{1, 0, "Root"},
                                     {3, 0, "First"},
                                     {2, 1, "Other"},
                                     {3, 1, "Second"},
                                     {3, 2, "Third"}});
  ThreadMapTable table;
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}, &table),
            "\n3 messages in map\n\n"
            "Root\n"
            "+First\n"
            "+Other\n");
  ASSERT_EQ(table.entries.size(), 3u);
  EXPECT_EQ(table.entries[1].parentId, 1u);
  EXPECT_EQ(table.entries[1].nextSiblingId, 2u);
  EXPECT_EQ(table.entries[0].firstChildId, 3u);
}

TEST(ThreadMap, StoredLinksAreReplacedByTheParentIds) {
  std::vector<ThreadMessageFields> messages = {mapMessage({1, 0, "Root"}),
                                             mapMessage({2, 1, "Reply"})};
  messages[0].firstChildId = 77;  // names no message of the file
  messages[0].nextSiblingId = 2;
  messages[1].nextSiblingId = 1;
  ThreadFileFields layout;
  layout.messages = messages;
  ThreadMapTable table;
  EXPECT_EQ(mapOutput(writer::threadFile(layout), {.map = true, .ansi = true}, &table),
            "\n2 messages in map\n\nRoot\n+Reply\n");
  EXPECT_EQ(table.entries[0].firstChildId, 2u);
  EXPECT_EQ(table.entries[0].nextSiblingId, 0u);
  EXPECT_EQ(table.entries[1].nextSiblingId, 0u);
}

TEST(ThreadMap, MessageIdZeroGetsNoChildren) {
  // Searching the replies of an id of 0 would find the roots and print the
  // tree of the first root a second time under it.
  const std::string file = threadOf({{0, 0, "Zero"}, {1, 0, "Root"}, {2, 1, "Reply"},
                                     {5, 0, "Last"}});
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}),
            "\n4 messages in map\n\n"
            "Zero\n"
            "Root\n"
            "+Reply\n"
            "Last\n");
}

TEST(ThreadMap, ReplyWithIdZeroIsNoChild) {
  // A reply whose own id is 0 cannot be linked to, so it appears nowhere,
  // and its later sibling is still the parent's first child.
  const std::string file = threadOf({{1, 0, "Root"}, {0, 1, "Zero"}, {2, 1, "Reply"}});
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}),
            "\n3 messages in map\n\nRoot\n+Reply\n");
}

TEST(ThreadMap, NamesAreCutTo26AndLinesAreNeverCut) {
  const std::string thirty = "Abcdefghijklmnopqrstuvwxyz0123";
  std::vector<MapMessage> chain = {{1, 0, thirty}};
  for (std::uint32_t id = 2; id <= 60; ++id) chain.push_back({id, id - 1, thirty});
  const std::string out = mapOutput(threadOf(chain), {.map = true, .ansi = true, .margin = 20});
  const std::string cut = thirty.substr(0, 26);
  EXPECT_NE(out.find("\n" + std::string(20, ' ') + cut + "\n"), std::string::npos);
  // The 60th level: the margin, 58 blanks, the plus sign and the name, past
  // the line length of 80 and written whole.
  const std::string deepest = std::string(20, ' ') + std::string(58, ' ') + "+" + cut + "\n";
  ASSERT_GE(out.size(), deepest.size());
  EXPECT_EQ(out.substr(out.size() - deepest.size()), deepest);
  EXPECT_EQ(out.find(thirty), std::string::npos);
}

TEST(ThreadMap, ChainOf70IsWrittenDownTo65Levels) {
  std::vector<MapMessage> chain = {{1, 0, "L1"}};
  for (std::uint32_t id = 2; id <= 70; ++id) chain.push_back({id, id - 1, "L" + std::to_string(id)});
  // A later sibling on level 65 is still written; its own reply is not.
  chain.push_back({71, 64, "Sibling on 65"});
  chain.push_back({72, 71, "Below it"});
  std::string expected = "\n72 messages in map\n\nL1\n";
  for (int level = 2; level <= 65; ++level) {
    // Level 65 (message 65) has a later sibling: no bar is drawn for it,
    // since only lower levels get bars, and it ends in "+".
    expected += std::string(static_cast<std::size_t>(level - 2), ' ') + "+L" +
                std::to_string(level) + "\n";
  }
  expected += std::string(63, ' ') + "+Sibling on 65\n";
  EXPECT_EQ(mapOutput(threadOf(chain), {.map = true, .ansi = true}), expected);
}

TEST(ThreadMap, HoldsAtMost1488Messages) {
  ThreadFileFields layout;
  layout.messages.push_back(mapMessage({1, 0, "Root"}));
  for (std::uint32_t id = 2; id <= MAP_MAX_MESSAGES; ++id)
    layout.messages.push_back(mapMessage({id, 1, "R"}));
  // After the table is full: a new root, and a repeat of message 2 that
  // would otherwise have no effect either; neither is read.
  layout.messages.push_back(mapMessage({5000, 0, "Too late"}));
  layout.messages.push_back(mapMessage({1, 0, "Too late again"}));
  ThreadMapTable table;
  const std::string out = mapOutput(writer::threadFile(layout), {.map = true, .ansi = true}, &table);
  EXPECT_EQ(table.entries.size(), MAP_MAX_MESSAGES);
  EXPECT_EQ(out.substr(0, 24), "\n1488 messages in map\n\nR");
  EXPECT_EQ(out.find("Too late"), std::string::npos);
  // The root and its 1487 replies, one line each after the count line.
  std::size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 3u + MAP_MAX_MESSAGES);
}

TEST(ThreadMap, ThreadWithoutMessagesAndCutLastHeader) {
  EXPECT_EQ(mapOutput(threadOf({}), {.map = true, .ansi = true}), "\n0 messages in map\n\n");
  // A header cut short by the end of the file ends the list; a text cut
  // short is never read and changes nothing.
  std::string file = threadOf({{1, 0, "Root"}, {2, 1, "Reply"}, {3, 1, "Cut"}});
  file.resize(file.size() - 20);
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}),
            "\n2 messages in map\n\nRoot\n+Reply\n");
}

TEST(ThreadMap, NamesAreCabinetText) {
  // "\xE9" is e-acute in the Windows set: 0x82 in code page 437, UTF-8 C3 A9.
  const std::string file = threadOf({{1, 0, "Ren\xE9"}});
  EXPECT_EQ(mapOutput(file, {.map = true, .cp437 = true}), "\n1 messages in map\n\nRen\x82\n");
  EXPECT_EQ(mapOutput(file, {.map = true}), "\n1 messages in map\n\nRen\xC3\xA9\n");
  EXPECT_EQ(mapOutput(file, {.map = true, .ansi = true}), "\n1 messages in map\n\nRen\xE9\n");
}

TEST(ThreadMap, LinksAsScansInTableOrderOnRandomThreads) {
  // Few ids, so that ids repeat, 0 occurs, parents are missing and loops
  // form. The links are checked against scans over the table, written
  // straight from the rules.
  std::mt19937 rng(1488);
  for (int round = 0; round < 400; ++round) {
    std::vector<MapMessage> messages;
    const std::size_t length = rng() % 60;
    for (std::size_t i = 0; i < length; ++i) {
      const auto id = static_cast<std::uint32_t>(rng() % 25);
      const std::uint32_t parent = rng() % 3 == 0 ? 0 : static_cast<std::uint32_t>(rng() % 30);
      messages.push_back({id, parent, "N" + std::to_string(i)});
    }
    // The expected table: ids in order of first occurrence, each with the
    // first non-zero parent of its occurrences, a parent not in the table
    // made 0.
    struct Expected {
      std::uint32_t id, parent, firstChild = 0, nextSibling = 0;
    };
    std::vector<Expected> expected;
    for (const MapMessage& m : messages) {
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
    ThreadMapTable table;
    mapOutput(threadOf(messages), {.map = true, .ansi = true}, &table);
    ASSERT_EQ(table.entries.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const ThreadMapEntry& got = table.entries[i];
      ASSERT_EQ(got.messageId, expected[i].id) << "round " << round << " entry " << i;
      ASSERT_EQ(got.parentId, expected[i].parent) << "round " << round << " entry " << i;
      ASSERT_EQ(got.firstChildId, expected[i].firstChild) << "round " << round << " entry " << i;
      ASSERT_EQ(got.nextSiblingId, expected[i].nextSibling) << "round " << round << " entry " << i;
    }
  }
}

TEST(MapIdIndex, ManyIdsOfEveryShapeThroughGrowth) {
  // Ids that follow one another, multiples of large powers of two, 0 and the
  // largest id, up to the most a map holds, with the index growing on the
  // way; an id not recorded is never found.
  const std::vector<std::uint32_t (*)(std::uint32_t)> shapes = {
      [](std::uint32_t i) { return i; },
      [](std::uint32_t i) { return i << 16; },
      [](std::uint32_t i) { return 0xFFFFFFFFu - i * 4096u; },
      [](std::uint32_t i) { return i * 2654435769u; },
  };
  for (auto shape : shapes) {
    MapIdIndex index;
    for (std::uint32_t i = 0; i < MAP_MAX_MESSAGES; ++i) {
      EXPECT_EQ(index.find(shape(i)), -1);
      index.insert(shape(i), static_cast<int>(i));
    }
    for (std::uint32_t i = 0; i < MAP_MAX_MESSAGES; ++i) {
      ASSERT_EQ(index.find(shape(i)), static_cast<int>(i));
    }
    EXPECT_FALSE(index.contains(shape(static_cast<std::uint32_t>(MAP_MAX_MESSAGES))));
    index.clear();
    EXPECT_EQ(index.find(shape(0)), -1);
  }
}

TEST(FindMapEntry, FirstMatchWithinCount) {
  ThreadMapTable table;
  mapOutput(threadOf(kAnnBenCidDan), {.map = true, .ansi = true}, &table);
  EXPECT_EQ(findMapEntry(table, 10, 4), 0);
  EXPECT_EQ(findMapEntry(table, 13, 4), 3);
  EXPECT_EQ(findMapEntry(table, 13, 3), -1);
  EXPECT_EQ(findMapEntry(table, 99, 4), -1);
}

}  // namespace
}  // namespace fileclerk
