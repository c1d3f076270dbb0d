// Writing the page of one file of the HTML archive. Every text from a file
// or a path goes through html_text's escaping; the markup around it and
// every link are made here from numbers and fixed words only.
#include "export/html_file_page.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "export/html_index_pages.h"
#include "export/html_text.h"
#include "platform/platform.h"

namespace fileclerk {

namespace {

// The messages of a page wait in memory up to this size, then in a scratch file.
constexpr std::size_t kBodyInMemory = 1u << 20;
// What the tree keeps of each message's subject (as the indexes keep).
constexpr std::size_t kTreeSubjectKept = 120;
// What a thread's reply tree holds. Every message of the file (the page
// holds them all anyway) and every name whole: the map's limits come from
// the lines of a report, not from a page. The depth is bounded to keep the
// nesting safe to render: each level is a list and an item inside the
// four elements around the tree, and browsers stop nesting at some depth
// (Chromium's parser at 512 elements, beyond which it lays a deeper tree
// out flat; engines differ in how deep their layout goes). 90 levels are
// 185 elements deep, and at 1.5em a level 135em wide, scrolled in the
// tree's own box; deeper replies are counted below the tree and shown on
// the page.
constexpr ReplyTreeLimits kTreeLimits{std::numeric_limits<std::size_t>::max(), 90,
                                      std::numeric_limits<std::size_t>::max()};

// "1 finding", "3 findings".
std::string findingsCount(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " finding" : " findings");
}

// One "<dt>label</dt><dd>text</dd>" line of a header list; nothing for an
// empty text.
void headLine(std::string& out, std::string_view label, std::string_view cabinetText) {
  if (cabinetText.empty()) return;
  out.append("<dt>").append(label).append("</dt><dd>");
  appendHtmlCabinetLine(out, cabinetText);
  out.append("</dd>\n");
}

void plainHeadLine(std::string& out, std::string_view label, std::string_view safeText) {
  out.append("<dt>").append(label).append("</dt><dd>").append(safeText).append("</dd>\n");
}

// "Name (address)" as text: an address is never a link.
void party(std::string& out, std::string_view name, std::string_view address) {
  appendHtmlCabinetLine(out, name);
  if (!address.empty()) {
    out.append(name.empty() ? "(" : " (");
    appendHtmlCabinetLine(out, address);
    out.push_back(')');
  }
}

void partyLine(std::string& out, std::string_view label, std::string_view name,
               std::string_view address) {
  if (name.empty() && address.empty()) return;
  out.append("<dt>").append(label).append("</dt><dd>");
  party(out, name, address);
  out.append("</dd>\n");
}

void dateLine(std::string& out, std::string_view label, const std::optional<DateStamp>& stamp) {
  if (!stamp) return;
  const std::uint64_t key = htmlDateKey(stamp);
  plainHeadLine(out, label, key != 0 ? htmlDateText(key) : "no valid date");
}

// The text of a message in a block that keeps its line breaks. The line
// feed after <pre> is dropped by every HTML parser, so that a text that
// starts with a blank line keeps it.
void textBlock(std::string& out, std::string_view text) {
  out.append("<pre class=\"text\">\n");
  appendHtmlCabinetText(out, text);
  out.append("</pre>\n");
}

// One finding as a list item: its place in the file, then its text.
void findingItem(std::string& out, const Finding& f) {
  out.append("<li><span class=\"place\">");
  if (f.message != 0) out.append("message ").append(htmlNumber(f.message)).append(", ");
  if (f.item != 0) out.append("item ").append(htmlNumber(f.item)).append(", ");
  out.append("byte offset ").append(htmlNumber(f.offset)).append("</span>: ");
  appendHtmlEscaped(out, f.text);
  out.append("</li>\n");
}

// The findings of one severity as a list; "and N more" for those not kept.
void findingList(std::string& out, const Findings& findings, Severity severity,
                 std::uint64_t noticed) {
  out.append("<ul class=\"findings\">\n");
  std::uint64_t listed = 0;
  for (const Finding& f : findings.list()) {
    if (f.severity != severity) continue;
    findingItem(out, f);
    ++listed;
  }
  if (noticed > listed) out.append("<li>and ").append(htmlNumber(noticed - listed)).append(" more</li>\n");
  out.append("</ul>\n");
}

// What a damaged file's page says about what could be read and what not.
void damageNotice(std::string& out, const HtmlFileEntry& file, const Findings* findings) {
  out.append("<section class=\"damage\">\n<h2>This file is damaged</h2>\n<p>Status: ");
  out.append(fileStatusMessage(file.status));
  out.append("</p>\n<p>What could be read: ");
  if (file.messages == 0)
    out.append("no message.");
  else
    out.append(htmlNumber(file.messages)).append(file.messages == 1 ? " message, shown below." : " messages, shown below.");
  out.append("</p>\n<p>What is missing: ");
  switch (file.status) {
    case STATUS_HEADER_ERROR:
      out.append("the file's header could not be read, so nothing behind it could be either.");
      break;
    case STATUS_BODY_ERROR: {
      // An item of a message that is shown (an e-mail's) is named by the
      // last damage found in an item, which is where the reading stopped;
      // otherwise it is the text of the message after the last one shown
      // that could not be read.
      const Finding* item = nullptr;
      if (findings != nullptr) {
        for (const Finding& f : findings->list()) {
          if (f.severity == Severity::Damage && f.item != 0 && f.message != 0 &&
              f.message <= file.messages)
            item = &f;
        }
      }
      if (item != nullptr) {
        out.append("item ").append(htmlNumber(item->item)).append(" of message ");
        out.append(htmlNumber(item->message));
        out.append(" could not be read; the message is shown without it, and nothing after it in the file is.");
      } else {
        out.append("the text of message ");
        out.append(htmlNumber(file.messages + 1u));
        out.append(" could not be read; that message and everything after it in the file are not shown.");
      }
      break;
    }
    case STATUS_OPEN_ERROR:
    case STATUS_NOT_FOUND: out.append("the file could not be opened; nothing of it is shown."); break;
    default:
      if (file.damageFindings != 0)
        out.append("what the damage below names; everything the file still holds is shown.");
      else
        out.append("what follows the last message shown.");
      break;
  }
  if (file.readFailed)
    out.append(" A read error kept the rest of the file from being read; it may be whole.");
  out.append("</p>\n");
  if (findings != nullptr && file.damageFindings != 0) {
    out.append("<h3>Damage (").append(findingsCount(file.damageFindings)).append(")</h3>\n");
    findingList(out, *findings, Severity::Damage, file.damageFindings);
  }
  out.append("</section>\n");
}

// What is unusual about a file (damaged or not): less prominent than damage,
// as such files may well be whole.
void unusualNotice(std::string& out, const HtmlFileEntry& file, const Findings& findings) {
  out.append("<section class=\"unusual\">\n<h2>Unusual (");
  out.append(findingsCount(file.unusualFindings));
  out.append(")</h2>\n<p>What the records allow but is out of the ordinary, or beyond what is "
             "read; the file may be whole.</p>\n");
  findingList(out, findings, Severity::Unusual, file.unusualFindings);
  out.append("</section>\n");
}

// Levels of the tree from this one on are not indented further, so that a
// deep reply keeps room for its name; each says its level instead.
constexpr int kTreeIndentedLevels = 6;

// What the tree and the links between messages know of each entry.
struct TreeFacts {
  const ReplyTree& tree;
  const std::vector<std::uint64_t>& dates;
  const std::vector<std::uint32_t>& positions;
  const std::vector<std::uint32_t>& subjectAt;
  const std::string& subjects;

  std::string_view subject(std::size_t index) const {
    if (index >= subjectAt.size()) return {};
    const std::size_t end = index + 1 < subjectAt.size() ? subjectAt[index + 1] : subjects.size();
    return std::string_view(subjects).substr(subjectAt[index], end - subjectAt[index]);
  }
  std::uint32_t position(std::size_t index) const {
    return index < positions.size() ? positions[index] : static_cast<std::uint32_t>(index + 1);
  }
  /// The entry of the message that index replies to, or npos.
  std::size_t parent(std::size_t index) const {
    const std::uint32_t id = tree.entry(index).parentId;
    return id == 0 ? ReplyTree::npos : tree.find(id);
  }
};

// "message 3 by Name" as a link to the message.
void messageLink(std::string& out, const TreeFacts& facts, std::size_t index) {
  out.append("<a href=\"#m").append(htmlNumber(facts.position(index))).append("\">message ");
  out.append(htmlNumber(facts.position(index))).append("</a>");
  const std::string_view name = facts.tree.name(index);
  if (!name.empty()) {
    out.append(" by ");
    appendHtmlCabinetLine(out, name);
  }
}

// The reply tree of a thread as nested lists, from the tree's walk: the
// levels are entered one at a time and left any number at once. The page is
// written as the walk goes, as a tree holds every message of its thread.
// Each entry gives the author, the subject where it is not the one of the
// message it replies to, and the date.
class TreeWriter final : public ReplyTreeVisitor {
 public:
  TreeWriter(const TreeFacts& facts, std::string_view threadSubject, HtmlPage& page)
      : facts_(facts), threadSubject_(htmlSubjectKey(threadSubject)), page_(page),
        out_(page.text()), inTree_(facts.tree.size(), 0) {}

  void node(std::size_t index, int depth, bool) override {
    if (depth > depth_) {
      out_.append(depth_ == 0 ? "<ul class=\"tree\">\n" : "\n<ul>\n");
      depth_ = depth;
    } else {
      out_.append("</li>\n");
      for (; depth_ > depth; --depth_) out_.append("</ul></li>\n");
    }
    ++visited_;
    inTree_[index] = 1;
    out_.append("<li id=\"t").append(htmlNumber(index + 1)).append("\"><a href=\"#m");
    out_.append(htmlNumber(facts_.position(index))).append("\">");
    const std::string_view name = facts_.tree.name(index);
    if (name.empty())
      out_.append("(no name)");
    else
      appendHtmlCabinetLine(out_, name);
    out_.append("</a>");
    const std::string_view subject = facts_.subject(index);
    const std::size_t parent = facts_.parent(index);
    const std::string key = htmlSubjectKey(subject);
    const bool differs = parent == ReplyTree::npos ? key != threadSubject_
                                                   : key != htmlSubjectKey(facts_.subject(parent));
    if (differs && !subject.empty()) {
      out_.append(" <span class=\"subject\">");
      appendHtmlCabinetLine(out_, subject);
      out_.append("</span>");
    }
    out_.append(" <span class=\"date\">");
    out_.append(htmlDateText(index < facts_.dates.size() ? facts_.dates[index] : 0, true));
    out_.append("</span>");
    if (depth > kTreeIndentedLevels)
      out_.append(" <span class=\"depth\">level ").append(htmlNumber(static_cast<unsigned>(depth))).append("</span>");
    page_.flush();
  }

  void close() {
    for (; depth_ > 0; --depth_) out_.append("</li>\n</ul>\n");
  }
  std::size_t visited() const { return visited_; }
  const std::vector<char>& inTree() const { return inTree_; }

 private:
  const TreeFacts& facts_;
  std::string threadSubject_;
  HtmlPage& page_;
  std::string& out_;
  int depth_ = 0;
  std::size_t visited_ = 0;
  std::vector<char> inTree_;
};

std::vector<char> writeTree(HtmlPage& page, const TreeFacts& facts, std::string_view threadSubject,
                            std::uint32_t messages) {
  std::string& out = page.text();
  out.append("<section class=\"tree\">\n<h2>Reply tree</h2>\n<p>");
  out.append(htmlNumber(facts.tree.size())).append(" messages in the tree.</p>\n");
  TreeWriter writer(facts, threadSubject, page);
  facts.tree.walk(writer);
  writer.close();
  const std::size_t left = messages - writer.visited();
  if (left != 0) {
    out.append("<p class=\"note\">").append(htmlNumber(left));
    out.append(left == 1 ? " message is" : " messages are");
    out.append(" not in the tree: it replies in a loop of replies, or lies deeper than the ");
    out.append(htmlNumber(static_cast<unsigned long long>(facts.tree.limits().depth)));
    out.append(" levels drawn. All messages are below.</p>\n");
  }
  out.append("</section>\n");
  return writer.inTree();
}

// The links of a message of the tree: to the message it replies to, to its
// replies, and to its entry in the tree.
void messageLinks(std::string& out, const TreeFacts& facts, std::size_t index, bool inTree) {
  out.append("<ul class=\"links\">\n");
  // A message that names itself as its parent replies to none and is no
  // reply of its own.
  const std::size_t parent = facts.parent(index);
  if (parent != ReplyTree::npos && parent != index) {
    out.append("<li>In reply to ");
    messageLink(out, facts, parent);
    out.append("</li>\n");
  }
  bool replies = false;
  for (std::uint32_t id = facts.tree.entry(index).firstChildId; id != 0;) {
    const std::size_t child = facts.tree.find(id);
    if (child == ReplyTree::npos) break;
    id = facts.tree.entry(child).nextSiblingId;
    if (child == index) continue;
    out.append(replies ? ", " : "<li>Replies: ");
    replies = true;
    messageLink(out, facts, child);
  }
  out.append(replies ? "</li>\n" : "<li>No replies</li>\n");
  if (inTree) {
    out.append("<li><a href=\"#t").append(htmlNumber(index + 1)).append("\">Its place in the tree</a></li>\n");
  }
  out.append("</ul>\n");
}

// The article of one message; threadSubject is the subject of the first
// message of the file.
void appendMessage(std::string& out, const MessageRecord& m, std::string& scratch,
                   std::string_view threadSubject) {
  std::string anchor(1, 'm');
  anchor += htmlNumber(m.position);
  out.append("<article class=\"message\" id=\"").append(anchor).append("\">\n<h2>");
  if (m.kind == FILE_FORUM_THREAD) {
    out.append("<a href=\"#").append(anchor).append("\">Message ").append(htmlNumber(m.position));
    out.append("</a>");
    if (!m.fromName.empty()) {
      out.append(": ");
      appendHtmlCabinetLine(out, m.fromName);
    }
  } else if (m.subject.empty()) {
    out.append("(no subject)");
  } else {
    appendHtmlCabinetLine(out, m.subject);
  }
  out.append("</h2>\n<dl class=\"head\">\n");
  // A message of a thread names its subject where it is not the thread's.
  if (m.kind != FILE_FORUM_THREAD || htmlSubjectKey(m.subject) != htmlSubjectKey(threadSubject))
    headLine(out, "Subject", m.subject);
  if (m.kind == FILE_FORUM_MESSAGE) {
    headLine(out, "Forum", m.forum);
    headLine(out, "Section", m.section);
  }
  partyLine(out, "From", m.fromName, m.fromAddress);
  for (const RecipientRecord& r : m.recipients) {
    const std::string_view label = r.kind == RecipientKind::Cc    ? "Cc"
                                   : r.kind == RecipientKind::Bcc ? "Bcc"
                                                                  : "To";
    partyLine(out, label, r.name, r.address);
  }
  dateLine(out, "Created", m.created);
  dateLine(out, "Received", m.received);
  if (m.replyCount) plainHeadLine(out, "Replies", htmlNumber(static_cast<unsigned long long>(std::max(0, *m.replyCount))));
  if (m.kind == FILE_FORUM_THREAD) {
    if (m.messageId) plainHeadLine(out, "Message id", htmlNumber(*m.messageId));
    if (m.parentId && *m.parentId != 0) plainHeadLine(out, "Reply to id", htmlNumber(*m.parentId));
  }
  for (const ItemRecord& item : m.items) {
    out.append("<dt>Item</dt><dd>");
    appendHtmlCabinetLine(out, item.typeName);
    if (!item.subject.empty()) {
      out.append(": ");
      appendHtmlCabinetLine(out, item.subject);
    }
    if (!item.fileName.empty()) {
      out.append(", file ");
      appendHtmlCabinetLine(out, item.fileName);
    }
    out.append(", ").append(htmlNumber(item.size)).append(" bytes</dd>\n");
  }
  out.append("</dl>\n");
  if (m.textsRead) {
    if (m.kind == FILE_EMAIL) {
      scratch.clear();
      joinTexts(m, scratch);
      textBlock(out, scratch);
    } else if (!m.texts.empty()) {
      textBlock(out, m.texts.front());
    }
  }
  out.append("</article>\n");
}

}  // namespace

std::string htmlFileTitle(std::size_t index, std::string_view path) {
  std::string title = htmlNumber(index + 1) + ". ";
  appendHtmlLineCut(title, lastPathPart(path), 60);
  return title;
}

std::string htmlFilePageTitle(const HtmlFileEntry& entry, bool short_) {
  constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  auto title = [&](std::size_t subject, std::size_t name) {
    std::string text;
    if (isCabinetKind(entry.kind)) {
      if (entry.subject.empty())
        text.append("(no subject)");
      else
        appendHtmlLineCut(text, entry.subject, subject, HtmlSource::Cp1252);
      text.append(" &#8212; ");
    }
    appendHtmlLineCut(text, lastPathPart(entry.path), name);
    return text;
  };
  if (!short_) return title(kAll, kAll);
  // A title in at most 70 bytes as written (checkers count the references
  // as written): less of the subject until it fits.
  std::string text;
  for (std::size_t subject = 50; subject > 0; subject -= 5) {
    text = title(subject, 16);
    if (text.size() <= 70) break;
  }
  return text;
}

HtmlFilePage::HtmlFilePage(ArchiveFolder& folder) : folder_(folder), tree_(kTreeLimits) {}

HtmlFilePage::~HtmlFilePage() {
  if (spillFd_ >= 0) platform::closeFile(spillFd_);
}

void HtmlFilePage::clear() {
  tree_.clear();
  treeDates_.clear();
  treePositions_.clear();
  subjectAt_.clear();
  subjects_.clear();
  slots_.clear();
  firstSubject_.clear();
  messages_ = 0;
  body_.clear();
  spilled_ = 0;
  if (spillFd_ >= 0) {
    platform::closeFile(spillFd_);
    spillFd_ = -1;
  }
}

bool HtmlFilePage::spill() {
  bool ok = true;
  if (spillFd_ < 0) spillFd_ = folder_.scratch();
  std::string_view rest = body_;
  while (spillFd_ >= 0 && !rest.empty()) {
    const std::int64_t n = platform::writeSome(spillFd_, rest.data(), rest.size());
    if (n <= 0) {
      ok = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
    spilled_ += static_cast<std::uint64_t>(n);
  }
  if (spillFd_ < 0) ok = false;
  body_.clear();
  return ok;
}

bool HtmlFilePage::add(const MessageRecord& m, std::uint64_t date) {
  if (messages_++ == 0) firstSubject_ = std::string(m.subject);
  std::size_t entry = ReplyTree::npos;
  if (m.kind == FILE_FORUM_THREAD && m.messageId) {
    // A message that does not fit is left out of the tree, not out of the
    // page. (The view hands on each id once, so every message added is a
    // new entry; the facts follow the entries all the same.)
    if (tree_.add(*m.messageId, m.parentId.value_or(0), m.fromName) &&
        treeDates_.size() < tree_.size()) {
      entry = treeDates_.size();
      treeDates_.push_back(date);
      treePositions_.push_back(m.position);
      subjectAt_.push_back(static_cast<std::uint32_t>(subjects_.size()));
      subjects_.append(m.subject.substr(0, kTreeSubjectKept));
    }
  }
  appendMessage(body_, m, scratch_, firstSubject_);
  if (entry != ReplyTree::npos) {
    // The links of the message go in before the end of its article, once
    // the whole tree is known.
    constexpr std::string_view kEnd = "</article>\n";
    slots_.push_back(Slot{spilled_ + body_.size() - kEnd.size(), static_cast<std::uint32_t>(entry)});
  }
  return body_.size() < kBodyInMemory || spill();
}

bool HtmlFilePage::write(HtmlPage& page, const HtmlFileEntry& entry, const Findings* findings) {
  std::string& out = page.text();
  out.append("<dl class=\"file\">\n");
  std::string path;
  appendHtmlEscaped(path, entry.path);
  plainHeadLine(out, "File", path);
  plainHeadLine(out, "Kind", htmlKindTitle(entry.kind));
  if (entry.kind == FILE_FORUM_THREAD) {
    headLine(out, "Forum", entry.forum);
    headLine(out, "Section", entry.section);
    headLine(out, "Subject", entry.subject);
  }
  if (isCabinetKind(entry.kind)) {
    plainHeadLine(out, "Messages", htmlNumber(entry.messages));
    if (entry.firstDate != 0) {
      std::string dates = htmlDateText(entry.firstDate);
      if (entry.lastDate != entry.firstDate) dates.append(" to ").append(htmlDateText(entry.lastDate));
      plainHeadLine(out, "Dates", dates);
    }
  }
  plainHeadLine(out, "Status", fileStatusMessage(entry.status));
  // A forum message's thread has a page that joins its messages, whichever
  // files hold them.
  if (entry.kind == FILE_FORUM_MESSAGE && entry.threadId != 0 && entry.messages != 0) {
    out.append("<dt>Thread</dt><dd><a href=\"").append(htmlThreadPageName(entry.forum, entry.threadId));
    out.append("\">The whole thread</a> (id ").append(htmlNumber(entry.threadId)).append(")</dd>\n");
  }
  out.append("</dl>\n");
  if (!isCabinetKind(entry.kind)) {
    out.append(entry.kind == FILE_CANNOT_OPEN
                   ? "<p class=\"notice\">The file could not be opened; nothing of it is shown.</p>\n"
                   : "<p class=\"notice\">This is no filing-cabinet file; nothing of it is shown.</p>\n");
  } else {
    if (isDamaged(entry)) damageNotice(out, entry, findings);
    if (findings != nullptr && entry.unusualFindings != 0) unusualNotice(out, entry, *findings);
  }
  std::vector<char> inTree;
  const TreeFacts facts{tree_, treeDates_, treePositions_, subjectAt_, subjects_};
  if (entry.kind == FILE_FORUM_THREAD && entry.messages != 0) {
    tree_.link();
    inTree = writeTree(page, facts, firstSubject_, entry.messages);
  }
  page.flush();
  // The messages, with the links of each message of the tree put in.
  const std::uint64_t total = spilled_ + body_.size();
  std::uint64_t at = 0;
  for (const Slot& slot : slots_) {
    if (!copyBody(page, at, slot.at)) return false;
    at = slot.at;
    messageLinks(page.text(), facts, slot.entry, slot.entry < inTree.size() && inTree[slot.entry] != 0);
  }
  return copyBody(page, at, total);
}

// The part [from, to) of the messages' part of the page: what waited in the
// scratch file, then what is in memory.
bool HtmlFilePage::copyBody(HtmlPage& page, std::uint64_t from, std::uint64_t to) {
  std::string& block = page.text();
  while (from < to && from < spilled_) {
    if (!page.ok()) return true;
    page.flush(true);
    block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::min(to, spilled_) - from, 256 * 1024)));
    const std::int64_t n = platform::readAt(spillFd_, block.data(), block.size(), from);
    if (n <= 0) {
      // What was made room for holds nothing read: it stays out of the page.
      block.clear();
      return false;
    }
    block.resize(static_cast<std::size_t>(n));
    from += static_cast<std::uint64_t>(n);
    page.flush(true);
  }
  if (from < to) {
    block.append(body_, static_cast<std::size_t>(from - spilled_), static_cast<std::size_t>(to - from));
    page.flush();
  }
  return true;
}

void writePlaceholderPage(HtmlPage& page) {
  page.text().append("<p class=\"notice\">The run stopped before this file was read.</p>\n");
}

}  // namespace fileclerk
