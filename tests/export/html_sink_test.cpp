// Tests of the HTML archive: the escaping and the page names, and whole runs
// of the program: text from files never becomes markup, the reply tree is
// the map's within the archive's limits, the folder holds nothing stale and
// nothing foreign is touched, and damaged files say so.
#include "export/html_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/html_fixtures.h"
#include "export/html_text.h"
#include "report/charset.h"
#include "support/test_support.h"
#include "writer/cabinet_writer.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

TEST(HtmlEscape, EveryByteBecomesText) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"plain", "abc 123", "abc 123"},
      {"markup", "<script>&\"'</script>", "&lt;script&gt;&amp;&quot;&#39;&lt;/script&gt;"},
      {"a reference stays text", "&amp;", "&amp;amp;"},
      {"tab and line feed kept", "a\tb\nc", "a\tb\nc"},
      {"other controls replaced", std::string("a\0b\x1B\r\x7F", 6),
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"C1 control replaced", "\xC2\x81", "\xEF\xBF\xBD"},
      {"well-formed kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"stray continuation", "\x80x", "\xEF\xBF\xBDx"},
      {"cut sequence at the end", "x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendHtmlEscaped(out, c.utf8);
    EXPECT_EQ(out, c.expected) << c.name;
  }
  std::string cabinet;
  // Windows-1252: e acute, the euro sign, an open byte (a C1 control) and a quote.
  appendHtmlCabinetText(cabinet, "\xE9\x80\x81\"");
  EXPECT_EQ(cabinet, "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD&quot;");
}

// Long texts go through the escaping a block at a time: every byte that
// matters, at every place of a block and of the bytes behind the last
// block, against a byte-by-byte reference.
TEST(HtmlEscape, LongTextsAsByteByByte) {
  const std::string alphabet("a \t\n&<>\"'\x01\x7F\xE9\x81\x80Z", 16);
  auto reference = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
          if ((b < 0x20 && c != '\t' && c != '\n') || b == 0x7F || b == 0x81)
            out += "\xEF\xBF\xBD";
          else
            out += cp1252ToUtf8(std::string_view(&c, 1));
      }
    }
    return out;
  };
  std::uint32_t seed = 12345;
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int round = 0; round < 20; ++round) {
      // Mostly plain letters, so that whole blocks pass, with a few bytes
      // that matter.
      std::string text(length, 'x');
      for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 8 == 0) c = alphabet[(seed >> 8) % alphabet.size()];
      }
      std::string out;
      appendHtmlCabinetText(out, text);
      ASSERT_EQ(out, reference(text)) << length << " " << round;
    }
  }
}

TEST(HtmlPageName, BuiltFromTheIndexAndTheLastPartOfThePath) {
  struct Case {
    std::size_t index;
    std::string path;
    std::string expected;
  } cases[] = {
      {3, "cabinet/THREAD.THR", "0003-thread-thr.html"},
      {12345, "x.msg", "12345-x-msg.html"},
      {1, "../../etc/passwd", "0001-passwd.html"},
      {2, "dir/..", "0002-file.html"},
      {2, "/", "0002-file.html"},
      {4, "a<b>&\"c'.THR", "0004-a-b-c-thr.html"},
      {5, "caf\xC3\xA9 .MSG", "0005-caf-msg.html"},
      {6, ".hidden", "0006-hidden.html"},
      {7, std::string(100, 'A'), "0007-" + std::string(40, 'a') + ".html"},
  };
  for (const Case& c : cases) {
    const std::string name = htmlPageName(c.index, c.path);
    EXPECT_EQ(name, c.expected) << c.path;
    EXPECT_TRUE(isArchiveFileName(name)) << name;
  }
  EXPECT_FALSE(isArchiveFileName("../x.html"));
  EXPECT_FALSE(isArchiveFileName(".fileclerk-manifest"));
  EXPECT_FALSE(isArchiveFileName("a/b.html"));
  EXPECT_FALSE(isArchiveFileName("x..html"));
}

// The files of a folder (names without the manifest).
std::set<std::string> filesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Whether name is a page of the message indexes beneath their contents
// pages, whose names come from what the run read.
bool isMessageIndexPage(const std::string& name) {
  static const std::regex kIndexPage(
      R"(^((date|author|authors|subjects|thread)-[a-z0-9-]+\.html|search-[mw]-[a-z0-9]+\.js)$)");
  return std::regex_match(name, kIndexPage);
}

// The files of a folder without the pages of the message indexes, and the
// contents pages and the search that every archive has.
std::set<std::string> filePagesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const std::string& name : filesIn(dir))
    if (!isMessageIndexPage(name) && name != "by-subject.html" && name != "search.html" &&
        name != "search.js")
      names.insert(name);
  return names;
}

// Every tag of a page is one that fileclerk writes, with only the
// attributes it writes, and every link names a page of the archive or an
// anchor: whatever the files held, none of it became markup.
void expectOnlyOwnMarkup(const std::string& page, const std::string& name) {
  static const std::set<std::string> kTags = {
      "!DOCTYPE", "html", "head", "meta", "title", "link", "body", "nav", "ul", "li",
      "a", "main", "h1", "h2", "h3", "dl", "dt", "dd", "section", "p", "pre", "article",
      "span", "table", "thead", "tbody", "tr", "th", "td", "footer", "strong"};
  static const std::regex kTag(R"(<(/?)([!A-Za-z0-9]+)([^<>]*)>)");
  static const std::regex kAttribute(R"re(\s*([a-z-]+)="([^"]*)")re");
  static const std::regex kHref(
      R"(^((index|by-date|by-author|by-subject|search)\.html|style\.css|[0-9]{4,}-[a-z0-9-]+\.html(#m[0-9]+)?|)"
      R"((date|author|authors|subjects|thread)-[a-z0-9-]+\.html|#[matc][0-9]+)$)");
  std::size_t tags = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kTag); it != std::sregex_iterator();
       ++it) {
    ++tags;
    const std::string tag = (*it)[2];
    EXPECT_TRUE(kTags.count(tag)) << name << ": <" << tag;
    std::string attributes = (*it)[3];
    if (tag == "!DOCTYPE") continue;
    std::smatch a;
    while (std::regex_search(attributes, a, kAttribute)) {
      const std::string key = a[1], value = a[2];
      if (key == "href") {
        EXPECT_TRUE(std::regex_match(value, kHref)) << name << ": href=" << value;
      } else if (key == "class" || key == "id" || key == "rel" || key == "lang" ||
                 key == "charset") {
        EXPECT_TRUE(std::regex_match(value, std::regex("^[a-z0-9-]+$"))) << name << ": " << key;
      } else if (key == "http-equiv") {
        EXPECT_EQ(value, "Content-Security-Policy") << name;
      } else if (key == "content" && value.find("-src") != std::string::npos) {
        // The policy of every page but the search: no script at all.
        EXPECT_EQ(value, "default-src 'none'; style-src 'self'; base-uri 'none'") << name;
      } else if (key == "aria-label") {
        EXPECT_TRUE(value == "Archive" || value == "Archive, end of page") << name << ": " << value;
      } else {
        EXPECT_TRUE(key == "name" || key == "content") << name << ": attribute " << key;
      }
      attributes = a.suffix();
    }
    EXPECT_EQ(attributes.find_first_not_of(" "), std::string::npos) << name << ": " << attributes;
  }
  EXPECT_GT(tags, 10u) << name;
  EXPECT_EQ(page.find("javascript:alert(1)\""), std::string::npos);
  EXPECT_EQ(page.find("mailto:"), page.find("mailto:x@example.com")) << name;
}

TEST(HtmlArchive, TextFromFilesNeverBecomesMarkup) {
  TempDir dir;
  const std::string thread = dir.write("HOSTILE.THR", test::hostileThread());
  const std::string mail = dir.write("HOSTILE.MSG", test::hostileEmail());
  // A name with every character that markup gives a meaning to; where the
  // file system takes no < > " in a name (Windows), the two that it takes.
  std::string odd;
  std::string oddAsText = "a&lt;b&gt;&amp;&quot;c&#39;.THR";
  try {
    odd = dir.write("a<b>&\"c'.THR", test::hostileThread());
  } catch (const std::runtime_error&) {
    odd = dir.write("a&b'c.THR", test::hostileThread());
    oddAsText = "a&amp;b&#39;c.THR";
  }
  const std::string site = dir.file("site");
  const test::RunOutcome run = runFileclerk({thread, mail, odd, "--html=" + site});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "3 files and 5 messages written to the archive.\n");
  const std::set<std::string> expected = {
      ".fileclerk-manifest", "0001-hostile-thr.html", "0002-hostile-msg.html",
      "0003-a-b-c-thr.html", "index.html", "by-date.html", "by-author.html", "by-subject.html",
      "date-1994-03.html", "authors-other.html", "subjects-other.html", "style.css"};
  std::set<std::string> written;
  for (const std::string& name : filesIn(site))
    if (name.rfind("search", 0) != 0) written.insert(name);
  EXPECT_EQ(written, expected);
  for (const std::string& name : expected) {
    if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
    expectOnlyOwnMarkup(readFile(site + "/" + name), name);
  }
  const std::string page = readFile(site + "/0001-hostile-thr.html");
  // The subject, the text and the names, all as text.
  EXPECT_NE(page.find("&lt;script&gt;alert(&quot;s&quot;)&lt;/script&gt; &amp; &quot;quoted&quot; "
                      "&#39;single&#39; javascript:alert(1)"),
            std::string::npos);
  // (The lines of the text are joined into one paragraph.)
  EXPECT_NE(page.find("&lt;script&gt;alert(3)&lt;/script&gt; &lt;a href=&quot;javascript:alert(4)"
                      "&quot;&gt;click&lt;/a&gt; &amp; &quot;x&quot; &#39;y&#39;"),
            std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(5)&gt; &amp;amp; \xEF\xBF\xBD\xEF\xBF\xBD[31m"),
            std::string::npos);
  EXPECT_NE(page.find("<dd>&lt;img src=x onerror=alert(2)&gt; (javascript:alert(6))</dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<dt>Forum</dt><dd>&lt;b&gt;Forum&lt;/b&gt; &amp; co</dd>"), std::string::npos);
  // The odd file name is text in the page and gone from its name.
  EXPECT_NE(readFile(site + "/0003-a-b-c-thr.html").find("&#8212; " + oddAsText + "</h1>"),
            std::string::npos);
  // The e-mail's page is compared whole in html_pages_test.
}

// The lines of a map as (level, name): the level is one more than the
// tree-line characters in front of the name (ASCII style, UTF-8 text).
std::vector<std::pair<int, std::string>> mapLines(const std::string& report) {
  std::vector<std::pair<int, std::string>> lines;
  const std::size_t start = report.find(" messages in map\n\n");
  EXPECT_NE(start, std::string::npos);
  std::size_t at = report.find('\n', start) + 2;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    if (line.empty()) break;
    const std::size_t name = line.find_first_not_of(" |+");
    lines.emplace_back(static_cast<int>(name) + 1, line.substr(name));
    at = end + 1;
  }
  return lines;
}

// The tree of a thread page as (level, name), and the anchor of each node.
std::vector<std::pair<int, std::string>> treeLines(const std::string& page,
                                                   std::vector<std::string>& anchors) {
  std::vector<std::pair<int, std::string>> lines;
  const std::size_t start = page.find("<ul class=\"tree\">");
  const std::size_t end = page.find("</section>", start);
  EXPECT_NE(start, std::string::npos);
  const std::string tree = page.substr(start, end - start);
  static const std::regex kToken(R"re(<ul[^>]*>|</ul>|<li id="t[0-9]+"><a href="#(m[0-9]+)">([^<]*)</a>)re");
  int depth = 0;
  for (auto it = std::sregex_iterator(tree.begin(), tree.end(), kToken);
       it != std::sregex_iterator(); ++it) {
    const std::string token = (*it)[0];
    if (token.rfind("<ul", 0) == 0)
      ++depth;
    else if (token == "</ul>")
      --depth;
    else {
      lines.emplace_back(depth, (*it)[2]);
      anchors.push_back((*it)[1]);
    }
  }
  EXPECT_EQ(depth, 0);
  return lines;
}

// Every node of a page's tree links to its own message, whose heading names
// the same author.
void expectNodesLinkToTheirMessages(const std::string& page,
                                    const std::vector<std::pair<int, std::string>>& lines,
                                    const std::vector<std::string>& anchors) {
  ASSERT_EQ(lines.size(), anchors.size());
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const std::string article = "<article class=\"message\" id=\"" + anchors[i] + "\">\n<h2>";
    const std::size_t at = page.find(article);
    ASSERT_NE(at, std::string::npos) << anchors[i];
    const std::size_t heading = page.find("</h2>", at);
    EXPECT_NE(page.substr(at, heading - at).find(": " + lines[i].second), std::string::npos)
        << anchors[i];
  }
}

// The archive's tree is built as the map's, from the parent ids alone, but
// within limits of its own: every message, every name whole, 90 levels.
TEST(HtmlArchive, TheReplyTreeIsTheMapsWithinTheArchivesLimits) {
  TempDir dir;
  const std::string example = dir.file("ex");
  test::makeFolder(example);
  ASSERT_TRUE(writer::writeThreadExample(example));
  struct Case {
    std::string path;
    std::string page;
  };
  const Case cases[] = {
      {example + "/THREAD.THR", "0001-thread-thr.html"},
      {dir.write("TREE.THR", test::treeThread()), "0001-tree-thr.html"},
      {dir.write("DEEP.THR", test::deepThread()), "0001-deep-thr.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string site = dir.file("site");
    const test::RunOutcome run = runFileclerk({c.path, "--html=" + site, "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    const test::RunOutcome map = runFileclerk({c.path, "/MAP", "/ANSI", "/UTF8"});
    ASSERT_EQ(map.status, 0);
    const std::string page = readFile(site + "/" + c.page);
    std::vector<std::string> anchors;
    const auto lines = treeLines(page, anchors);
    expectNodesLinkToTheirMessages(page, lines, anchors);
    auto expected = mapLines(map.out);
    if (c.page == "0001-thread-thr.html") {
      // The sample's names are short and its tree shallow: the map's tree.
      EXPECT_EQ(lines, expected);
      ASSERT_GE(expected.size(), 2u);
    } else if (c.page == "0001-tree-thr.html") {
      // The map draws the chain down to level 65; the archive draws it
      // whole. The loops are in neither; every message is on the page.
      const auto deepest = std::find(expected.begin(), expected.end(),
                                     std::pair<int, std::string>{65, "Chain 65"});
      ASSERT_NE(deepest, expected.end());
      std::vector<std::pair<int, std::string>> below;
      for (int level = 66; level <= 70; ++level)
        below.emplace_back(level, "Chain " + std::to_string(level));
      expected.insert(deepest + 1, below.begin(), below.end());
      EXPECT_EQ(lines, expected);
      EXPECT_NE(page.find("<p>77 messages in the tree.</p>"), std::string::npos);
      EXPECT_NE(page.find("<p class=\"note\">3 messages are not in the tree: it replies in a loop "
                          "of replies, or lies deeper than the 90 levels drawn."),
                std::string::npos);
      EXPECT_NE(page.find("id=\"m77\""), std::string::npos);
    } else {
      // A chain of 100 long names: the map cuts them to 26 bytes and stops
      // at level 65, the archive shows them whole down to level 90.
      ASSERT_EQ(expected.size(), 65u);
      EXPECT_EQ(expected.back(), (std::pair<int, std::string>{65, "Correspondent number 65 of"}));
      std::vector<std::pair<int, std::string>> whole;
      for (int level = 1; level <= 90; ++level)
        whole.emplace_back(level, "Correspondent number " + std::to_string(level) + " of the chain");
      EXPECT_EQ(lines, whole);
      EXPECT_NE(page.find("<p class=\"note\">10 messages are not in the tree:"), std::string::npos);
      EXPECT_NE(page.find("id=\"m100\""), std::string::npos);
    }
  }
}

TEST(HtmlArchive, AForeignFolderIsRefusedUnlessForced) {
  TempDir dir;
  const std::string thread = dir.write("T.THR", test::treeThread());
  const std::string site = dir.file("site");
  test::makeFolder(site);
  test::TempDir unused;
  const std::string notes = site + "/notes.txt";
  writer::saveFile(notes, "mine");
  const test::RunOutcome refused = runFileclerk({thread, "--html=" + site});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("holds files that fileclerk did not write"), std::string::npos);
  EXPECT_EQ(filesIn(site), std::set<std::string>{"notes.txt"});

  const test::RunOutcome forced = runFileclerk({thread, "--html=" + site, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(readFile(notes), "mine");
  EXPECT_TRUE(test::fileExists(site + "/0001-t-thr.html"));
  EXPECT_EQ(readFile(site + "/.fileclerk-manifest").find("notes"), std::string::npos);
  // The foreign file is still foreign to the next run.
  EXPECT_EQ(runFileclerk({thread, "--html=" + site}).status, 1);

  // A file that is not a folder cannot be one.
  EXPECT_EQ(runFileclerk({thread, "--html=" + notes}).status, 1);
  EXPECT_EQ(readFile(notes), "mine");
}

TEST(HtmlArchive, ARerunReplacesItsPagesAndLeavesNothingStale) {
  TempDir dir;
  const std::string a = dir.write("A.THR", test::treeThread());
  const std::string b = dir.write("B.MSG", test::hostileEmail());
  const std::string c = dir.write("C.THR", test::hostileThread());
  const std::string site = dir.file("site");
  ASSERT_EQ(runFileclerk({a, b, c, "--html=" + site}).status, 0);
  EXPECT_TRUE(test::fileExists(site + "/0002-b-msg.html"));
  // A manifest that names files outside the folder, or the folder's own
  // files in another form, removes none of them.
  const std::string outside = dir.write("victim.html", "keep");
  const std::string manifest = readFile(site + "/.fileclerk-manifest");
  writer::saveFile(site + "/.fileclerk-manifest", manifest + "../victim.html\n/etc/passwd\n");

  const test::RunOutcome again = runFileclerk({c, a, "--html=" + site});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(filePagesIn(site),
            (std::set<std::string>{".fileclerk-manifest", "0001-c-thr.html", "0002-a-thr.html",
                                   "index.html", "by-date.html", "by-author.html", "style.css"}));
  EXPECT_EQ(readFile(outside), "keep");
  const std::string index = readFile(site + "/index.html");
  EXPECT_EQ(index.find("B.MSG"), std::string::npos);
  EXPECT_EQ(index.find("0003-"), std::string::npos);
  EXPECT_NE(index.find("<td>A.THR</td><td><a href=\"0002-a-thr.html\">"), std::string::npos);
  for (const std::string& name : filesIn(site)) {
    if (isMessageIndexPage(name)) {
      EXPECT_EQ(readFile(site + "/" + name).find("0002-b-msg.html"), std::string::npos) << name;
    }
  }
  // The next and previous links follow the new order.
  const std::string first = readFile(site + "/0001-c-thr.html");
  EXPECT_NE(first.find("<a rel=\"next\" href=\"0002-a-thr.html\">"), std::string::npos);
  EXPECT_EQ(first.find("rel=\"prev\""), std::string::npos);
}

// The findings of a page's list of a severity ("damage" or "unusual"), as
// plain text in the form of the check's lines: "message 4, offset 345: ...".
std::vector<std::string> pageFindings(const std::string& page, const std::string& section) {
  std::vector<std::string> found;
  const std::size_t start = page.find("<section class=\"" + section + "\">");
  if (start == std::string::npos) return found;
  const std::size_t end = page.find("</section>", start);
  static const std::regex item("<li><span class=\"place\">([^<]*)</span>: ([^<]*)</li>");
  const std::string part = page.substr(start, end - start);
  for (auto it = std::sregex_iterator(part.begin(), part.end(), item);
       it != std::sregex_iterator(); ++it) {
    std::string place = (*it)[1];
    const std::size_t at = place.find("byte offset");
    if (at != std::string::npos) place.erase(at, 5);
    std::string text = (*it)[2];
    // The finding texts hold only the escapes of & < > " '.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
      for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + 1))
        text.replace(p, from.size(), to);
    }
    found.push_back(place + ": " + text);
  }
  return found;
}

// The findings of the check's verbose lines of one file, by severity.
std::vector<std::string> checkFindings(const std::string& out, const std::string& severity) {
  std::vector<std::string> found;
  const std::string prefix = "  " + severity + ": ";
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return found;
}

// Files that read with status OK and are damaged all the same: their pages
// list what the check finds, damage and unusual apart, and the index marks
// them by their findings.
TEST(HtmlArchive, DamagedPagesListTheFindingsOfTheCheck) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* page;
    std::size_t damage;
    std::size_t unusual;
  };
  const std::vector<Case> cases = {
      {"HALF.THR", test::halfThread(), "0001-half-thr.html", 2, 0},
      {"SHORT.MSG", test::shortForumMessage(), "0002-short-msg.html", 1, 1},
      {"NULL.MSG", test::nulForumMessage(), "0003-null-msg.html", 1, 0},
  };
  TempDir dir;
  std::vector<std::string> inputs;
  for (const Case& c : cases) inputs.push_back(dir.write(c.name, c.bytes));
  const std::string whole = dir.write("WHOLE.THR", test::treeThread());
  inputs.push_back(whole);
  const std::string site = dir.file("site");
  std::vector<std::string> args = inputs;
  args.push_back("--html=" + site);
  const test::RunOutcome run = runFileclerk(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The status lines stay those of every run: none of these files has one.
  EXPECT_EQ(run.err, "4 files and 82 messages written to the archive.\n");
  const std::string index = readFile(site + "/index.html");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RunOutcome check = runFileclerk({"--check", "--verbose", dir.file(c.name)});
    EXPECT_EQ(check.status, 1);
    const std::string page = readFile(site + "/" + c.page);
    const std::vector<std::string> damage = checkFindings(check.out, "damage");
    const std::vector<std::string> unusual = checkFindings(check.out, "unusual");
    EXPECT_EQ(damage.size(), c.damage);
    EXPECT_EQ(unusual.size(), c.unusual);
    EXPECT_EQ(pageFindings(page, "damage"), damage);
    EXPECT_EQ(pageFindings(page, "unusual"), unusual);
    EXPECT_NE(page.find("<h2>This file is damaged</h2>\n<p>Status: OK.</p>"), std::string::npos);
    EXPECT_NE(page.find("<h3>Damage (" + std::to_string(c.damage) +
                        (c.damage == 1 ? " finding)</h3>" : " findings)</h3>")),
              std::string::npos);
    // The unusual findings come after the damage, apart from it.
    if (c.unusual != 0)
      EXPECT_GT(page.find("<section class=\"unusual\">"), page.find("<section class=\"damage\">"));
    else
      EXPECT_EQ(page.find("<section class=\"unusual\">"), std::string::npos);
    std::string row = "<tr class=\"damaged\"><td class=\"minor\">";
    row += std::string(c.page).substr(3, 1) + "</td><td>";
    EXPECT_NE(index.find(row), std::string::npos);
    const std::size_t end = index.find("</tr>", index.find(row));
    const std::string cells = index.substr(index.find(row), end - index.find(row));
    EXPECT_NE(cells.find("<strong>damaged</strong>; status OK."), std::string::npos);
    std::string count = "<strong>" + std::to_string(c.damage) + " damage</strong>";
    if (c.unusual != 0) count += ", " + std::to_string(c.unusual) + " unusual";
    EXPECT_NE(cells.find("<td class=\"minor\">" + count + "</td>"), std::string::npos) << cells;
  }
  EXPECT_NE(index.find("4 files, 82 messages, 3 damaged.</p>\n<p>Findings: 4 of damage, 1 unusual;"),
            std::string::npos);
  const std::string wholePage = readFile(site + "/0004-whole-thr.html");
  EXPECT_EQ(wholePage.find("class=\"damage\""), std::string::npos);
  EXPECT_EQ(wholePage.find("class=\"findings\""), std::string::npos);
}

// More findings than a file keeps: the page says how many more there were.
TEST(HtmlArchive, APageCountsTheFindingsNotKept) {
  TempDir dir;
  const std::string site = dir.file("site");
  HtmlSink sink(site, false, {"T.THR"});
  ASSERT_EQ(sink.prepare(), Refusal::None);
  ASSERT_EQ(sink.open(), Refusal::None);
  Findings findings;
  findings.at(2, 1);
  for (std::size_t i = 0; i < Findings::kKeep + 3; ++i)
    findings.damage(FindingKind::TextShort, i, "a text <cut> & \"short\"");
  findings.unusual(FindingKind::BadDate, 7, "a date");
  const FileRecord record{"T.THR", FILE_FORUM_THREAD, &findings};
  sink.beginFile(record);
  sink.endFile(record, STATUS_OK);
  ASSERT_TRUE(sink.finish().whole);
  const std::string page = readFile(site + "/0001-t-thr.html");
  EXPECT_NE(page.find("<h3>Damage (53 findings)</h3>"), std::string::npos);
  EXPECT_NE(page.find("<li><span class=\"place\">message 2, item 1, byte offset 0</span>: "
                      "a text &lt;cut&gt; &amp; &quot;short&quot;</li>"),
            std::string::npos);
  EXPECT_NE(page.find("<li>and 3 more</li>\n</ul>\n</section>\n<section class=\"unusual\">"),
            std::string::npos);
  EXPECT_NE(readFile(site + "/index.html").find("<td class=\"minor\"><strong>53 damage</strong>, 1 unusual</td>"),
            std::string::npos);
}

// A thread whose messages outgrow the memory a page keeps them in: the
// rest waits in a scratch file and the page still holds all, in order.
TEST(HtmlArchive, ALongThreadPageHoldsEveryMessageInOrder) {
  writer::ThreadFileFields layout;
  for (std::uint32_t i = 1; i <= 400; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.parentId = i / 2;
    m.text = "Text " + std::to_string(i) + " " + std::string(4000, 'x') + "\r\n";
    layout.messages.push_back(m);
  }
  TempDir dir;
  const std::string thread = dir.write("LONG.THR", writer::threadFile(layout));
  ASSERT_EQ(runFileclerk({thread, "--html=" + dir.file("site")}).status, 0);
  const std::string page = readFile(dir.file("site/0001-long-thr.html"));
  EXPECT_GT(page.size(), 1600000u);
  std::size_t at = 0;
  for (std::uint32_t i = 1; i <= 400; ++i) {
    at = page.find("<article class=\"message\" id=\"m" + std::to_string(i) + "\">", at);
    ASSERT_NE(at, std::string::npos) << i;
    at = page.find("<pre class=\"text\">\nText " + std::to_string(i) + " xxx", at);
    ASSERT_NE(at, std::string::npos) << i;
  }
  EXPECT_NE(page.find("</main>", at), std::string::npos);
  // No scratch file is left behind.
  for (const std::string& name : filesIn(dir.file("site")))
    EXPECT_EQ(name.find(".fileclerk-tmp"), std::string::npos) << name;
}

// A folder walk passes over the files that are no filing-cabinet files:
// they get no page, and the pages that are written link to one another.
TEST(HtmlArchive, AFolderWalkPagesOnlyItsCabinetFiles) {
  TempDir dir;
  const std::string tree = dir.file("tree");
  test::makeFolder(tree);
  writer::saveFile(tree + "/A.THR", test::treeThread());
  writer::saveFile(tree + "/B.TXT", "notes");
  writer::saveFile(tree + "/C.MSG", test::hostileEmail());
  const std::string site = dir.file("site");
  const test::RunOutcome run = runFileclerk({"-r", tree, "--html=" + site, "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // --quiet: no summary line
  EXPECT_EQ(filePagesIn(site),
            (std::set<std::string>{".fileclerk-manifest", "0001-a-thr.html", "0002-c-msg.html",
                                   "index.html", "by-date.html", "by-author.html", "style.css"}));
  EXPECT_NE(readFile(site + "/0001-a-thr.html").find("<a rel=\"next\" href=\"0002-c-msg.html\">"),
            std::string::npos);
}

TEST(HtmlArchive, RunsWithTheOtherExportsWithoutChangingThem) {
  TempDir dir;
  const std::string thread = dir.write("T.THR", test::hostileThread());
  const std::string mail = dir.write("M.MSG", test::hostileEmail());
  const test::RunOutcome csv = runFileclerk({thread, mail, "/DB"});
  const test::RunOutcome both = runFileclerk({thread, mail, "/DB", "--html=" + dir.file("s")});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, csv.out);
  EXPECT_TRUE(test::fileExists(dir.file("s/0002-m-msg.html")));
  const test::RunOutcome db =
      runFileclerk({thread, mail, "--sqlite=" + dir.file("x.db"), "/HTML:" + dir.file("t")});
  EXPECT_EQ(db.status, 0) << db.err;
  EXPECT_TRUE(test::fileExists(dir.file("x.db")));
  EXPECT_TRUE(test::fileExists(dir.file("t/0001-t-thr.html")));
}

}  // namespace
}  // namespace fileclerk

namespace fileclerk {
namespace {

// A forum message of a thread, by its forum ids.
std::string forumMessage(const std::string& forum, std::uint32_t thread, std::uint32_t id,
                         std::uint32_t parent, const std::string& author) {
  writer::ForumMessageFileFields layout;
  layout.message.subject = "Night trains";
  layout.message.authorName = author;
  layout.forum.forumName = forum;
  layout.forum.threadId = thread;
  layout.forum.messageId = id;
  layout.forum.parentId = parent;
  layout.common.creationDate = writer::makeStamp(1994, 4, static_cast<int>(id % 28 + 1), 9, 0, 0);
  layout.text = "Text of " + author + ".\r\n";
  return writer::forumMessageFile(layout);
}

// The messages of one forum thread in files of their own are joined on one
// page by their forum ids; a thread of the same id in another forum is not.
TEST(HtmlArchive, AForumThreadAcrossFilesHasAPageThatJoinsIt) {
  TempDir dir;
  const std::string a = dir.write("A.MSG", forumMessage("Rail", 500, 1, 0, "Ann Root"));
  const std::string b = dir.write("B.MSG", forumMessage("Rail", 500, 2, 1, "Bob Reply"));
  const std::string c = dir.write("C.MSG", forumMessage("Sea", 500, 3, 0, "Cid Elsewhere"));
  const std::string site = dir.file("site");
  const test::RunOutcome run = runFileclerk({a, b, c, "--html=" + site});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> threads;
  for (const std::string& name : filesIn(site))
    if (name.rfind("thread-", 0) == 0) threads.push_back(name);
  ASSERT_EQ(threads.size(), 2u);
  // Each message file links to the page of its own thread.
  const std::string first = readFile(site + "/0001-a-msg.html");
  const std::string second = readFile(site + "/0002-b-msg.html");
  const std::string other = readFile(site + "/0003-c-msg.html");
  auto threadLink = [](const std::string& page) {
    static const std::regex kLink(R"re(<dt>Thread</dt><dd><a href="(thread-[a-z0-9-]+\.html)">)re");
    std::smatch m;
    return std::regex_search(page, m, kLink) ? std::string(m[1]) : std::string();
  };
  EXPECT_EQ(threadLink(first), threadLink(second));
  EXPECT_NE(threadLink(first), threadLink(other));
  const std::string joined = readFile(site + "/" + threadLink(first));
  expectOnlyOwnMarkup(joined, threadLink(first));
  EXPECT_NE(joined.find("<p>2 messages of thread 500 in Rail"), std::string::npos);
  // The reply is nested under its parent in the tree, and its row links to
  // its file and back to the row of the message it replies to.
  EXPECT_NE(joined.find("<li id=\"t1\"><a href=\"#c1\">Ann Root</a> <span class=\"date\">1994-04-02"
                        "</span>\n<ul>\n<li id=\"t2\"><a href=\"#c2\">Bob Reply</a>"),
            std::string::npos);
  EXPECT_NE(joined.find("<tr id=\"c2\">"), std::string::npos);
  EXPECT_NE(joined.find("<a href=\"0002-b-msg.html#m1\">Night trains</a> <span class=\"reply\">(in "
                        "reply to <a href=\"#c1\">Ann Root</a>)</span>"),
            std::string::npos);
  EXPECT_EQ(joined.find("Cid Elsewhere"), std::string::npos);
}

// An index longer than a page holds goes on pages of its own, each linked
// from the contents page and from the pages before and after it; an author
// of many messages has a page of their own.
TEST(HtmlArchive, LongIndexesAreSplitIntoLinkedParts) {
  writer::ThreadFileFields layout;
  layout.thread.subject = "Many";
  for (std::uint32_t i = 1; i <= 2003; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.authorName = "Prolific Poster";
    m.creationDate = writer::makeStamp(1994, 5, 1, 0, 0, 0);
    m.text = "x\r\n";
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = 2003;
  TempDir dir;
  const std::string thread = dir.write("MANY.THR", writer::threadFile(layout));
  const std::string site = dir.file("site");
  ASSERT_EQ(runFileclerk({thread, "--html=" + site}).status, 0);
  const std::set<std::string> names = filesIn(site);
  for (const char* page : {"date-1994-05.html", "date-1994-05-2.html", "author-1.html",
                           "author-1-2.html"})
    EXPECT_EQ(names.count(page), 1u) << page;
  EXPECT_EQ(names.count("date-1994-05-3.html"), 0u);
  EXPECT_EQ(names.count("authors-p.html"), 0u);  // the author has a page of their own
  const std::string contents = readFile(site + "/by-date.html");
  EXPECT_NE(contents.find("<li><a href=\"date-1994-05.html\">1994-05</a> (2003), "
                          "<a href=\"date-1994-05-2.html\">part 2</a></li>"),
            std::string::npos);
  const std::string part2 = readFile(site + "/date-1994-05-2.html");
  EXPECT_NE(part2.find("<title>Messages of 1994-05 (part 2 of 2)</title>"), std::string::npos);
  EXPECT_NE(part2.find("<a rel=\"prev\" href=\"date-1994-05.html\">Previous month</a>"),
            std::string::npos);
  EXPECT_NE(part2.find("<a href=\"0001-many-thr.html#m2003\">"), std::string::npos);
  EXPECT_EQ(part2.find("<a href=\"0001-many-thr.html#m2000\">"), std::string::npos);
  std::size_t rows = 0;
  for (std::size_t at = part2.find("<tr><td"); at != std::string::npos; at = part2.find("<tr><td", at + 1))
    ++rows;
  EXPECT_EQ(rows, 3u);
  EXPECT_NE(readFile(site + "/by-author.html").find("<a href=\"author-1.html\">Prolific Poster</a> (2003)"),
            std::string::npos);
}

// The words of a long run are found by more than one thread, a batch of
// messages each in turn: every word still lists each of its messages once,
// in the order of the run.
TEST(HtmlArchive, TheSearchListsEveryMessageOfAWordInOrder) {
  writer::ThreadFileFields layout;
  layout.thread.subject = "Long";
  constexpr std::uint32_t kMessages = 3000;
  // About 1 KB a message: the run's text fills several batches.
  std::string filler;
  for (int i = 0; i < 100; ++i) filler += "lorem ipsum ";
  for (std::uint32_t i = 1; i <= kMessages; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    m.authorName = "Poster";
    m.creationDate = writer::makeStamp(1994, 5, 1, 0, 0, 0);
    m.text = filler + (i % 2 == 0 ? "everyone evens\r\n" : "everyone odds\r\n") +
             (i % 997 == 0 ? "rarest\r\n" : "");
    layout.messages.push_back(m);
  }
  layout.thread.messageCount = kMessages;
  TempDir dir;
  const std::string first = dir.write("ONE.THR", writer::threadFile(layout));
  const std::string second = dir.write("TWO.THR", writer::threadFile(layout));
  const std::string site = dir.file("site");
  ASSERT_EQ(runFileclerk({first, second, "--html=" + site}).status, 0);
  // The numbers of a word's messages, from the steps the index lists.
  auto postings = [&](const std::string& word) {
    const std::string file = readFile(site + "/search-w-" + word.substr(0, 2) + ".js");
    const std::string key = "\"" + word + "\",[";
    const std::size_t at = file.find(key);
    std::vector<std::uint64_t> numbers;
    if (at == std::string::npos) return numbers;
    std::uint64_t number = 0;
    std::size_t from = at + key.size();
    const std::size_t end = file.find(']', from);
    while (from < end) {
      std::size_t comma = file.find(',', from);
      if (comma == std::string::npos || comma > end) comma = end;
      number += std::stoull(file.substr(from, comma - from));
      numbers.push_back(number);
      from = comma + 1;
    }
    return numbers;
  };
  std::vector<std::uint64_t> all(2 * kMessages);
  std::vector<std::uint64_t> evens;
  std::vector<std::uint64_t> odds;
  std::vector<std::uint64_t> rarest;
  for (std::uint64_t n = 0; n < all.size(); ++n) {
    all[n] = n;
    const std::uint64_t position = n % kMessages + 1;
    (position % 2 == 0 ? evens : odds).push_back(n);
    if (position % 997 == 0) rarest.push_back(n);
  }
  EXPECT_EQ(postings("everyone"), all);
  EXPECT_EQ(postings("lorem"), all);
  EXPECT_EQ(postings("evens"), evens);
  EXPECT_EQ(postings("odds"), odds);
  EXPECT_EQ(postings("rarest"), rarest);
}

}  // namespace
}  // namespace fileclerk
