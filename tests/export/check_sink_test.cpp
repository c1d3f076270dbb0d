// The check line of a file from its findings and status, where the run
// cannot easily make the case: a read error, and more findings than are kept.
#include "export/check_sink.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fileclerk {
namespace {

using test::CapturedOutput;

TEST(CheckSink, AReadErrorIsNoOkAndNoDamage) {
  CapturedOutput cap;
  Findings findings;
  findings.noteReadError();
  RunOutput output{cap.outSink()};
  CheckSink check(output, false);
  check.endFile(FileRecord{"a/B.MSG", FILE_FORUM_MESSAGE, &findings}, STATUS_OK);
  EXPECT_EQ(cap.out(), "a/B.MSG: Error reading message body\n");
  EXPECT_EQ(check.failures(), 1u);
}

TEST(CheckSink, VerboseCountsWhatWasNotKept) {
  CapturedOutput cap;
  Findings findings;
  findings.at(2, 1);
  for (std::size_t i = 0; i < Findings::kKeep + 3; ++i)
    findings.unusual(FindingKind::BadDate, i, "a date");
  RunOutput output{cap.outSink()};
  CheckSink check(output, true);
  check.endFile(FileRecord{"T.THR", FILE_FORUM_THREAD, &findings}, STATUS_OK);
  const std::string& out = cap.out();
  EXPECT_EQ(out.substr(0, 40), "T.THR: ok\n  unusual: message 2, item 1, ");
  EXPECT_EQ(out.substr(out.size() - 13), "  and 3 more\n");
  EXPECT_EQ(check.failures(), 0u);
}

}  // namespace
}  // namespace fileclerk
