// Writes a realistic, deterministic corpus of filing-cabinet files for the
// benchmarks, with the project's own file writer:
//   make-corpus DIR [--files N] [--seed S] [--small]
// DIR is created, with its parents, when it does not exist.
// The mix: e-mails with 1 to 20 recipients and 1 to 3 items of 0.5 to 20 KB,
// forum messages of 0.2 to 30 KB, threads of 10 to 500 messages, news
// stories and display articles. The text is prose with CR LF line ends,
// paragraphs, some tabs, quotes and accented Windows-1252 letters. With
// --small the same mix of many small files, for the per-file costs: texts of
// 0.1 to 1.5 KB, threads of 2 to 4 messages of 0.1 to 0.4 KB.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk::writer {
namespace {

// --small: every text and thread of the corpus small.
bool gSmall = false;

// A small generator of our own, so that the same seed gives the same corpus
// with every standard library.
class Random {
 public:
  // Adding 1 gives seed 0 the state 1; from state 0 the xor-shift steps in next() could never
  // leave 0.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Each call replaces the state by three xor-shift steps and hands it out whole. The shifts and
  // their order fix the sequence, so changing one changes every corpus, as does adding or dropping
  // a draw anywhere in the builders below.
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  /// A number from low to high, both included.
  std::uint32_t between(std::uint32_t low, std::uint32_t high) {
    // The span is computed in 64 bits, because the full range 0 to 0xFFFFFFFF holds 2^32 values,
    // which would wrap to 0 in 32 bits and divide by zero. For 10 to 50 the modulus is 41 and the
    // remainder 0 to 40. The caller must keep low at or below high.
    return low + static_cast<std::uint32_t>(next() % (std::uint64_t{high} - low + 1));
  }
  // With percent 2 the remainders 0 and 1 count as true. One number is drawn whatever the
  // percentage is.
  bool chance(unsigned percent) { return next() % 100 < percent; }

 private:
  std::uint64_t state_;
};

// A text size from low to high, or a small one.
std::uint32_t textSize(Random& rng, std::uint32_t low, std::uint32_t high) {
  // In small mode the caller's range is ignored. Both branches draw exactly once.
  return gSmall ? rng.between(100, 1500) : rng.between(low, high);
}

// The bytes are Windows-1252, one per letter. A literal is split where the letter after a \x
// escape is itself a hex digit: "\xDFe" would be read as one escape.
constexpr std::array<std::string_view, 48> kWords = {
    "the",     "archive", "modem",   "forum",    "message", "reply",   "section", "sysop",
    "upload",  "library", "file",    "download", "baud",    "night",   "online",  "charge",
    "minute",  "member",  "thread",  "question", "answer",  "driver",  "printer", "disk",
    "caf\xE9", "na\xEFve", "r\xE9sum\xE9", "M\xFCller", "Stra\xDF" "e", "gar\xE7on",
    "se\xF1or", "\xFC" "ber",   "and",     "of",      "to",      "in",      "is",       "that",
    "for",     "with",    "on",      "was",      "we",      "you",     "it",      "not",
};

// Returns exactly size bytes, built word by word and then cut. column counts the characters on the
// current line for wrapping, and sentenceStart says whether the next word gets a capital.
std::string prose(Random& rng, std::size_t size) {
  std::string text;
  // The last round overshoots size by about a dozen bytes at most, so the reserve spares the loop
  // any reallocation.
  text.reserve(size + 96);
  std::size_t column = 0;
  bool sentenceStart = true;
  while (text.size() < size) {
    // Tested before each word, so about one round in 50 ends a paragraph, which can happen at the
    // very start or twice running.
    if (rng.chance(2)) {
      text += "\r\n\r\n";  // a paragraph ends
      column = 0;
      sentenceStart = true;
      if (rng.chance(20)) {
        text += '\t';
        // A tab counts as eight columns for the wrap, and the nonzero column also puts a space
        // between the tab and the first word.
        column = 8;
      }
      continue;
    }
    std::string word(kWords[rng.next() % kWords.size()]);
    // Only a to z are raised; an accented first letter is outside that range and stays as it is.
    // This must come before the quotes are added, while word[0] is still the letter.
    if (sentenceStart && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    sentenceStart = false;
    if (rng.chance(3)) word = "\"" + word + "\"";
    if (rng.chance(8)) {
      // The mark follows the closing quote. A full stop makes the next word start a sentence, a
      // comma does not.
      word += rng.chance(70) ? "." : ",";
      sentenceStart = word.back() == '.';
    }
    // The 1 stands for the space before the word. At column 63 a word of 8 gives 72 and still
    // fits; at column 64 it gives 73 and moves to a new line.
    if (column + word.size() + 1 > 72) {
      text += "\r\n";
      column = 0;
    } else if (column > 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  // The cut may fall inside a word or between CR and LF; the exact length matters more here than a
  // tidy end.
  text.resize(size);
  return text;
}

std::string name(Random& rng) {
  // "Fr\xE9" is split off because the d that follows is a hex digit and would join the escape.
  static constexpr std::array<std::string_view, 12> kNames = {
      "Ann Archer", "Ben Baker", "Cid Carter", "Dan Dunn",     "Eve Ellis",   "Fr\xE9" "d\xE9ric Faure",
      "Gus Gray",   "Hal Hunt",  "Ida Irwin",  "J\xF6rg Jung", "Kim Keller", "Lou Lang"};
  return std::string(kNames[rng.next() % kNames.size()]);
}

std::string address(Random& rng) {
  return std::to_string(rng.between(70000, 77999)) + "," + std::to_string(rng.between(1, 9999));
}

// Days stop at 28, so the date exists in every month, and the years become 20 to 29 in the single
// year byte of makeStamp().
DateStamp date(Random& rng) {
  return makeStamp(static_cast<int>(rng.between(1990, 1999)), static_cast<int>(rng.between(1, 12)),
                   static_cast<int>(rng.between(1, 28)), static_cast<int>(rng.between(0, 23)),
                   static_cast<int>(rng.between(0, 59)), static_cast<int>(rng.between(0, 59)));
}

// With the prefix a subject has 14 to 54 bytes, well under the 255 that pstring() accepts.
std::string subject(Random& rng) { return "Re: " + prose(rng, rng.between(10, 50)); }

CommonHeaderFields common(Random& rng, std::uint8_t type) {
  CommonHeaderFields c;
  c.fileType = type;
  c.creationDate = date(rng);
  c.receiptDate = date(rng);
  c.subject = subject(rng);
  c.creatorName = name(rng);
  c.creatorAddress = address(rng);
  c.serviceName = "Online Service";
  return c;
}

std::string emailBytes(Random& rng) {
  EmailFileFields layout;
  layout.common = common(rng, FILE_EMAIL);
  layout.message.subject = layout.common.subject;
  layout.message.authorName = name(rng);
  layout.message.authorAddress = address(rng);
  layout.message.creationDate = date(rng);
  std::uint32_t recipients = rng.between(1, 20);
  // Cleared first so that the file holds only the recipients drawn below, whatever the fields
  // start with.
  layout.message.primary.clear();
  for (std::uint32_t i = 0; i < recipients; ++i) {
    // Braces evaluate from left to right, so the name is drawn before the address with every
    // compiler.
    RecipientFields r{name(rng), address(rng), 0};
    // The first recipient is always a primary one, so that list is never empty; about a quarter of
    // the others become copies. For i = 0 the chance is not drawn at all.
    if (i > 0 && rng.chance(25)) {
      layout.email.copies.push_back(r);
    } else {
      layout.message.primary.push_back(r);
    }
  }
  layout.email.items.clear();
  layout.text.clear();
  std::uint32_t items = rng.between(1, 3);
  for (std::uint32_t i = 0; i < items; ++i) {
    // The first item is always text, so every e-mail has a body. A later one may be a file item,
    // which carries only names and adds nothing to layout.text: for i = 1 it gets id 2 and the
    // name DATA1.ZIP.
    if (i > 0 && rng.chance(30)) {
      ContentsItemFields file;
      file.itemId = static_cast<std::uint8_t>(i + 1);
      file.itemType = 3;
      file.fileName = "DATA" + std::to_string(i) + ".ZIP";
      file.pathName = "C:\\FILES\\UPLOAD\\" + file.fileName;
      layout.email.items.push_back(file);
      continue;
    }
    std::string text = prose(rng, textSize(rng, 512, 20 * 1024));
    ContentsItemFields item = textItem(text, rng.chance(50) ? 0 : 5);
    item.itemId = static_cast<std::uint8_t>(i + 1);
    layout.email.items.push_back(item);
    // The bodies are joined in item order with nothing between them, while each text item was made
    // from its own part alone.
    layout.text += text;
  }
  return emailFile(layout);
}

std::string threadBytes(Random& rng) {
  ThreadFileFields layout;
  layout.common = common(rng, FILE_FORUM_THREAD);
  layout.thread.subject = subject(rng);
  layout.thread.forumName = "Retro Computing Forum";
  layout.thread.sectionName = "Modems";
  std::uint32_t count = gSmall ? rng.between(2, 4) : rng.between(10, 500);
  // At most 500 messages, so the 16-bit count cannot overflow.
  layout.thread.messageCount = static_cast<std::uint16_t>(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ThreadMessageFields m;
    m.messageId = 1000 + i;
    // A parent is always an earlier message, so the replies form a tree without loops: i = 3 picks
    // from 1000 to 1002. The first message is the root with parent 0, and testing for it also
    // keeps i - 1 from wrapping.
    m.parentId = i == 0 ? 0 : 1000 + rng.between(0, i - 1);
    m.replyCount = static_cast<std::uint8_t>(rng.between(0, 3));
    m.creationDate = date(rng);
    m.receiptDate = date(rng);
    m.authorName = name(rng);
    m.authorAddress = address(rng);
    m.recipientName = "All";
    m.text = prose(rng, gSmall ? rng.between(100, 400) : rng.between(300, 4000));
    layout.messages.push_back(std::move(m));
  }
  return threadFile(layout);
}

std::string articleBytes(Random& rng) {
  ArticleFileFields layout;
  layout.common = common(rng, FILE_DISPLAY_ARTICLE);
  layout.text = prose(rng, textSize(rng, 2 * 1024, 60 * 1024));
  return articleFile(layout);
}

std::string forumMessageBytes(Random& rng) {
  ForumMessageFileFields layout;
  layout.common = common(rng, FILE_FORUM_MESSAGE);
  layout.message.subject = layout.common.subject;
  layout.message.authorName = name(rng);
  layout.message.authorAddress = address(rng);
  layout.message.recipientName = name(rng);
  layout.message.recipientAddress = address(rng);
  layout.forum.messageId = rng.between(1, 1u << 30);
  // The draw starts at 1, so a parent of 0 comes only from the other half of the chance.
  layout.forum.parentId = rng.chance(50) ? rng.between(1, 1u << 30) : 0;
  layout.forum.sectionName = "Modems";
  layout.forum.forumName = "Retro Computing Forum";
  layout.text = prose(rng, textSize(rng, 200, 30 * 1024));
  return forumMessageFile(layout);
}

std::string storyBytes(Random& rng) {
  NewsStoryFileFields layout;
  layout.common = common(rng, FILE_NEWS_STORY);
  layout.story.storyNumber = rng.between(1, 1u << 30);
  layout.story.creationDate = date(rng);
  layout.story.wireId = "Wire Service";
  layout.story.title = subject(rng);
  layout.text = prose(rng, textSize(rng, 2 * 1024, 60 * 1024));
  return storyFile(layout);
}

}  // namespace
}  // namespace fileclerk::writer

int main(int argc, char** argv) {
  using namespace fileclerk::writer;
  std::string dir;
  unsigned long files = 2000;
  unsigned long long seed = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option without its value fails this test, and as it starts with a dash it ends in the
    // usage branch.
    if (arg == "--files" && i + 1 < argc) {
      files = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--small") {
      gSmall = true;
    } else if (dir.empty() && !arg.empty() && arg[0] != '-') {
      dir = arg;
    } else {
      // An empty dir is the one sign of bad arguments, so a second directory or an unknown option
      // reaches the same usage message as a missing DIR.
      dir.clear();
      break;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: make-corpus DIR [--files N] [--seed S] [--small]\n");
    return 2;
  }
  std::error_code error;
  // The error_code overload reports failure without throwing, and a directory that already exists
  // is no error.
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "make-corpus: cannot create %s: %s\n", dir.c_str(),
                 error.message().c_str());
    return 1;
  }
  // One generator runs through all files, so a file's content depends on those before it. A larger
  // --files with the same seed and mode begins with the same files.
  Random rng(seed);
  unsigned long long bytes = 0;
  for (unsigned long i = 0; i < files; ++i) {
    // Of every 20 files: 6 e-mails, 6 forum messages, 3 threads, 3 stories, 2 articles.
    std::uint64_t slot = i % 20;
    std::string data, suffix;
    if (slot < 6) {
      data = emailBytes(rng), suffix = ".MSG";
    } else if (slot < 12) {
      data = forumMessageBytes(rng), suffix = ".FRM";
    } else if (slot < 15) {
      data = threadBytes(rng), suffix = ".THR";
    } else if (slot < 18) {
      data = storyBytes(rng), suffix = ".STY";
    } else {
      data = articleBytes(rng), suffix = ".ART";
    }
    // Room for the 20 digits of a 64-bit number and the closing zero. Five digits are a minimum
    // width: i = 33 falls in slot 13 and becomes F00033.THR.
    std::array<char, 24> number{};
    std::snprintf(number.data(), number.size(), "%05lu", i);
    if (!saveFile(dir + "/F" + number.data() + suffix, data)) {
      std::fprintf(stderr, "make-corpus: cannot write into %s\n", dir.c_str());
      return 1;
    }
    bytes += data.size();
  }
  std::printf("%lu files, %.1f MB in %s\n", files, static_cast<double>(bytes) / 1e6, dir.c_str());
  return 0;
}
