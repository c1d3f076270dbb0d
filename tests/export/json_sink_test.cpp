// The JSON strings of cabinet text and of paths, and the lines of a file's
// messages held back until its status is known.
#include "export/json_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace fileclerk {
namespace {

TEST(JsonString, EscapesWhatJsonCannotHold) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // The long rows put the special byte at offsets 16, 15, 9 and 12. The neighbours in the last row
  // are '!' (0x21) and '#' (0x23) around the quote (0x22), and '[' (0x5B) and ']' (0x5D) around
  // the backslash (0x5C), so a range test that is off by one would show here.
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n\r\b\f\x01\x1f\x7f", "\"\\t\\n\\r\\b\\f\\u0001\\u001f\x7f\""},
      // Windows-1252: e-acute, the euro sign, and 0x81, which it leaves open.
      {"\xE9\x80\x81", "\"\xC3\xA9\xE2\x82\xAC\xC2\x81\""},
      // Long plain runs with the byte to escape at every place of a word.
      {std::string(16, 'x') + "\"", "\"" + std::string(16, 'x') + "\\\"\""},
      {std::string(15, 'x') + "\\" + std::string(9, 'y'),
       "\"" + std::string(15, 'x') + "\\\\" + std::string(9, 'y') + "\""},
      {std::string(9, 'x') + "\x1f" + std::string(7, 'x'),
       "\"" + std::string(9, 'x') + "\\u001f" + std::string(7, 'x') + "\""},
      {std::string(12, ' ') + "\xFF", "\"" + std::string(12, ' ') + "\xC3\xBF\""},
      // Bytes just beside those to escape stay.
      {std::string(8, '!') + std::string(8, '#') + std::string(8, '[') + std::string(8, ']'),
       "\"" + std::string(8, '!') + std::string(8, '#') + std::string(8, '[') + std::string(8, ']') +
           "\""},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonCabinetString(out, c.bytes);
    EXPECT_EQ(out, c.expected) << c.bytes;
  }
}

// Invalid input still gives a complete JSON string: each byte that can't be decoded becomes its
// own U+FFFD, so the three bytes of the surrogate give three of them and the two bytes of the cut
// sequence give two.
TEST(JsonString, PathsOfUtf8AndOfOtherBytes) {
  struct Case {
    std::string bytes;
    std::string expected;
    // Tells whether the input is well-formed UTF-8, not whether it needs escaping: the rows with
    // U+2028 and with a quote are valid and yet change in the output.
    bool valid;
  };
  // The literal before "b" is split because b is a hex digit and would otherwise be read as part
  // of the \xA8 escape.
  const Case cases[] = {
      {"dir/caf\xC3\xA9.MSG", "\"dir/caf\xC3\xA9.MSG\"", true},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\"", true},
      {"caf\xE9.MSG", "\"caf\xEF\xBF\xBD.MSG\"", false},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},          // an overlong form
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},  // a surrogate
      {"\xF0\x9F\x98\x80\"", "\"\xF0\x9F\x98\x80\\\"\"", true},
      {"\xE2\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},          // cut short
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonUtf8String(out, c.bytes);
    EXPECT_EQ(out, c.expected) << c.bytes;
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(JsonSink, ObjectsWaitForTheFileStatus) {
  test::CapturedOutput captured;
  RunOutput output{captured.outSink()};
  JsonSink sink(output, true);
  // No findings are given here, and the file member must still show an empty array, a false
  // damaged flag and a dropped count of 0.
  const FileRecord file{"dir/T.THR", FILE_FORUM_THREAD};
  sink.beginFile(file);
  MessageRecord m;
  m.kind = FILE_FORUM_THREAD;
  m.position = 1;
  m.messageId = 7;
  m.subject = "One";
  m.texts = {"Text"};
  m.textsRead = true;
  EXPECT_TRUE(sink.addMessage(m));
  // The same record is changed and passed again, so addMessage must have taken what it needs
  // before it returns. Otherwise the first line would show position 2 and message id 8. Subject
  // and text carry over to the second object.
  m.position = 2;
  m.messageId = 8;
  m.parentId = 7;
  EXPECT_TRUE(sink.addMessage(m));
  // Flushed first, so that an empty result means the sink held the objects back and not that they
  // sit in the stream's buffer.
  captured.outSink().flush();
  EXPECT_EQ(captured.out(), "");
  // An error status doesn't discard the messages already added; both come out, carrying 105.
  sink.endFile(file, STATUS_BODY_ERROR);
  captured.outSink().flush();
  const std::string head =
      "{\"file\":{\"path\":\"dir/T.THR\",\"kind\":\"Forum thread\",\"status\":105,"
      "\"status_text\":\"Error reading message body\",\"damaged\":false,\"findings\":[],"
      "\"findings_dropped\":0},";
  // Ends just before the id, so each expected line can go on with its own number, 7 or 8.
  const std::string rest =
      "\"forum\":\"\",\"section\":\"\",\"message_id\":";
  EXPECT_EQ(captured.out(),
            head + "\"position\":1," + rest +
                "7,\"parent_id\":null,\"thread_id\":null,\"subject\":\"One\","
                "\"author\":{\"name\":\"\",\"address\":\"\"},\"creator\":null,\"recipients\":[],"
                "\"created\":null,\"received\":null,\"reply_count\":null,\"items\":[],"
                "\"body\":\"Text\"}\n" +
                head + "\"position\":2," + rest +
                "8,\"parent_id\":7,\"thread_id\":null,\"subject\":\"One\","
                "\"author\":{\"name\":\"\",\"address\":\"\"},\"creator\":null,\"recipients\":[],"
                "\"created\":null,\"received\":null,\"reply_count\":null,\"items\":[],"
                "\"body\":\"Text\"}\n");
  EXPECT_EQ(sink.messagesWritten(), 2u);
  // A file without messages writes nothing.
  captured.clear();
  // Both records are temporaries that die with their statement, so a reference kept from beginFile
  // would dangle by the time endFile runs.
  sink.beginFile({"x", FILE_NOT_CABINET});
  sink.endFile({"x", FILE_NOT_CABINET}, STATUS_INVALID_FORMAT);
  captured.outSink().flush();
  EXPECT_EQ(captured.out(), "");
}

TEST(JsonSink, ManyObjectsOfOneFileWaitInATemporaryFile) {
  test::CapturedOutput captured;
  RunOutput output{captured.outSink()};
  JsonSink sink(output, true);
  // Twice as many bytes as are held in memory, in objects that cross the
  // blocks the temporary file is read back in; two files, so that the
  // temporary file is used again.
  const std::string text(JsonSink::kHeldBytes / 7, 'x');
  for (const char* path : {"first.THR", "second.THR"}) {
    captured.clear();
    const FileRecord file{path, FILE_FORUM_THREAD};
    sink.beginFile(file);
    MessageRecord m;
    m.kind = FILE_FORUM_THREAD;
    m.textsRead = true;
    m.texts = {text};
    for (std::uint32_t i = 1; i <= 14; ++i) {
      m.position = i;
      ASSERT_TRUE(sink.addMessage(m));
    }
    sink.endFile(file, STATUS_OK);
    captured.outSink().flush();
    const std::string& out = captured.out();
    const std::string head = std::string("{\"file\":{\"path\":\"") + path + "\",";
    std::size_t start = 0;
    std::uint32_t lines = 0;
    // Splits the output at its newlines. The assertion on end also protects the loop: with npos,
    // end + 1 would wrap to 0 and the scan would start over without end.
    while (start < out.size()) {
      const std::size_t end = out.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = out.substr(start, end - start);
      ++lines;
      // With a start position of 0, rfind can match at the beginning alone, which makes this a
      // prefix test. In the second round it would reveal lines left over from the first file.
      EXPECT_EQ(line.rfind(head, 0), 0u) << lines;
      // The trailing comma keeps position 1 from matching 10 to 14.
      EXPECT_NE(line.find("\"position\":" + std::to_string(lines) + ","), std::string::npos);
      // The body comes last: 8 characters for its name, colon and opening quote, then the text,
      // then 2 for the closing quote and brace. A block lost or repeated on reading back would
      // change the length.
      EXPECT_EQ(line.size(), line.find("\"body\":\"") + 8 + text.size() + 2) << lines;
      start = end + 1;
    }
    EXPECT_EQ(lines, 14u) << path;
  }
  EXPECT_TRUE(sink.ok());
  // The count runs on across files: 2 times 14.
  EXPECT_EQ(sink.messagesWritten(), 28u);
}

TEST(JsonSink, EveryObjectOfAFileCarriesItsFindings) {
  test::CapturedOutput captured;
  RunOutput output{captured.outSink()};
  JsonSink sink(output, false);
  EXPECT_TRUE(sink.collectsFindings());
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*fill)(Findings&);
    std::string expected;  // the file member after "status_text"
  };
  const Case cases[] = {
      {"whole", [](Findings&) {}, "\"damaged\":false,\"findings\":[],\"findings_dropped\":0"},
      // Unusual alone is no damage; a place of 0 is null.
      {"unusual",
       [](Findings& f) {
         f.at(1);
         f.unusual(FindingKind::BadDate, 60, "creation date is no \"valid\" date");
       },
       "\"damaged\":false,\"findings\":[{\"kind\":\"bad-date\",\"severity\":\"unusual\","
       "\"message\":1,\"item\":null,\"offset\":60,"
       "\"text\":\"creation date is no \\\"valid\\\" date\"}],\"findings_dropped\":0"},
      // In the order noticed, damage and unusual alike.
      {"damaged",
       [](Findings& f) {
         // The place set by at() holds for the findings noted after it. The later at(0) clears the
         // item as well as the message, so the second finding has null for both. The offset
         // 5000000000 doesn't fit in 32 bits and must come out whole.
         f.at(2, 3);
         f.unusual(FindingKind::ItemSizes, 5000000000u, "sizes");
         f.at(0);
         f.damage(FindingKind::MessageCount, 400, "count");
       },
       "\"damaged\":true,\"findings\":[{\"kind\":\"item-sizes\",\"severity\":\"unusual\","
       "\"message\":2,\"item\":3,\"offset\":5000000000,\"text\":\"sizes\"},"
       "{\"kind\":\"message-count\",\"severity\":\"damage\",\"message\":null,\"item\":null,"
       "\"offset\":400,\"text\":\"count\"}],\"findings_dropped\":0"},
  };
  for (const Case& c : cases) {
    captured.clear();
    // New for each case, so findings don't pile up from one to the next. The record holds a
    // pointer to it, so it has to live until endFile has returned.
    Findings findings;
    const FileRecord file{c.name, FILE_EMAIL, &findings};
    sink.beginFile(file);
    MessageRecord m;
    m.kind = file.kind;
    m.position = 1;
    ASSERT_TRUE(sink.addMessage(m));
    m.position = 2;
    ASSERT_TRUE(sink.addMessage(m));
    // Complete only at the end of the file.
    c.fill(findings);
    sink.endFile(file, STATUS_OK);
    captured.outSink().flush();
    // The closing brace and comma pin the dropped count as the last member of the file object.
    const std::string member = std::string("\"status_text\":\"OK.\",") + c.expected + "},";
    const std::string& out = captured.out();
    const std::size_t first = out.find(member);
    // Stops here on a miss, since first + 1 would wrap to 0 and the search for the second object's
    // copy would mean nothing.
    ASSERT_NE(first, std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find(member, first + 1), std::string::npos) << c.name;
  }
}

TEST(JsonSink, FindingsBeyondTheBoundAreCounted) {
  test::CapturedOutput captured;
  RunOutput output{captured.outSink()};
  JsonSink sink(output, false);
  Findings findings;
  const FileRecord file{"T.THR", FILE_FORUM_THREAD, &findings};
  sink.beginFile(file);
  MessageRecord m;
  m.kind = FILE_FORUM_THREAD;
  m.position = 1;
  ASSERT_TRUE(sink.addMessage(m));
  // Goes four past the bound. Message numbers start at 1 because 0 would be written as null.
  for (std::size_t i = 0; i < Findings::kKeep + 4; ++i) {
    findings.at(static_cast<std::uint32_t>(i + 1));
    findings.damage(FindingKind::TextNul, i, "nul");
  }
  sink.endFile(file, STATUS_OK);
  captured.outSink().flush();
  const std::string& out = captured.out();
  std::size_t kept = 0;
  // A single message was added, so the findings appear once in the output and the number of
  // matches is the number kept.
  for (std::size_t at = out.find("\"kind\":\"text-nul\""); at != std::string::npos;
       at = out.find("\"kind\":\"text-nul\"", at + 1))
    ++kept;
  EXPECT_EQ(kept, Findings::kKeep);
  EXPECT_NE(out.find("\"damaged\":true,"), std::string::npos);
  // The text searched for runs from the end of the array into the next member, so the count must
  // be exactly 4 and close the file object.
  EXPECT_NE(out.find("],\"findings_dropped\":4},\"position\":1,"), std::string::npos) << out;
}

}  // namespace
}  // namespace fileclerk
