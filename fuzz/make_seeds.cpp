// Writes the seed corpora of the fuzz targets with the project's own file
// writer: valid files of every kind and their edge cases (cut files, wrong
// record lengths, huge counts and sizes, odd reply trees), one folder per
// target. The targets of a whole file take the first byte of an input for
// their settings (choice.h): each of their seeds is written once with every
// first byte, so that the seeds reach every setting. With --regressions, only the inputs of what fuzzing found (and of
// the guards beside it), which ctest replays in every build:
//   make-fuzz-seeds [--regressions] DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "choice.h"
#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk::writer {
namespace {

const char* const kText =
    "First line of a paragraph\r\nand its second line.\r\n\r\n\tAn indented line, "
    "\"quoted\" words, caf\xE9 and na\xEFve.\r\n@@ @l kept@l joined\r\nhard@bbreak "
    "well-known-hyphenated-words-that-are-long-enough-to-be-broken-somewhere-near-the-end"
    "\r\n\x1A";

std::string longLine(std::size_t n, char c) { return std::string(n, c); }

class Seeds {
 public:
  explicit Seeds(std::filesystem::path dir) : dir_(std::move(dir)) {}

  /// A file of one kind: its reader target, the whole-path target and the
  /// target of the findings get it, and so do its cuts at a few telling
  /// places.
  void file(const std::string& target, const std::string& name, const std::string& bytes) {
    put(target, name, bytes);
    put("file", target + "-" + name, bytes);
    put("check", target + "-" + name, bytes);
  }
  void fileWithCuts(const std::string& target, const std::string& name, const std::string& bytes) {
    file(target, name, bytes);
    for (std::size_t cut : {std::size_t{9}, std::size_t{10}, std::size_t{26}, std::size_t{30},
                            bytes.size() / 2, bytes.size() - 1}) {
      if (cut < bytes.size()) file(target, name + "-cut" + std::to_string(cut), bytes.substr(0, cut));
    }
  }
  void put(const std::string& target, const std::string& name, const std::string& bytes) {
    // The targets of a whole file's exports start from the whole-path
    // target's seeds.
    if (target == "file") {
      putChoices("file", FILE_FUZZ_CHOICES, name, bytes, FILE_FUZZ_WORKERS);
      putChoices("database", DATABASE_FUZZ_CHOICES, name, bytes);
      putOne("archive", name, bytes);
      putChoices("mail", MAIL_FUZZ_CHOICES, name, bytes);
      return;
    }
    putOne(target, name, bytes);
  }
  /// The file once for each setting of a target, behind its first byte;
  /// where the byte picks a number of workers as well (workers choices), the
  /// settings take them in turn.
  void putChoices(const std::string& target, unsigned choices, const std::string& name,
                  const std::string& bytes, unsigned workers = 1) {
    for (unsigned pick = 0; pick < choices; ++pick) {
      const unsigned first = pick + choices * (pick % workers);
      putOne(target, name + "-" + std::to_string(pick),
             std::string(1, static_cast<char>(first)) + bytes);
    }
  }
  void putOne(const std::string& target, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir_ / target);
    if (!saveFile((dir_ / target / name).string(), bytes)) {
      std::fprintf(stderr, "cannot write %s\n", (dir_ / target / name).c_str());
      ok_ = false;
    }
    ++count_;
  }
  bool ok() const { return ok_; }
  int count() const { return count_; }

 private:
  std::filesystem::path dir_;
  bool ok_ = true;
  int count_ = 0;
};

void emailSeeds(Seeds& s) {
  EmailFileFields plain;
  s.fileWithCuts("email", "plain", emailFile(plain));

  EmailFileFields many;
  many.message.primary = {RecipientFields{"Ann \"A\" Smith", "70001,1"},
                          RecipientFields{"Bob", "70001,2"}};
  many.message.flags = 0x1234;
  many.message.morePrimary =
      std::vector<RecipientFields>{RecipientFields{"Carl", longLine(70, 'c')}};
  many.email.copies = {RecipientFields{"Dora", "70001,4"}};
  many.email.blind = {RecipientFields{"Eve", "70001,5"}};
  many.email.sendOptionsHigh = 1;
  many.email.moreCopies = std::vector<RecipientFields>{RecipientFields{"Fred", "70001,6"}};
  many.email.moreBlind = std::vector<RecipientFields>{RecipientFields{"Gus", "70001,7"}};
  many.email.inReplyTo = "MSG00000";
  many.text = kText;
  ContentsItemFields gif;
  gif.itemType = 2;
  gif.fileName = "PIC.GIF";
  gif.pathName = "C:\\PICS\\PIC.GIF";
  ContentsItemFields odd;
  odd.itemType = 9;
  many.email.items = {textItem(kText), gif, odd, textItem("Second text.\r\n", 5)};
  many.text = std::string(kText) + "Second text.\r\n";
  s.fileWithCuts("email", "many", emailFile(many));

  EmailFileFields noItems;
  noItems.email.items.clear();
  noItems.message.primary.clear();
  s.file("email", "no-items", emailFile(noItems));

  EmailFileFields shortRecord;
  shortRecord.message.recordLength = 3;
  shortRecord.email.recordLength = 1;
  s.file("email", "short-records", emailFile(shortRecord));

  EmailFileFields longRecord;
  longRecord.message.recordLength = 0xFFFF;
  s.file("email", "long-message-record", emailFile(longRecord));

  EmailFileFields hugeCounts;
  hugeCounts.message.primaryCount = 255;
  s.file("email", "huge-primary-count", emailFile(hugeCounts));
  EmailFileFields hugeMore;
  hugeMore.message.morePrimary = std::vector<RecipientFields>{};
  hugeMore.message.morePrimaryCount = 0xFFFF;
  s.file("email", "huge-more-primary-count", emailFile(hugeMore));
  EmailFileFields hugeItems;
  hugeItems.email.itemCount = 255;
  s.file("email", "huge-item-count", emailFile(hugeItems));
  EmailFileFields hugeCopies;
  hugeCopies.email.moreCopies = std::vector<RecipientFields>{};
  hugeCopies.email.moreCopyCount = 0xFFFF;
  hugeCopies.email.moreBlindCount = 0xFFFF;
  s.file("email", "huge-more-copy-count", emailFile(hugeCopies));

  // 126 primary recipients fill the buffer; the text item's size overstates it.
  EmailFileFields full;
  full.message.primary.assign(126, RecipientFields{});
  full.email.items = {textItem("Short.\r\n")};
  full.email.items[0].itemSize = 0xFFFFFFFF;
  s.file("email", "full-primary", emailFile(full));

  EmailFileFields bigText;
  bigText.text = longLine(70000, 'x');
  bigText.email.items = {textItem(bigText.text)};
  s.put("email", "big-text", emailFile(bigText));
}

void forumSeeds(Seeds& s) {
  ForumMessageFileFields plain;
  plain.text = kText;
  s.fileWithCuts("forum_message", "plain", forumMessageFile(plain));

  ForumMessageFileFields flags;
  flags.message.flags = 0xBEEF;
  flags.message.extra = "xyz";
  flags.forum.extra = "abc";
  flags.forum.forumName = std::nullopt;
  s.file("forum_message", "flags-no-forum", forumMessageFile(flags));

  for (std::uint16_t length : {std::uint16_t{0}, std::uint16_t{5}, std::uint16_t{0xFFFF}}) {
    ForumMessageFileFields layout;
    layout.message.recordLength = length;
    s.file("forum_message", "message-length-" + std::to_string(length), forumMessageFile(layout));
    layout = ForumMessageFileFields{};
    layout.forum.recordLength = length;
    s.file("forum_message", "forum-length-" + std::to_string(length), forumMessageFile(layout));
  }
  for (std::uint32_t size : {0u, 65503u, 65504u, 0xFFFFFFFFu}) {
    ForumMessageFileFields layout;
    layout.forum.messageSize = size;
    s.file("forum_message", "size-" + std::to_string(size), forumMessageFile(layout));
  }
  ForumMessageFileFields two;
  two.message.recipientCount = 2;
  s.file("forum_message", "two-recipients", forumMessageFile(two));

  ForumMessageFileFields longNames;
  longNames.message.subject = longLine(255, '"');
  longNames.message.authorName = longLine(255, '\xE9');
  longNames.message.recipientAddress = longLine(200, 'a');
  longNames.forum.sectionName = longLine(255, 's');
  s.file("forum_message", "long-names", forumMessageFile(longNames));
}

void threadSeeds(Seeds& s) {
  ThreadFileFields tree;
  auto message = [](std::uint32_t id, std::uint32_t parent, std::string author) {
    ThreadMessageFields m;
    m.messageId = id;
    m.parentId = parent;
    m.authorName = std::move(author);
    m.replyCount = static_cast<std::uint8_t>(id % 3);
    return m;
  };
  tree.messages = {message(1, 0, "Root"), message(2, 1, "Reply"), message(3, 1, "Other"),
                   message(4, 2, "Deep"), message(5, 0, "Second root")};
  tree.messages[0].text = kText;
  s.fileWithCuts("thread", "tree", threadFile(tree));

  ThreadFileFields empty;
  s.file("thread", "empty", threadFile(empty));

  ThreadFileFields odd;
  odd.thread.subject = longLine(60, 'S');
  odd.messages = {message(7, 7, "Self"), message(8, 9, "Loop A"), message(9, 8, "Loop B"),
                  message(1, 0, "Dup"), message(1, 0, "Dup again"), message(0, 0, "Zero"),
                  message(3, 0, "No text"), message(4, 3, "Huge size")};
  odd.messages[6].text.clear();
  odd.messages[7].messageSize = 0xFFFF;
  s.file("thread", "odd-links", threadFile(odd));

  ThreadFileFields deep;
  for (std::uint32_t i = 1; i <= 80; ++i) deep.messages.push_back(message(i, i - 1, "Level"));
  s.file("thread", "deep", threadFile(deep));

  ThreadFileFields wide;
  for (std::uint32_t i = 1; i <= 1500; ++i) {
    ThreadMessageFields m = message(i, i > 1 ? 1 : 0, "W");
    m.text = "t";
    wide.messages.push_back(m);
  }
  s.file("thread", "past-map-limit", threadFile(wide));
}

// What fuzzing found, rebuilt with the writer, for the readers' targets, the
// whole path and the findings; they are seeds too.
void regressionSeeds(Seeds& s) {
  auto message = [](std::uint32_t id, std::uint32_t parent, std::string author) {
    ThreadMessageFields m;
    m.messageId = id;
    m.parentId = parent;
    m.authorName = std::move(author);
    return m;
  };
  // A message with id 0 that names a parent: it is no reply to anything, but
  // looking up its siblings left an empty list of replies behind for the
  // parent, whose first reply the map then took from that empty list.
  ThreadFileFields zero;
  zero.messages = {message(0, 5, "Zero"), message(5, 0, "Five")};
  s.file("thread", "zero-id-reply", threadFile(zero));

  // Beside it, the guards of the same walk: a chain of replies deeper than
  // the map draws, with a second reply on every level (so that the deepest
  // levels draw a branch line), a loop of two parents, and a message that is
  // its own parent. The map must end, and draw no level past its last.
  ThreadFileFields tangled;
  for (std::uint32_t level = 1; level <= 70; ++level) {
    tangled.messages.push_back(message(level, level - 1, "Chain"));
    tangled.messages.push_back(message(1000 + level, level - 1, "Side"));
  }
  tangled.messages.push_back(message(2001, 2002, "Loop A"));
  tangled.messages.push_back(message(2002, 2001, "Loop B"));
  tangled.messages.push_back(message(2003, 2003, "Self"));
  s.file("thread", "deep-loops", threadFile(tangled));
}

void storySeeds(Seeds& s) {
  NewsStoryFileFields plain;
  plain.text = kText;
  s.fileWithCuts("story", "plain", storyFile(plain));
  for (std::uint32_t size : {0u, 65503u, 65504u, 0xFFFFFFFFu}) {
    NewsStoryFileFields layout;
    layout.story.storySize = size;
    s.file("story", "story-size-" + std::to_string(size), storyFile(layout));
  }
  NewsStoryFileFields overlong;
  overlong.bodyLength = 1000;
  s.file("story", "body-longer-than-file", storyFile(overlong));
  NewsStoryFileFields above;
  above.story.storySize = 4;
  s.file("story", "body-above-story-size", storyFile(above));
}

void articleSeeds(Seeds& s) {
  ArticleFileFields plain;
  plain.text = kText;
  s.fileWithCuts("article", "plain", articleFile(plain));
  for (std::uint32_t size : {0u, 65503u, 65504u, 0x7FFFFFFFu}) {
    ArticleFileFields layout;
    layout.presentationSize = size;
    layout.notRead = size == 0;
    s.file("article", "size-" + std::to_string(size), articleFile(layout));
  }
  ArticleFileFields nul;
  nul.text = std::string("before\0after", 12);
  s.file("article", "nul-in-text", articleFile(nul));
}

void fileOnlySeeds(Seeds& s) {
  s.put("file", "empty", "");
  s.put("file", "not-cabinet", "Just some text, no header at all.\r\n");
  for (std::uint8_t type : {std::uint8_t{0}, std::uint8_t{4}, std::uint8_t{7}, std::uint8_t{255}}) {
    CommonHeaderFields layout;
    layout.fileType = type;
    ByteWriter w;
    writeCommonHeader(w, layout);
    s.put("file", "type-" + std::to_string(type), w.str());
  }
}

// The settings bytes of the text target (options, line length, margin,
// joining) and a text.
void textSeeds(Seeds& s) {
  struct Case {
    std::uint16_t options;
    std::uint8_t lineLength, margin, join;
  };
  const Case cases[] = {{0x0083, 15, 0, 1}, {0x00A3, 15, 0, 1}, {0x00C3, 0, 20, 0},
                        {0x0003, 15, 0, 1}, {0x0283, 190, 20, 1}, {0x04A3, 190, 3, 0}};
  const std::string texts[] = {
      kText,
      "word " + longLine(300, 'w') + " tail",
      longLine(200, '\t') + longLine(100, '"'),
      "a@@b @@l x@ly\r\nz@l\r\nw one@btwo\r\nthree one@b\r\nthree one\r\n@bthree",
      longLine(65503, 'q'),
      longLine(20000, '\r') + longLine(20000, '\n'),
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const std::string& text : texts) {
      std::string bytes;
      bytes += static_cast<char>(c.options & 0xFF);
      bytes += static_cast<char>(c.options >> 8);
      bytes += static_cast<char>(c.lineLength);
      bytes += static_cast<char>(c.margin);
      bytes += static_cast<char>(c.join);
      s.put("message_text", "text-" + std::to_string(n++), bytes + text);
    }
  }
}

}  // namespace
}  // namespace fileclerk::writer

int main(int argc, char** argv) {
  using namespace fileclerk::writer;
  const bool onlyRegressions = argc == 3 && std::string_view(argv[1]) == "--regressions";
  if (argc != 2 && !onlyRegressions) {
    std::fprintf(stderr, "usage: make-fuzz-seeds [--regressions] DIR\n");
    return 2;
  }
  const char* dir = argv[argc - 1];
  Seeds seeds(dir);
  regressionSeeds(seeds);
  if (!onlyRegressions) {
    emailSeeds(seeds);
    forumSeeds(seeds);
    threadSeeds(seeds);
    storySeeds(seeds);
    articleSeeds(seeds);
    fileOnlySeeds(seeds);
    textSeeds(seeds);
  }
  std::printf("%d %s written to %s\n", seeds.count(),
              onlyRegressions ? "regression inputs" : "seeds", dir);
  return seeds.ok() ? 0 : 1;
}
