// The e-mail records: every field of both headers, the framing by record
// length with its optional groups, the admission of the lists against their
// capacity, and headers cut short.
#include "cabinet/email.h"

#include <gtest/gtest.h>

#include "cabinet/common.h"
#include "writer/email_writer.h"

namespace fileclerk {
namespace {

using writer::ByteWriter;
using writer::ContentsItemFields;
using writer::EmailHeaderFields;
using writer::MessageHeaderFields;
using writer::RecipientFields;

// Builds e-mail records with the writer, reads them back from memory and compares fields, list
// sizes and the stream position. The position shows whether a reader consumed exactly its own
// record, which matters because the e-mail header is read from where the message header left the
// stream. Tables vary the record length to switch optional groups on and off, and vary list sizes
// around the limit that this capacity of 65,504 bytes sets. Further tests cut the data short or
// let a length point beyond its end.
constexpr std::uint32_t CAPACITY = static_cast<std::uint32_t>(WORK_BUFFER_SIZE);

// Entry i carries its index in each field, so a test can tell entries and lists apart:
// recipients(2, "B") gives B0 with address 70000 and option 0, then B1 with 70001 and 1.
std::vector<RecipientFields> recipients(std::size_t n, const std::string& stem = "R") {
  std::vector<RecipientFields> list;
  for (std::size_t i = 0; i < n; ++i)
    list.push_back({stem + std::to_string(i), "7000" + std::to_string(i), static_cast<std::uint32_t>(i)});
  return list;
}

// The result begins with the two-byte record length word, which the length itself does not count.
// Callers therefore subtract 2 to turn a size into a record length.
std::string messageBytes(const MessageHeaderFields& layout) {
  ByteWriter w;
  writeMessageHeader(w, layout);
  return w.str();
}

std::string emailBytes(const EmailHeaderFields& layout) {
  ByteWriter w;
  writeEmailHeader(w, layout);
  return w.str();
}

TEST(ReadEmailRecords, EveryFieldOfBothHeaders) {
  MessageHeaderFields m;
  // Years are held as an offset from 1970, so 1995 has to come back as 25.
  m.creationDate = writer::makeStamp(1995, 12, 24, 18, 0, 1);
  m.subject = "Own subject";
  m.authorName = "Andr\xE9";  // translated to code page 437 below
  // 255 is the largest length a one-byte count can state. It fills the string up to its
  // terminator, which is checked at data[255] below.
  m.authorAddress = std::string(255, 'a');
  // The second recipient has two empty strings, so the reader must take zero-length names as a
  // valid entry and still count it.
  m.primary = {{"Ann", "70000,10", 0x11223344u}, {"", "", 0}};
  m.flags = 0xBEEF;
  m.morePrimary = recipients(2, "P");
  // These seven bytes lie behind the last known group. If the reader did not skip them by record
  // length, the e-mail header would start at the wrong place.
  m.extra = "ignored";

  EmailHeaderFields e;
  e.emailType = 3;
  e.copies = recipients(1, "C");
  e.blind = recipients(2, "B");
  e.messageId = "ID-42";
  e.options = 0xCAFEF00Du;
  e.sendOptions = 0x2A;
  e.inReplyTo = "ID-41";
  ContentsItemFields file;
  file.itemId = 7;
  file.itemSize = 1234;
  file.subject = "Picture";
  file.fileName = "PIC.GIF";
  file.itemType = 2;
  file.directoryId = 99;
  file.pathName = "C:\\PIC.GIF";
  // The two items cover both ways of filling one: a helper that derives the size from its text, 3
  // for "abc", and explicit fields. The size of 1234 has no bytes behind it, since reading the
  // header does not compare item sizes with the text area.
  e.items = {writer::textItem("abc"), file};
  e.sendOptionsHigh = 0x01;
  e.moreCopies = recipients(3, "MC");
  e.moreBlind = recipients(1, "MB");
  e.extra = "xyz";

  ByteWriter w;
  writeMessageHeader(w, m);
  writeEmailHeader(w, e);
  // Four bytes stand for the text area, so that a reader running past the headers shows up in the
  // position instead of failing at the end of the data.
  w.bytes("TEXT");
  InputStream in;
  in.openMemory(w.str());

  MessageHeader mh;
  ASSERT_TRUE(readMessageHeader(mh, in, CAPACITY, true));
  EXPECT_EQ(mh.creationDate.day, 24);
  EXPECT_EQ(mh.creationDate.year, 25);
  EXPECT_EQ(mh.receiptDate.month, 3);
  EXPECT_EQ(mh.subject.view(), "Own subject");
  EXPECT_EQ(mh.authorName.view(), "Andr\x82");
  EXPECT_EQ(mh.authorAddress.view(), std::string(255, 'a'));
  EXPECT_EQ(mh.authorAddress.data[255], '\0');
  ASSERT_EQ(mh.primaryCount, 2);
  // The assertion ends the test here if the list is short, because the indexing below does no
  // bounds check of its own.
  ASSERT_EQ(mh.primaryEntries.size(), 2u);
  EXPECT_EQ(mh.primaryEntries[0].name.view(), "Ann");
  EXPECT_EQ(mh.primaryEntries[0].address.view(), "70000,10");
  EXPECT_EQ(mh.primaryEntries[0].options, 0x11223344u);
  EXPECT_TRUE(mh.primaryEntries[1].name.empty());
  EXPECT_TRUE(mh.hasFlags);
  EXPECT_EQ(mh.flags, 0xBEEF);
  ASSERT_EQ(mh.morePrimaryCount, 2);
  EXPECT_EQ(mh.morePrimaryEntries.at(1).name.view(), "P1");

  EmailHeader eh;
  // Must follow readMessageHeader() on the same stream: nothing in between repositions it.
  ASSERT_TRUE(readEmailHeader(eh, in, CAPACITY, true));
  EXPECT_EQ(eh.emailType, 3);
  EXPECT_EQ(eh.copyCount, 1);
  EXPECT_EQ(eh.copyEntries.at(0).name.view(), "C0");
  EXPECT_EQ(eh.blindCount, 2);
  EXPECT_EQ(eh.blindEntries.at(1).address.view(), "70001");
  EXPECT_EQ(eh.messageId.view(), "ID-42");
  EXPECT_EQ(eh.options, 0xCAFEF00Du);
  EXPECT_EQ(eh.sendOptions, 0x2A);
  EXPECT_EQ(eh.releaseDate.month, 3);
  EXPECT_EQ(eh.expirationDate.month, 4);
  EXPECT_EQ(eh.inReplyTo.view(), "ID-41");
  ASSERT_EQ(eh.itemCount, 2);
  ASSERT_EQ(eh.items.size(), 2u);
  EXPECT_EQ(eh.items[0].itemSize, 3u);
  EXPECT_EQ(eh.items[1].itemId, 7);
  EXPECT_EQ(eh.items[1].itemSize, 1234u);
  EXPECT_EQ(eh.items[1].subject.view(), "Picture");
  EXPECT_EQ(eh.items[1].fileName.view(), "PIC.GIF");
  EXPECT_EQ(eh.items[1].itemType, 2);
  EXPECT_EQ(eh.items[1].directoryId, 99u);
  EXPECT_EQ(eh.items[1].pathName.view(), "C:\\PIC.GIF");
  EXPECT_TRUE(eh.hasSendOptionsHigh);
  EXPECT_EQ(eh.sendOptionsHigh, 0x01);
  EXPECT_EQ(eh.moreCopyCount, 3);
  EXPECT_EQ(eh.moreCopyEntries.at(2).name.view(), "MC2");
  EXPECT_EQ(eh.moreBlindCount, 1);
  EXPECT_EQ(eh.moreBlindEntries.at(0).name.view(), "MB0");
  // The extra bytes of both records were passed over: the text area follows.
  EXPECT_EQ(in.position(), w.size() - 4);
}

// The bytes of a message header up to the end of its first primary list.
std::size_t messageFixedSize(const MessageHeaderFields& layout) {
  // Works by writing the record again without flags, second list, extra bytes or a forced length,
  // so the size follows the caller's strings and first list. The 2 taken off is the length word,
  // which makes the result directly usable as a record length.
  MessageHeaderFields bare = layout;
  bare.flags.reset();
  bare.morePrimary.reset();
  bare.extra.clear();
  bare.recordLength.reset();
  return messageBytes(bare).size() - 2;
}

// The record length alone decides which groups are read. The flags word and second list are
// present in the bytes of all cases but the first, so a group reported as absent was left out
// because of the length, not for want of data.
TEST(ReadMessageHeader, OptionalGroupsFollowTheRecordLength) {
  MessageHeaderFields withGroups;
  withGroups.flags = 0x0102;
  withGroups.morePrimary = recipients(1, "M");
  const auto fixed = static_cast<std::uint16_t>(messageFixedSize(withGroups));
  const std::size_t groupsEnd = messageBytes(withGroups).size() - 2;  // after group 2

  struct Case {
    const char* name;
    MessageHeaderFields layout;
    std::optional<std::uint16_t> recordLength;
    bool hasFlags;
    std::uint16_t morePrimaryCount;
    std::size_t end;  // stream position after the record, from its length word
  } cases[] = {
      {"ends after the first list", MessageHeaderFields{}, std::nullopt, false, 0,
       2u + fixed},
      {"covers only the flags word", withGroups, static_cast<std::uint16_t>(fixed + 2), true, 0,
       2u + fixed + 2},
      // A length that ends inside the flags word still reads the whole word;
      // the rest is then negative and nothing is skipped.
      {"ends inside the flags word", withGroups, static_cast<std::uint16_t>(fixed + 1), true, 0,
       2u + fixed + 2},
      {"covers the second list", withGroups, std::nullopt, true, 1, 2u + groupsEnd},
      {"extra bytes are passed over", withGroups, static_cast<std::uint16_t>(groupsEnd + 9), true,
       1, 2u + groupsEnd + 9},
      // Shorter than the fixed fields: they are read whole, nothing else is.
      {"shorter than the fixed fields", withGroups, 3, false, 0, 2u + fixed},
  };
  for (Case& c : cases) {
    // An empty value leaves the writer to state the true length; a set value overrides it without
    // changing the bytes that follow.
    c.layout.recordLength = c.recordLength;
    // The padding supplies the nine extra bytes that one case claims. In the other cases it keeps
    // an overlong read from failing at the end of the data, so the mistake appears in the position
    // instead.
    std::string bytes = messageBytes(c.layout) + std::string(20, 'z');
    InputStream in;
    in.openMemory(bytes);
    MessageHeader h;
    ASSERT_TRUE(readMessageHeader(h, in, CAPACITY, false)) << c.name;
    EXPECT_EQ(h.hasFlags, c.hasFlags) << c.name;
    EXPECT_EQ(h.flags, c.hasFlags ? 0x0102 : 0) << c.name;
    EXPECT_EQ(h.morePrimaryCount, c.morePrimaryCount) << c.name;
    EXPECT_EQ(h.morePrimaryEntries.size(), c.morePrimaryCount) << c.name;
    EXPECT_EQ(h.primaryEntries.size(), 1u) << c.name;
    EXPECT_EQ(in.position(), c.end) << c.name;
  }
}

TEST(ReadEmailHeader, OptionalGroupsFollowTheRecordLength) {
  EmailHeaderFields high;
  high.sendOptionsHigh = 0x01;
  // Starts from the record with high send options because that byte comes before the second lists;
  // they cannot be reached without it.
  EmailHeaderFields group2 = high;
  group2.moreCopies = recipients(2, "C");
  group2.moreBlind = recipients(1, "B");
  // The default header already holds one item, which is why each case expects exactly one whatever
  // its record length.
  const std::size_t fixed = emailBytes(EmailHeaderFields{}).size() - 2;  // up to the item list
  const std::size_t group2End = emailBytes(group2).size() - 2;
  // The length word of the second copy list and one byte of its first entry.
  const std::size_t intoCopies = fixed + 1 + 2 + 1;

  struct Case {
    const char* name;
    EmailHeaderFields layout;
    std::optional<std::uint16_t> recordLength;
    bool hasHigh;
    std::uint16_t moreCopyCount;
    std::uint16_t moreBlindCount;
    std::size_t end;
  } cases[] = {
      {"no optional groups", EmailHeaderFields{}, std::nullopt, false, 0, 0, 2 + fixed},
      {"ends after the high send options", group2, static_cast<std::uint16_t>(fixed + 1), true, 0,
       0, 2 + fixed + 1},
      // Group 2 is read whole once it has begun; the negative rest skips nothing.
      {"covers moreCopyCount only", group2, static_cast<std::uint16_t>(intoCopies), true, 2, 1,
       2 + group2End},
      {"both second lists", group2, std::nullopt, true, 2, 1, 2 + group2End},
      {"extra bytes are passed over", group2, static_cast<std::uint16_t>(group2End + 5), true, 2,
       1, 2 + group2End + 5},
      {"shorter than the fixed fields", group2, 1, false, 0, 0, 2 + fixed},
  };
  for (Case& c : cases) {
    c.layout.recordLength = c.recordLength;
    std::string bytes = emailBytes(c.layout) + std::string(20, 'z');
    InputStream in;
    in.openMemory(bytes);
    EmailHeader h;
    ASSERT_TRUE(readEmailHeader(h, in, CAPACITY, false)) << c.name;
    EXPECT_EQ(h.hasSendOptionsHigh, c.hasHigh) << c.name;
    EXPECT_EQ(h.sendOptionsHigh, c.hasHigh ? 0x01 : 0) << c.name;
    EXPECT_EQ(h.moreCopyCount, c.moreCopyCount) << c.name;
    EXPECT_EQ(h.moreCopyEntries.size(), c.moreCopyCount) << c.name;
    EXPECT_EQ(h.moreBlindCount, c.moreBlindCount) << c.name;
    EXPECT_EQ(h.moreBlindEntries.size(), c.moreBlindCount) << c.name;
    ASSERT_EQ(h.items.size(), 1u) << c.name;
    // Measured from the length word, hence the 2 in each expected end. A wrong group decision and
    // a wrong skip both show here, even when the fields happen to match.
    EXPECT_EQ(in.position(), c.end) << c.name;
  }
}

// Both primary lists count against one limit: 100 and 26 make 126 and pass, 100 and 27 fail at the
// second list. The entries written here are short, so 127 of them take far less than 65,504 bytes
// in the file. The limit thus comes from a charge per entry, not from the stored bytes.
TEST(ReadMessageHeader, AdmitsAtMost126PrimaryRecipients) {
  struct Case {
    std::size_t first;
    std::optional<std::size_t> second;
    bool ok;
  } cases[] = {
      {126, std::nullopt, true}, {127, std::nullopt, false}, {100, 26, true},
      {100, 27, false},          {0, 126, true},             {0, 127, false},
  };
  for (const Case& c : cases) {
    MessageHeaderFields layout;
    layout.primary = recipients(c.first);
    if (c.second) layout.morePrimary = recipients(*c.second);
    std::string bytes = messageBytes(layout);
    InputStream in;
    in.openMemory(bytes);
    MessageHeader h;
    EXPECT_EQ(readMessageHeader(h, in, CAPACITY, false), c.ok) << c.first << "+" << c.second.value_or(0);
  }
}

TEST(ReadMessageHeader, ARefusedListIsNotRead) {
  // A count word that promises 65535 recipients fails the record right after
  // the count, before any entry is read.
  MessageHeaderFields layout;
  // An empty second list makes the writer emit its count word, which the next line then overrides.
  // The bytes appended after it ensure that data is there to be read if the reader went on.
  layout.morePrimary = recipients(0);
  layout.morePrimaryCount = 0xFFFF;
  std::string bytes = messageBytes(layout) + std::string(1000, 'z');
  InputStream in;
  in.openMemory(bytes);
  MessageHeader h;
  EXPECT_FALSE(readMessageHeader(h, in, CAPACITY, false));
  // Length word, fixed fields, flags word and count word. The flags word is counted although the
  // layout sets no flags, because it stands in front of the second list.
  EXPECT_EQ(in.position(), 2 + messageFixedSize(layout) + 2 + 2);
  EXPECT_TRUE(h.morePrimaryEntries.empty());
}

// Copies, blind copies, items and both second lists draw on the same capacity, and an item costs
// more than a recipient. With 83 items there is no room for a single copy; giving up one item
// makes room for two recipients but not for three. Limits checked list by list would wrongly pass
// the last case, 100 plus 27.
TEST(ReadEmailHeader, ListsShareOneCapacity) {
  struct Case {
    const char* name;
    std::size_t copies, blind, items, moreCopies, moreBlind;
    bool ok;
  } cases[] = {
      {"83 items", 0, 0, 83, 0, 0, true},
      {"84 items", 0, 0, 84, 0, 0, false},
      {"83 items and a copy", 1, 0, 83, 0, 0, false},
      {"82 items and two recipients", 1, 0, 82, 0, 1, true},
      {"82 items and three recipients", 1, 1, 82, 1, 0, false},
      {"126 copy recipients", 100, 0, 0, 26, 0, true},
      {"127 recipients of two kinds", 0, 100, 0, 0, 27, false},
  };
  for (const Case& c : cases) {
    EmailHeaderFields layout;
    layout.copies = recipients(c.copies);
    layout.blind = recipients(c.blind);
    layout.items.assign(c.items, writer::textItem("x"));
    layout.moreCopies = recipients(c.moreCopies);
    layout.moreBlind = recipients(c.moreBlind);
    std::string bytes = emailBytes(layout);
    InputStream in;
    in.openMemory(bytes);
    EmailHeader h;
    EXPECT_EQ(readEmailHeader(h, in, CAPACITY, false), c.ok) << c.name;
  }
}

TEST(ReadEmailHeader, ARefusedItemListIsNotRead) {
  EmailHeaderFields layout;
  layout.items.assign(84, writer::textItem("x"));
  std::string bytes = emailBytes(layout);
  EmailHeaderFields none = layout;
  // The item list ends the fixed fields and no optional group is set, so the size of a header
  // without items is the offset just behind the item count.
  none.items.clear();
  const std::size_t afterCount = emailBytes(none).size();
  InputStream in;
  in.openMemory(bytes);
  EmailHeader h;
  EXPECT_FALSE(readEmailHeader(h, in, CAPACITY, false));
  // The count keeps the refused value while the list stays empty. After a failed read the two must
  // not be taken to agree.
  EXPECT_EQ(h.itemCount, 84);
  EXPECT_TRUE(h.items.empty());
  EXPECT_EQ(in.position(), afterCount);
}

// All optional groups are filled so that cuts fall inside each of them. No extra bytes are added,
// since a cut within those at the end of the e-mail header would not fail: skipping past the end
// succeeds.
TEST(ReadEmailRecords, EveryCutInsideTheHeadersFails) {
  MessageHeaderFields m;
  m.flags = 1;
  m.morePrimary = recipients(1, "M");
  EmailHeaderFields e;
  e.copies = recipients(1, "C");
  e.blind = recipients(1, "B");
  e.sendOptionsHigh = 2;
  e.moreCopies = recipients(1, "MC");
  e.moreBlind = recipients(1, "MB");
  ByteWriter w;
  writeMessageHeader(w, m);
  writeEmailHeader(w, e);
  for (std::size_t n = 0; n < w.size(); ++n) {
    InputStream in;
    in.openMemory(std::string_view(w.str()).substr(0, n));
    MessageHeader mh;
    EmailHeader eh;
    // The second reader runs only if the first succeeded, so short cuts fail in the message header
    // and longer ones in the e-mail header.
    bool ok = readMessageHeader(mh, in, CAPACITY, false) && readEmailHeader(eh, in, CAPACITY, false);
    EXPECT_FALSE(ok) << "cut at " << n;
  }
}

TEST(ReadEmailRecords, RestBeyondTheEndOfTheFileIsASeek) {
  // A record length far beyond the file is skipped like any rest; the next
  // read then finds nothing.
  MessageHeaderFields m;
  // The expected position is this length plus the two bytes of the length word, 60002, although
  // the data ends long before.
  m.recordLength = 60000;
  ByteWriter w;
  writeMessageHeader(w, m);
  writeEmailHeader(w, EmailHeaderFields{});
  InputStream in;
  in.openMemory(w.str());
  MessageHeader mh;
  EmailHeader eh;
  EXPECT_TRUE(readMessageHeader(mh, in, CAPACITY, false));
  EXPECT_EQ(in.position(), 60002u);
  EXPECT_FALSE(readEmailHeader(eh, in, CAPACITY, false));
}

// Texts carry their own line end. Codes without a known meaning give "unknown" instead of failing,
// as 5 does for e-mail types. Text and kind are separate answers: item type 255 has a text of its
// own, yet its kind is Unknown, so neither can be derived from the other.
TEST(EmailCodes, TypeTextsAndItemKinds) {
  EXPECT_EQ(emailTypeText(0), "untyped message\n");
  EXPECT_EQ(emailTypeText(4), "unsent cabinet message\n");
  EXPECT_EQ(emailTypeText(5), "unknown\n");
  struct Case {
    std::uint8_t type;
    std::string_view text;
    ItemKind kind;
  } cases[] = {
      {0, "Text message\n", ItemKind::Text},   {1, "unknown\n", ItemKind::Unknown},
      {2, "GIF file\n", ItemKind::File},       {3, "Binary file\n", ItemKind::File},
      {4, "Text file\n", ItemKind::File},      {5, "Text object\n", ItemKind::Text},
      {6, "JPEG file\n", ItemKind::File},      {7, "unknown\n", ItemKind::Unknown},
      {254, "unknown\n", ItemKind::Unknown},   {255, "MAC binary file\n", ItemKind::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itemTypeText(c.type), c.text) << int{c.type};
    EXPECT_EQ(itemKindOf(c.type), c.kind) << int{c.type};
  }
}

}  // namespace
}  // namespace fileclerk
