// The search index of the HTML archive, written as script files: the words
// of the messages as they are read, into scratch files by first letter;
// at the end, per letter, the words sorted with the numbers of the messages
// that hold them, a file per first two letters.
#include "export/html_search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <unordered_map>
#include <utility>

#include "export/html_text.h"
#include "platform/platform.h"
#include "report/charset.h"

namespace fileclerk {

namespace {

constexpr std::size_t kLetters = 36;  // a-z, 0-9
// The words of a letter wait in memory up to this much before they are
// written to its scratch file: 36 letters for each thread.
constexpr std::size_t kWaitingMost = 16 * 1024;

// What a byte of Windows-1252 is in a word: 0 for none, else the byte of
// its lower case (below 0x80), or the second byte of its UTF-8 form after
// C3 (from U+00C0 up).
constexpr std::array<unsigned char, 256> makeWordBytes() {
  std::array<unsigned char, 256> bytes{};
  for (unsigned b = '0'; b <= '9'; ++b) bytes[b] = static_cast<unsigned char>(b);
  for (unsigned b = 'a'; b <= 'z'; ++b) bytes[b] = static_cast<unsigned char>(b);
  for (unsigned b = 'A'; b <= 'Z'; ++b) bytes[b] = static_cast<unsigned char>(b - 'A' + 'a');
  // The capitals (up to U+00DE, but for U+00D7) are 0x20 below their small
  // letters; U+00D7 and U+00F7 are signs.
  for (unsigned b = 0xC0; b <= 0xFF; ++b) {
    if (b == 0xD7 || b == 0xF7) continue;
    const unsigned small = b <= 0xDE ? b + 0x20u : b;
    bytes[b] = static_cast<unsigned char>(small - 0x40u);
  }
  return bytes;
}

constexpr std::array<unsigned char, 256> kWordBytes = makeWordBytes();

// The words of cp1252 appended to buffer, each a span with its hash.
void collectWords(std::string_view cp1252, std::string& buffer, std::vector<HtmlSearchSpan>& spans) {
  const std::size_t base = buffer.size();
  buffer.resize(base + cp1252.size() * 2);
  char* const out = buffer.data();
  std::size_t at = base;
  const auto* in = reinterpret_cast<const unsigned char*>(cp1252.data());
  const std::size_t n = cp1252.size();
  for (std::size_t i = 0; i < n;) {
    while (i < n && kWordBytes[in[i]] == 0) ++i;
    const std::size_t start = at;
    std::size_t characters = 0;
    for (; i < n && kWordBytes[in[i]] != 0; ++i, ++characters) {
      if (in[i] >= 0xC0) out[at++] = '\xC3';
      out[at++] = static_cast<char>(kWordBytes[in[i]]);
    }
    if (characters >= 2 && characters <= kSearchWordMost) {
      // The hash of the table that finds repeats: from the first eight
      // bytes and the length (the table compares the words themselves).
      std::uint64_t head = 0;
      std::memcpy(&head, out + start, std::min<std::size_t>(8, at - start));
      head = (head ^ (at - start)) * 0x9E3779B97F4A7C15ull;
      spans.push_back(HtmlSearchSpan{static_cast<std::uint32_t>(start),
                                     static_cast<std::uint32_t>(at - start),
                                     static_cast<std::uint32_t>(head >> 32)});
    } else {
      at = start;
    }
  }
  buffer.resize(at);
}

// The place of a word's first letter among the scratch files, from its
// first byte (a UTF-8 letter goes with "x").
std::size_t letterOf(char first) {
  if (first >= 'a' && first <= 'z') return static_cast<std::size_t>(first - 'a');
  if (first >= '0' && first <= '9') return 26u + static_cast<std::size_t>(first - '0');
  return static_cast<std::size_t>('x' - 'a');
}

char shardCharacter(std::string_view word, std::size_t& at) {
  if (at >= word.size()) return 'x';
  const char c = word[at];
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    ++at;
    return c;
  }
  at += 2;  // a letter of two bytes
  return 'x';
}

// A string of cabinet text as a JavaScript string literal, in UTF-8: every
// control character a space, quotes and backslashes escaped.
void scriptString(std::string& out, std::string_view cp1252) {
  out.push_back('"');
  for (const char c : cp1252) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out.push_back(' ');
    } else if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x80) {
      out.push_back(c);
    } else {
      const Utf8Form& form = CP1252_UTF8[b - 0x80u];
      const bool c1 = form.size == 2 && static_cast<unsigned char>(form.bytes[0]) == 0xC2 &&
                      static_cast<unsigned char>(form.bytes[1]) < 0xA0;
      if (c1)
        out.push_back(' ');
      else
        out.append(form.bytes.data(), form.size);
    }
  }
  out.push_back('"');
}

}  // namespace

void searchWords(std::string_view cp1252, std::string& buffer,
                 const std::function<void(std::string_view)>& word) {
  buffer.clear();
  std::vector<HtmlSearchSpan> spans;
  collectWords(cp1252, buffer, spans);
  for (const HtmlSearchSpan& s : spans) word(std::string_view(buffer).substr(s.at, s.length));
}

std::string searchShard(std::string_view word) {
  std::size_t at = 0;
  std::string shard;
  shard.push_back(shardCharacter(word, at));
  shard.push_back(shardCharacter(word, at));
  return shard;
}

// The threads that find the words: the run's own thread makes the pages
// meanwhile, and finding the words of a message takes about as long as
// making its part of a page.
constexpr std::size_t kWordThreads = 2;

HtmlSearchIndex::HtmlSearchIndex(ArchiveFolder& folder) : folder_(folder), workers_(kWordThreads) {
  for (Worker& worker : workers_) {
    worker.letters.resize(kLetters);
    worker.shardsSeen.assign(kLetters * kLetters, false);
  }
}

HtmlSearchIndex::~HtmlSearchIndex() {
  // A run that ends before the index is written: the threads stop at once.
  failed_ = true;
  settle();
  for (Worker& worker : workers_)
    for (Letter& letter : worker.letters)
      if (letter.fd >= 0) platform::closeFile(letter.fd);
}

bool HtmlSearchIndex::flush(Worker& worker, Letter& letter) {
  if (letter.waiting.empty()) return true;
  std::string_view rest = letter.waiting;
  while (letter.fd >= 0 && !rest.empty()) {
    const std::int64_t n = platform::writeSome(letter.fd, rest.data(), rest.size());
    if (n <= 0) {
      if (worker.error == 0) worker.error = n < 0 ? errno : ENOSPC;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
    letter.size += static_cast<std::uint64_t>(n);
  }
  const bool ok = letter.fd >= 0 && rest.empty();
  letter.waiting.clear();
  return ok;
}

void HtmlSearchIndex::work(Worker& worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    std::string batch = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    changed_.notify_all();
    for (std::size_t at = 0; !failed_ && at < batch.size();) {
      std::uint32_t number = 0;
      std::uint64_t size = 0;
      std::memcpy(&number, batch.data() + at, sizeof number);
      std::memcpy(&size, batch.data() + at + sizeof number, sizeof size);
      at += sizeof number + sizeof size;
      index(worker, number, std::string_view(batch).substr(at, static_cast<std::size_t>(size)));
      at += static_cast<std::size_t>(size);
      if (!worker.ok) failed_ = true;
    }
    batch.clear();
    lock.lock();
    spare_.push_back(std::move(batch));
  }
}

// A batch this big is handed to the threads; at most kBatchesWaiting wait.
constexpr std::size_t kBatchSize = 256 << 10;
constexpr std::size_t kBatchesWaiting = 4;

void HtmlSearchIndex::hand(std::string&& batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.size() < kBatchesWaiting || failed_; });
  waiting_.push_back(std::move(batch));
  batch.clear();
  if (!spare_.empty()) {
    batch = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
}

void HtmlSearchIndex::settle() {
  if (settled_) return;
  settled_ = true;
  bool running = false;
  for (const Worker& worker : workers_) running = running || worker.thread.joinable();
  if (!running) return;
  if (!batch_.empty() && !failed_) hand(std::move(batch_));
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
    if (error_ == 0) error_ = worker.error;
  }
  // The batches' memory goes back for the indexes written next.
  std::string().swap(batch_);
  std::deque<std::string>().swap(waiting_);
  std::vector<std::string>().swap(spare_);
}

bool HtmlSearchIndex::add(std::uint32_t number, const MessageRecord& m) {
  if (!opened_) {
    // Every scratch file now, on the run's thread: the folder is not the
    // threads' to use.
    opened_ = true;
    for (Worker& worker : workers_) {
      for (Letter& letter : worker.letters) {
        letter.fd = folder_.scratch();
        if (letter.fd < 0 && error_ == 0) error_ = errno;
      }
    }
    if (error_ != 0) {
      failed_ = true;
    } else {
      for (Worker& worker : workers_) {
        try {
          worker.thread = std::thread([this, &worker] { work(worker); });
        } catch (const std::exception&) {
          // Fewer threads: the others take every batch.
          if (&worker == &workers_.front()) {
            error_ = EAGAIN;
            failed_ = true;
          }
          break;
        }
      }
    }
  }
  if (failed_) {
    errno = error_ != 0 ? error_ : EIO;
    return false;
  }
  std::uint64_t size = m.subject.size() + 1 + m.fromName.size();
  for (std::string_view text : m.texts) size += 1 + text.size();
  char head[sizeof number + sizeof size];
  std::memcpy(head, &number, sizeof number);
  std::memcpy(head + sizeof number, &size, sizeof size);
  batch_.append(head, sizeof head);
  // A NUL byte is in no word: the fields are read apart as before.
  batch_.append(m.subject).push_back('\0');
  batch_.append(m.fromName);
  for (std::string_view text : m.texts) batch_.append(1, '\0').append(text);
  if (batch_.size() >= kBatchSize) hand(std::move(batch_));
  return true;
}

void HtmlSearchIndex::index(Worker& worker, std::uint32_t number, std::string_view fields) {
  worker.buffer.clear();
  std::vector<HtmlSearchSpan>& spans = worker.spans;
  std::vector<std::uint32_t>& slots = worker.slots;
  spans.clear();
  collectWords(fields, worker.buffer, spans);
  const std::string_view words = worker.buffer;
  auto word = [&](const HtmlSearchSpan& s) { return words.substr(s.at, s.length); };
  // Each word once: a table of open addressing, at most half full, whose
  // slots hold the index of a span plus one.
  std::size_t size = 64;
  while (size < spans.size() * 2) size *= 2;
  if (slots.size() < size) slots.resize(size);
  std::fill(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(size), 0u);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::string_view w = word(spans[i]);
    const std::uint32_t hash = spans[i].hash;
    for (std::size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
      if (slots[at] == 0) {
        spans[kept] = spans[i];
        slots[at] = static_cast<std::uint32_t>(++kept);
        break;
      }
      const HtmlSearchSpan& other = spans[slots[at] - 1];
      if (other.hash == hash && word(other) == w) break;
    }
  }
  spans.resize(kept);
  // Each word as its length, its bytes and the message's number.
  for (const HtmlSearchSpan& s : spans) {
    Letter& letter = worker.letters[letterOf(words[s.at])];
    std::size_t at = 0;
    const std::string_view w = word(s);
    const char first = shardCharacter(w, at);
    const char second = shardCharacter(w, at);
    worker.shardsSeen[letterOf(first) * kLetters + letterOf(second)] = true;
    letter.waiting.push_back(static_cast<char>(s.length));
    letter.waiting.append(word(s));
    char bytes[4];
    std::memcpy(bytes, &number, sizeof bytes);
    letter.waiting.append(bytes, sizeof bytes);
    if (letter.waiting.size() >= kWaitingMost && !flush(worker, letter)) worker.ok = false;
  }
}

std::vector<std::string> HtmlSearchIndex::names(std::size_t messages) {
  settle();
  std::vector<std::string> names;
  for (std::size_t slice = 0; slice * kSearchSlice < messages; ++slice)
    names.push_back("search-m-" + std::to_string(slice + 1) + ".js");
  // The shards seen, by their two characters.
  static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t shard = 0; shard < kLetters * kLetters; ++shard) {
    bool seen = false;
    for (const Worker& worker : workers_) seen = seen || worker.shardsSeen[shard];
    if (!seen) continue;
    std::string name = "search-w-";
    name.push_back(kCharacters[shard / kLetters]);
    name.push_back(kCharacters[shard % kLetters]);
    names.push_back(name.append(".js"));
  }
  return names;
}

bool HtmlSearchIndex::write(const HtmlCatalogue& catalogue, const Commit& commit) {
  settle();
  bool ok = true;
  for (Worker& worker : workers_) {
    for (Letter& letter : worker.letters) {
      if (!flush(worker, letter)) worker.ok = false;
      std::string().swap(letter.waiting);
    }
    std::string().swap(worker.buffer);
    std::vector<HtmlSearchSpan>().swap(worker.spans);
    std::vector<std::uint32_t>().swap(worker.slots);
    if (!worker.ok) ok = false;
    if (error_ == 0) error_ = worker.error;
  }
  // The messages: a link, a date, an author and a subject each.
  const std::deque<HtmlMessageEntry>& messages = catalogue.messages();
  for (std::size_t slice = 0; slice * kSearchSlice < messages.size(); ++slice) {
    ArchiveFolder::File file;
    if (!folder_.create(file)) return false;
    std::string& out = file.text();
    out.append("fileclerkSearch.messages(").append(std::to_string(slice)).append(", [\n");
    const std::size_t end = std::min(messages.size(), (slice + 1) * kSearchSlice);
    for (std::size_t i = slice * kSearchSlice; i < end; ++i) {
      const HtmlMessageEntry& m = messages[i];
      out.append("[\"").append(catalogue.files()[m.file].page).append("#m");
      out.append(std::to_string(m.position)).append("\",\"");
      if (m.date != 0) out.append(htmlDateText(m.date, true));
      out.append("\",");
      scriptString(out, catalogue.author(m));
      out.push_back(',');
      scriptString(out, catalogue.subject(m));
      out.append(i + 1 < end ? "],\n" : "]\n");
      file.flush();
    }
    out.append("]);\n");
    commit(file, "search-m-" + std::to_string(slice + 1) + ".js");
  }
  for (std::size_t letter = 0; letter < kLetters; ++letter)
    if (!writeLetter(letter, commit)) ok = false;
  return ok;
}

namespace {

// What a letter's words are read from their scratch files with: a block at
// a time, each entry (its length, the word, the number of its message)
// handed on whole.
constexpr std::size_t kLetterBlock = 256 << 10;
// The longest entry: its length, a word of up to 255 bytes, its number.
constexpr std::size_t kLongestEntry = 1 + 255 + 4;
// The entries of a letter are gathered in passes over its scratch files, a
// run of shards each, of at most about this many bytes: a letter of a large
// archive (the words of every message that start with it) would otherwise
// be in memory whole. A shard larger than this has a pass of its own.
// Passes of 1 MB took 3 MB less over 100,000 small files, but read the
// large letters of the benchmark's archive twice as often.
constexpr std::uint64_t kLetterPass = 2u << 20;

// The key a shard is sorted by: its two characters.
std::uint16_t shardKey(std::string_view word) {
  std::size_t at = 0;
  const auto first = static_cast<unsigned char>(shardCharacter(word, at));
  const auto second = static_cast<unsigned char>(shardCharacter(word, at));
  return static_cast<std::uint16_t>(first * 256u + second);
}

// Hands each entry of the scratch file fd (size bytes) to take, in order:
// the entry's bytes and its word. False when the file cannot be read whole.
template <typename Take>
bool forEachEntry(int fd, std::uint64_t size, std::string& block, Take&& take) {
  block.clear();
  // A block and the start of an entry that the block before cut: room made
  // at once, as growing would double it.
  block.reserve(kLetterBlock + kLongestEntry);
  std::uint64_t offset = 0;
  std::size_t at = 0;
  for (;;) {
    // Whole entries of what is read so far.
    while (block.size() - at >= 1) {
      const auto length = static_cast<unsigned char>(block[at]);
      const std::size_t entry = 1u + length + 4u;
      if (block.size() - at < entry) break;
      const std::string_view bytes(block.data() + at, entry);
      take(bytes, bytes.substr(1, length));
      at += entry;
    }
    if (offset == size) return at == block.size();
    block.erase(0, at);
    at = 0;
    const std::size_t have = block.size();
    const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(kLetterBlock, size - offset));
    block.resize(have + more);
    if (platform::readAt(fd, block.data() + have, more, offset) != static_cast<std::int64_t>(more))
      return false;
    offset += more;
  }
}

}  // namespace

bool HtmlSearchIndex::writeLetter(std::size_t index, const Commit& commit) {
  // The scratch files of the letter, one of each thread, one after the other.
  std::uint64_t size = 0;
  for (const Worker& worker : workers_) {
    const Letter& letter = worker.letters[index];
    if (letter.fd < 0 && letter.size != 0) return false;
    size += letter.size;
  }
  if (size == 0) return true;
  std::string block;
  // The bytes of each shard, to plan the passes.
  std::vector<std::pair<std::uint16_t, std::uint64_t>> shards;
  if (size <= kLetterPass) {
    shards.emplace_back(0xFFFF, size);  // one pass of all
  } else {
    std::unordered_map<std::uint16_t, std::uint64_t> bytesOf;
    for (const Worker& worker : workers_) {
      const Letter& letter = worker.letters[index];
      if (letter.size == 0) continue;
      if (!forEachEntry(letter.fd, letter.size, block, [&](std::string_view bytes, std::string_view w) {
            bytesOf[shardKey(w)] += bytes.size();
          }))
        return false;
    }
    shards.assign(bytesOf.begin(), bytesOf.end());
    std::sort(shards.begin(), shards.end());
  }
  // Each pass takes the shards from after the last one's up to key.
  std::uint32_t low = 0;
  for (std::size_t s = 0; s < shards.size();) {
    std::uint64_t passBytes = shards[s].second;
    std::uint16_t high = shards[s].first;
    for (++s; s < shards.size() && passBytes + shards[s].second <= kLetterPass; ++s) {
      passBytes += shards[s].second;
      high = shards[s].first;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(passBytes));
    for (const Worker& worker : workers_) {
      const Letter& letter = worker.letters[index];
      if (letter.size == 0) continue;
      const bool whole = shards.size() == 1;
      if (!forEachEntry(letter.fd, letter.size, block, [&](std::string_view entry, std::string_view w) {
            if (whole) {
              bytes.append(entry);
              return;
            }
            const std::uint16_t key = shardKey(w);
            if (key >= low && key <= high) bytes.append(entry);
          }))
        return false;
    }
    low = static_cast<std::uint32_t>(high) + 1;
    if (!writeShards(bytes, commit)) return false;
  }
  return true;
}

bool HtmlSearchIndex::writeShards(const std::string& bytes, const Commit& commit) {
  // Each word once, with the numbers of its messages (each thread's in the
  // order of the run; sorted below, so that they grow).
  struct Word {
    std::uint32_t at = 0;  // of the word in bytes
    std::uint16_t shard = 0;  // its two characters
    std::uint32_t postings = 0;  // where its numbers start, once counted
  };
  std::vector<Word> words;
  std::vector<std::uint32_t> ids;  // of the word of each posting
  std::vector<std::uint32_t> numbers;
  const std::string_view all = bytes;
  auto word = [&](const Word& w) {
    return all.substr(w.at + 1u, static_cast<unsigned char>(all[w.at]));
  };
  std::unordered_map<std::string_view, std::uint32_t> known;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto length = static_cast<unsigned char>(bytes[at]);
    const std::string_view w = all.substr(at + 1, length);
    const auto [place, fresh] = known.try_emplace(w, static_cast<std::uint32_t>(words.size()));
    if (fresh) {
      const std::string shard = searchShard(w);
      words.push_back(Word{static_cast<std::uint32_t>(at),
                           static_cast<std::uint16_t>(static_cast<unsigned char>(shard[0]) * 256u +
                                                      static_cast<unsigned char>(shard[1])),
                           0});
    }
    ids.push_back(place->second);
    std::uint32_t number = 0;
    std::memcpy(&number, bytes.data() + at + 1 + length, sizeof number);
    numbers.push_back(number);
    at += 1u + length + 4u;
  }
  known.clear();
  // The words by shard, then by their bytes; the numbers of each together.
  std::vector<std::uint32_t> order(words.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (words[a].shard != words[b].shard) return words[a].shard < words[b].shard;
    return word(words[a]) < word(words[b]);
  });
  std::vector<std::uint32_t> counts(words.size() + 1, 0);
  for (const std::uint32_t id : ids) ++counts[id];
  std::uint32_t start = 0;
  for (const std::uint32_t id : order) {
    words[id].postings = start;
    start += counts[id];
    counts[id] = 0;
  }
  std::vector<std::uint32_t> sorted(numbers.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    sorted[words[ids[i]].postings + counts[ids[i]]++] = numbers[i];
  // The threads took the batches in turns: a word's numbers come in one
  // growing run per thread (the scratch files one after the other), merged
  // here two at a time.
  if (workers_.size() > 1) {
    for (std::size_t id = 0; id < words.size(); ++id) {
      const auto begin = sorted.begin() + static_cast<std::ptrdiff_t>(words[id].postings);
      const auto end = begin + static_cast<std::ptrdiff_t>(counts[id]);
      for (auto middle = std::is_sorted_until(begin, end); middle != end;
           middle = std::is_sorted_until(begin, end))
        std::inplace_merge(begin, middle, std::is_sorted_until(middle, end));
    }
  }
  for (std::size_t at = 0; at < order.size();) {
    const std::uint16_t key = words[order[at]].shard;
    const std::string shard = searchShard(word(words[order[at]]));
    ArchiveFolder::File file;
    if (!folder_.create(file)) return false;
    std::string& out = file.text();
    // Each word, then the numbers of its messages, each as the step from
    // the one before.
    out.append("fileclerkSearch.words(\"").append(shard).append("\", [\n");
    bool first = true;
    for (; at < order.size() && words[order[at]].shard == key; ++at) {
      const Word& w = words[order[at]];
      if (!first) out.append(",\n");
      first = false;
      out.append("\"").append(word(w)).append("\",[");
      std::uint32_t last = 0;
      const std::uint32_t end = w.postings + counts[order[at]];
      for (std::uint32_t i = w.postings; i < end; ++i) {
        if (i != w.postings) out.push_back(',');
        out.append(std::to_string(sorted[i] - last));
        last = sorted[i];
      }
      out.push_back(']');
      file.flush();
    }
    out.append("\n]);\n");
    commit(file, "search-w-" + shard + ".js");
  }
  return true;
}

}  // namespace fileclerk

namespace fileclerk {

std::string htmlSearchPage() {
  std::string out;
  out.append("<form id=\"search\" action=\"").append(kSearchPageName);
  out.append("\" method=\"get\" role=\"search\" hidden>\n<label for=\"q\">Words</label>\n"
             "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\">\n"
             "<button type=\"submit\">Search</button>\n</form>\n");
  out.append("<noscript><p class=\"notice\">The search needs JavaScript; every other page of "
             "the archive is read without it.</p></noscript>\n");
  out.append("<p id=\"status\" role=\"status\"></p>\n");
  out.append("<ol id=\"results\" class=\"results\" data-slice=\"").append(std::to_string(kSearchSlice));
  out.append("\" data-most=\"200\"></ol>\n");
  return out;
}

}  // namespace fileclerk
