// Writing the page of one file of the HTML archive. Every text from a file
// or a path goes through html_text's escaping; the markup around it and
// every link are made here from numbers and fixed words only.
#include "export/html_file_page.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "export/html_text.h"

namespace fileclerk {

namespace {

// The messages of a page wait in memory up to this size, then in a scratch file.
constexpr std::size_t kBodyInMemory = 1u << 20;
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
  appendHtmlCabinetText(out, cabinetText);
  out.append("</dd>\n");
}

void plainHeadLine(std::string& out, std::string_view label, std::string_view safeText) {
  out.append("<dt>").append(label).append("</dt><dd>").append(safeText).append("</dd>\n");
}

// "Name (address)" as text: an address is never a link.
void party(std::string& out, std::string_view name, std::string_view address) {
  appendHtmlCabinetText(out, name);
  if (!address.empty()) {
    out.append(name.empty() ? "(" : " (");
    appendHtmlCabinetText(out, address);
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

// The reply tree of a thread as nested lists, from the tree's walk: the
// levels are entered one at a time and left any number at once. The page is
// written as the walk goes, as a tree holds every message of its thread.
class TreeWriter final : public ReplyTreeVisitor {
 public:
  TreeWriter(const ReplyTree& tree, const std::vector<std::uint64_t>& dates, HtmlPage& page)
      : tree_(tree), dates_(dates), page_(page), out_(page.text()) {}

  void node(std::size_t index, int depth, bool) override {
    if (depth > depth_) {
      out_.append(depth_ == 0 ? "<ul class=\"tree\">\n" : "\n<ul>\n");
      depth_ = depth;
    } else {
      out_.append("</li>\n");
      for (; depth_ > depth; --depth_) out_.append("</ul></li>\n");
    }
    ++visited_;
    out_.append("<li><a href=\"#m").append(htmlNumber(index + 1)).append("\">");
    const std::string_view name = tree_.name(index);
    if (name.empty())
      out_.append("(no name)");
    else
      appendHtmlCabinetText(out_, name);
    out_.append("</a> <span class=\"date\">");
    out_.append(htmlDateText(index < dates_.size() ? dates_[index] : 0, true));
    out_.append("</span>");
    page_.flush();
  }

  void close() {
    for (; depth_ > 0; --depth_) out_.append("</li>\n</ul>\n");
  }
  std::size_t visited() const { return visited_; }

 private:
  const ReplyTree& tree_;
  const std::vector<std::uint64_t>& dates_;
  HtmlPage& page_;
  std::string& out_;
  int depth_ = 0;
  std::size_t visited_ = 0;
};

void writeTree(HtmlPage& page, const ReplyTree& tree, const std::vector<std::uint64_t>& dates,
               std::uint32_t messages) {
  std::string& out = page.text();
  out.append("<section class=\"tree\">\n<h2>Reply tree</h2>\n<p>");
  out.append(htmlNumber(tree.size())).append(" messages in the tree.</p>\n");
  TreeWriter writer(tree, dates, page);
  tree.walk(writer);
  writer.close();
  const std::size_t left = messages - writer.visited();
  if (left != 0) {
    out.append("<p class=\"note\">").append(htmlNumber(left));
    out.append(left == 1 ? " message is" : " messages are");
    out.append(" not in the tree: it replies in a loop of replies, or lies deeper than the ");
    out.append(htmlNumber(static_cast<unsigned long long>(tree.limits().depth)));
    out.append(" levels drawn. All messages are below.</p>\n");
  }
  out.append("</section>\n");
}

// The article of one message.
void appendMessage(std::string& out, const MessageRecord& m, std::string& scratch) {
  std::string anchor(1, 'm');
  anchor += htmlNumber(m.position);
  out.append("<article class=\"message\" id=\"").append(anchor).append("\">\n<h2>");
  if (m.kind == FILE_FORUM_THREAD) {
    out.append("<a href=\"#").append(anchor).append("\">Message ").append(htmlNumber(m.position));
    out.append("</a>");
    if (!m.fromName.empty()) {
      out.append(": ");
      appendHtmlCabinetText(out, m.fromName);
    }
  } else if (m.subject.empty()) {
    out.append("(no subject)");
  } else {
    appendHtmlCabinetText(out, m.subject);
  }
  out.append("</h2>\n<dl class=\"head\">\n");
  if (m.kind != FILE_FORUM_THREAD) headLine(out, "Subject", m.subject);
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
    appendHtmlCabinetText(out, item.typeName);
    if (!item.subject.empty()) {
      out.append(": ");
      appendHtmlCabinetText(out, item.subject);
    }
    if (!item.fileName.empty()) {
      out.append(", file ");
      appendHtmlCabinetText(out, item.fileName);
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
  appendHtmlEscaped(title, lastPathPart(path));
  return title;
}

HtmlFilePage::HtmlFilePage(ArchiveFolder& folder) : folder_(folder), tree_(kTreeLimits) {}

HtmlFilePage::~HtmlFilePage() {
  if (spillFd_ >= 0) ::close(spillFd_);
}

void HtmlFilePage::clear() {
  tree_.clear();
  treeDates_.clear();
  body_.clear();
  spilled_ = 0;
  if (spillFd_ >= 0) {
    ::close(spillFd_);
    spillFd_ = -1;
  }
}

bool HtmlFilePage::spill() {
  bool ok = true;
  if (spillFd_ < 0) spillFd_ = folder_.scratch();
  std::string_view rest = body_;
  while (spillFd_ >= 0 && !rest.empty()) {
    const ssize_t n = ::write(spillFd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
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
  if (m.kind == FILE_FORUM_THREAD && m.messageId) {
    // A message that does not fit is left out of the tree, not out of the
    // page. (The view hands on each id once, so every message added is a
    // new entry; the dates follow the entries all the same.)
    if (tree_.add(*m.messageId, m.parentId.value_or(0), m.fromName) &&
        treeDates_.size() < tree_.size())
      treeDates_.push_back(date);
  }
  appendMessage(body_, m, scratch_);
  return body_.size() < kBodyInMemory || spill();
}

bool HtmlFilePage::write(HtmlPage& page, const HtmlFileEntry& entry, const Findings* findings) {
  bool ok = true;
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
  out.append("</dl>\n");
  if (!isCabinetKind(entry.kind)) {
    out.append(entry.kind == FILE_CANNOT_OPEN
                   ? "<p class=\"notice\">The file could not be opened; nothing of it is shown.</p>\n"
                   : "<p class=\"notice\">This is no filing-cabinet file; nothing of it is shown.</p>\n");
  } else {
    if (isDamaged(entry)) damageNotice(out, entry, findings);
    if (findings != nullptr && entry.unusualFindings != 0) unusualNotice(out, entry, *findings);
  }
  if (entry.kind == FILE_FORUM_THREAD && entry.messages != 0) {
    tree_.link();
    writeTree(page, tree_, treeDates_, entry.messages);
  }
  page.flush();
  // The messages: what waited in the scratch file, then what is in memory.
  if (spillFd_ >= 0) {
    page.flush(true);
    std::uint64_t at = 0;
    std::string& block = page.text();
    while (at < spilled_ && page.ok()) {
      block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(spilled_ - at, 256 * 1024)));
      const ssize_t n = ::pread(spillFd_, block.data(), block.size(), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // What was made room for holds nothing read: it stays out of the page.
        block.clear();
        ok = false;
        break;
      }
      block.resize(static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
      page.flush(true);
    }
  }
  out.append(body_);
  return ok;
}

void writePlaceholderPage(HtmlPage& page) {
  page.text().append("<p class=\"notice\">The run stopped before this file was read.</p>\n");
}

}  // namespace fileclerk
