// The thread map: the reply tree of a forum thread read from its message
// headers within the map's limits (1488 messages, 65 levels, names of 26
// bytes), and its lines drawn in the three glyph forms.
#include "views/thread_map.h"

#include <gtest/gtest.h>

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
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.entry(1).parentId, 1u);
  EXPECT_EQ(table.entry(1).nextSiblingId, 2u);
  EXPECT_EQ(table.entry(0).firstChildId, 3u);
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
  EXPECT_EQ(table.entry(0).firstChildId, 2u);
  EXPECT_EQ(table.entry(0).nextSiblingId, 0u);
  EXPECT_EQ(table.entry(1).nextSiblingId, 0u);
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
  EXPECT_EQ(table.size(), MAP_MAX_MESSAGES);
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

}  // namespace
}  // namespace fileclerk
