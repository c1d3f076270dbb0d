// The thread that makes the pages of the archive's files, and the copies of
// the messages that it makes them from.
#include "export/html_page_thread.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <type_traits>
#include <utility>

namespace fileclerk {

namespace {

// A batch this big is handed to the thread; at most kBatchesWaiting wait.
constexpr std::size_t kBatchSize = 256 << 10;
constexpr std::size_t kBatchesWaiting = 2;

// An event is this one byte, then its data: nothing for a begin, the date key and the record for a
// message, the index of its order for an end. The thread replays the events in the order the run
// made them.
enum Event : char { kBegin = 'B', kMessage = 'M', kEnd = 'E' };

// Copies the value's own bytes with no tag or type, so what reads them back must ask for the same
// type in the same place. The batch never leaves the process, so byte order and type sizes agree.
template <typename T>
void put(std::string& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// The length goes first in eight bytes, so a text may hold any byte, NUL included: "abc" takes 8 +
// 3 = 11 bytes, an empty text 8.
void putText(std::string& out, std::string_view text) {
  put(out, static_cast<std::uint64_t>(text.size()));
  out.append(text);
}

template <typename T>
void putOptional(std::string& out, const std::optional<T>& value) {
  out.push_back(value ? '\1' : '\0');
  if (value) put(out, *value);
}

// Reads back what put() wrote, as views into the batch.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  template <typename T>
  T get() {
    T value{};
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  std::string_view text() {
    const auto size = static_cast<std::size_t>(get<std::uint64_t>());
    const std::string_view text = bytes_.substr(at_, size);
    at_ += size;
    return text;
  }
  // An absent value is its flag byte alone, so nothing more may be read after a zero flag.
  template <typename T>
  std::optional<T> optional() {
    if (get<char>() == '\0') return std::nullopt;
    return get<T>();
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// getRecord() reads these fields in this same order and names the type of each, as the bytes do
// not tell them apart. A field added, moved or changed in type here has to change there too, or
// every field after it is misread.
void putRecord(std::string& out, const MessageRecord& m) {
  put(out, m.kind);
  put(out, m.position);
  putText(out, m.forum);
  putText(out, m.section);
  putOptional(out, m.messageId);
  putOptional(out, m.parentId);
  putOptional(out, m.threadId);
  putText(out, m.emailMessageId);
  putText(out, m.emailInReplyTo);
  putText(out, m.subject);
  putText(out, m.fromName);
  putText(out, m.fromAddress);
  putText(out, m.creatorName);
  putText(out, m.creatorAddress);
  put(out, static_cast<std::uint64_t>(m.recipients.size()));
  for (const RecipientRecord& r : m.recipients) {
    put(out, r.kind);
    putText(out, r.name);
    putText(out, r.address);
    put(out, r.secondList);
  }
  putOptional(out, m.created);
  putOptional(out, m.received);
  putOptional(out, m.replyCount);
  put(out, static_cast<std::uint64_t>(m.items.size()));
  for (const ItemRecord& item : m.items) {
    put(out, item.itemType);
    putText(out, item.typeName);
    putText(out, item.subject);
    putText(out, item.fileName);
    putText(out, item.pathName);
    put(out, item.size);
  }
  put(out, static_cast<std::uint64_t>(m.texts.size()));
  for (std::string_view text : m.texts) putText(out, text);
  put(out, m.textsRead);
}

// The record of putRecord, its texts views into the batch; the vectors of
// m are reused.
void getRecord(Reader& in, MessageRecord& m) {
  m.kind = in.get<FileType>();
  m.position = in.get<std::uint32_t>();
  m.forum = in.text();
  m.section = in.text();
  m.messageId = in.optional<std::uint32_t>();
  m.parentId = in.optional<std::uint32_t>();
  m.threadId = in.optional<std::uint32_t>();
  m.emailMessageId = in.text();
  m.emailInReplyTo = in.text();
  m.subject = in.text();
  m.fromName = in.text();
  m.fromAddress = in.text();
  m.creatorName = in.text();
  m.creatorAddress = in.text();
  // Elements kept from the message before still hold its values and views, so the loop must set
  // every field of each one.
  m.recipients.resize(static_cast<std::size_t>(in.get<std::uint64_t>()));
  for (RecipientRecord& r : m.recipients) {
    r.kind = in.get<RecipientKind>();
    r.name = in.text();
    r.address = in.text();
    r.secondList = in.get<bool>();
  }
  m.created = in.optional<DateStamp>();
  m.received = in.optional<DateStamp>();
  m.replyCount = in.optional<int>();
  m.items.resize(static_cast<std::size_t>(in.get<std::uint64_t>()));
  for (ItemRecord& item : m.items) {
    item.itemType = in.get<std::uint8_t>();
    item.typeName = in.text();
    item.subject = in.text();
    item.fileName = in.text();
    item.pathName = in.text();
    item.size = in.get<std::uint32_t>();
  }
  m.texts.resize(static_cast<std::size_t>(in.get<std::uint64_t>()));
  for (std::string_view& text : m.texts) text = in.text();
  m.textsRead = in.get<bool>();
}

}  // namespace

void runTogether(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::thread> threads;
  // With the room made beforehand, emplace_back() need not grow the vector, so an exception there
  // means that the task was not started and can run here without running twice.
  threads.reserve(tasks.size());
  for (std::size_t i = 1; i < tasks.size(); ++i) {
    try {
      threads.emplace_back(tasks[i]);
    } catch (const std::exception&) {
      tasks[i]();  // no thread to be had: done here
    }
  }
  // The first task always runs on the calling thread: four tasks need three more threads.
  if (!tasks.empty()) tasks.front()();
  for (std::thread& thread : threads) thread.join();
}

HtmlPageThread::HtmlPageThread(ArchiveFolder& folder, Write write)
    : page_(folder), write_(std::move(write)) {}

HtmlPageThread::~HtmlPageThread() {
  // A run that ends before its pages are written: the thread stops at once.
  failed_ = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HtmlPageThread::begin() {
  if (settled_) return;
  batch_.bytes.push_back(kBegin);
}

// Copies the texts, since the caller's views do not outlast the call. The size is looked at only
// after a whole message, so a batch may exceed kBatchSize by its last one but never cuts an event
// in two.
void HtmlPageThread::add(const MessageRecord& m, std::uint64_t date) {
  if (settled_ || failed_) return;
  batch_.bytes.push_back(kMessage);
  put(batch_.bytes, date);
  putRecord(batch_.bytes, m);
  if (batch_.bytes.size() >= kBatchSize) hand();
}

void HtmlPageThread::end(HtmlPageOrder order) {
  if (settled_) return;
  batch_.bytes.push_back(kEnd);
  // An order holds strings and cannot be copied as bytes, so the event carries its index in the
  // batch's orders: the third file to end in a batch writes 2.
  put(batch_.bytes, static_cast<std::uint64_t>(batch_.orders.size()));
  batch_.orders.push_back(std::move(order));
  if (batch_.bytes.size() >= kBatchSize) hand();
}

// Gives the filled batch to the thread, which the first call starts, and waits while two are
// queued. With one being filled and one being worked on, about four batches are in memory at most
// while the pages succeed.
void HtmlPageThread::hand() {
  if (batch_.bytes.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !closing_) {
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::exception&) {
      // No thread to be had: the pages are made here, as the run goes.
      lock.unlock();
      // page_ keeps its messages between batches, so a file half done here can go on in a later
      // call, which tries again to start the thread.
      run(batch_);
      batch_.bytes.clear();
      batch_.orders.clear();
      return;
    }
  }
  // A failure also ends the wait, so that the run is not held up by pages that will not be made.
  changed_.wait(lock, [&] { return waiting_.size() < kBatchesWaiting || failed_; });
  waiting_.push_back(std::move(batch_));
  batch_ = Batch{};
  if (!spare_.empty()) {
    batch_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
}

void HtmlPageThread::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
    // Reached with an empty queue only when closing_ is set; batches still queued at that point
    // would be taken first.
    if (waiting_.empty()) return;
    Batch batch = std::move(waiting_.front());
    waiting_.pop_front();
    // Set under the same lock that takes the batch out, so settle() cannot find the queue empty
    // and the thread idle while a batch is still to be run.
    working_ = true;
    lock.unlock();
    // The queue has a free place now, which hand() may be waiting for. One condition serves
    // hand(), work() and settle(), hence notify_all().
    changed_.notify_all();
    run(batch);
    // Cleared only after run(), because record_ holds views into these bytes.
    batch.bytes.clear();
    batch.orders.clear();
    lock.lock();
    working_ = false;
    if (spare_.size() < kBatchesWaiting) spare_.push_back(std::move(batch));
    changed_.notify_all();
  }
}

// Replays one batch. A file may span several, so page_ is left as it is at the end of a batch.
// After a failure the loop stops, and later batches are passed over unread.
void HtmlPageThread::run(Batch& batch) {
  Reader in(batch.bytes);
  while (!in.done() && !failed_) {
    switch (in.get<char>()) {
      case kBegin: page_.clear(); break;
      case kMessage: {
        const auto date = in.get<std::uint64_t>();
        getRecord(in, record_);
        if (!page_.add(record_, date)) {
          int expected = 0;
          // Only the first reason is kept: the exchange succeeds just while error_ is 0.
          error_.compare_exchange_strong(expected, errno);
          failed_ = true;
        }
        break;
      }
      case kEnd: {
        const HtmlPageOrder& order = batch.orders[static_cast<std::size_t>(in.get<std::uint64_t>())];
        if (!write_(page_, order)) failed_ = true;
        page_.clear();
        break;
      }
      default: failed_ = true; break;  // not a batch of this class
    }
  }
}

bool HtmlPageThread::settle() {
  if (!settled_) {
    settled_ = true;
    if (!failed_) hand();
    std::unique_lock<std::mutex> lock(mutex_);
    // Without a thread there is nothing to wait for, as hand() has then run the batches itself.
    // The thread is not ended here but sleeps until the destructor joins it.
    changed_.wait(lock, [&] { return (waiting_.empty() && !working_) || !thread_.joinable(); });
    // The batches' memory goes back for the indexes written next.
    batch_ = Batch{};
    std::vector<Batch>().swap(spare_);
    lock.unlock();
    // The thread has no batch left and gets no more, so page_ can be touched from this side.
    page_.clear();
  }
  return !failed_;
}

}  // namespace fileclerk
