// The notice of a damaged file's page names what failed: the message, and
// the item of an e-mail, that could not be read.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "writer/email_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk {
namespace {

using test::readFile;
using test::runFileclerk;
using test::TempDir;

TEST(HtmlDamageNotice, NamesTheItemThatCouldNotBeRead) {
  TempDir dir;
  // One e-mail of three text items: the second is cut short (damage, but
  // read), the file ends before the third.
  writer::EmailFileFields mail;
  writer::ContentsItemFields second = writer::textItem("Second.\r\n");
  second.itemSize = 100;
  mail.email.items = {writer::textItem("First.\r\n"), second,
                      writer::textItem(std::string(200, 'x'))};
  mail.text = "First.\r\nSecond.\r\n";
  const std::string path = dir.write("CUT.MSG", writer::emailFile(mail));
  const test::RunOutcome run = runFileclerk({path, "--html=" + dir.file("site")});
  EXPECT_EQ(run.err, "CUT.MSG      - Error reading message body\n"
                     "1 file and 1 message written to the archive.\n");
  const std::string page = readFile(dir.file("site/0001-cut-msg.html"));
  const std::size_t at = page.find("What is missing: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(page.substr(at, page.find("</p>", at) - at),
            "What is missing: item 3 of message 1 could not be read; the message is shown "
            "without it, and nothing after it in the file is.");
}

TEST(HtmlDamageNotice, NamesTheMessageWhoseTextWasRefused) {
  TempDir dir;
  writer::ThreadFileFields thread;
  thread.thread.messageCount = 3;
  for (std::uint32_t i = 1; i <= 3; ++i) {
    writer::ThreadMessageFields m;
    m.messageId = i;
    if (i == 2) m.messageSize = 65530;  // more than a text may hold
    thread.messages.push_back(m);
  }
  const std::string path = dir.write("CUT.THR", writer::threadFile(thread));
  ASSERT_EQ(runFileclerk({path, "--html=" + dir.file("site")}).status, 0);
  const std::string page = readFile(dir.file("site/0001-cut-thr.html"));
  const std::size_t at = page.find("What is missing: ");
  ASSERT_NE(at, std::string::npos);
  // The message whose text failed is not shown, nor anything after it.
  EXPECT_EQ(page.substr(at, page.find("</p>", at) - at),
            "What is missing: the text of message 2 could not be read; that message and "
            "everything after it in the file are not shown.");
}

}  // namespace
}  // namespace fileclerk
