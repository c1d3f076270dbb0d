// The sample file of each single-message kind (a display article, a news
// story, a forum message), as the writer lays it out: the suite common to
// the three kinds and each kind's own tests start from these and change
// what their case needs.
#pragma once

#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"

namespace fileclerk::test {

// The 'Not read' bit is set: the text is read whole all the same.
inline writer::ArticleFileFields sampleArticle() {
  writer::ArticleFileFields layout;
  layout.common.subject = "Welcome aboard";
  layout.common.creatorName = "Forum Staff";
  layout.common.creatorAddress = "76000,100";
  layout.common.serviceName = "Sailing Forum";
  layout.common.creationDate = writer::makeStamp(1995, 5, 2, 10, 0, 0);
  layout.common.receiptDate = writer::makeStamp(1995, 6, 12, 9, 1, 58);
  layout.notRead = true;
  layout.text =
      "Our sysop Ren\xE9 answers\r\n"
      "questions.\r\n"
      "\r\n"
      "Welcome!\r\n";
  return layout;
}

// The common header and the story header carry different subjects and
// dates, and the body is shorter than the story size.
inline writer::NewsStoryFileFields sampleStory() {
  writer::NewsStoryFileFields layout;
  layout.common.subject = "Harbour news";
  layout.common.creatorName = "News Desk";
  layout.common.creatorAddress = "NEWS";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = writer::makeStamp(1995, 6, 21, 7, 30, 0);
  layout.common.receiptDate = writer::makeStamp(1995, 6, 21, 8, 5, 12);
  layout.common.presentationSize = 57;
  layout.story.prefixWord = 0xABCD;  // never shown
  layout.story.storyNumber = 90417;
  layout.story.creationDate = writer::makeStamp(1995, 6, 20, 18, 42, 5);
  layout.story.wireId = "Coastal Wire";
  layout.story.title = "Caf\xE9 pier reopens";
  layout.story.storySize = 200;
  layout.text =
      "\"Ren\xE9 Martin\" reopens the old harbour pier on Monday, after\r\n"
      "the winter storms broke it in two.\r\n";
  return layout;
}

// A message with forum name and flags word. The common header and the
// message header carry different subjects and dates, to show which one each
// line takes.
inline writer::ForumMessageFileFields sampleMessage() {
  writer::ForumMessageFileFields layout;
  layout.common.subject = "Common subject";
  layout.common.creatorName = "Jos\xE9 Alvarez";
  layout.common.creatorAddress = "71234,567";
  layout.common.serviceName = "Online Service";
  layout.common.creationDate = writer::makeStamp(1995, 6, 14, 19, 20, 44);
  layout.common.receiptDate = writer::makeStamp(1995, 6, 15, 7, 2, 9);
  layout.common.presentationSize = 0x80000000u | 52;
  layout.message.creationDate = writer::makeStamp(1995, 6, 13, 10, 0, 0);
  layout.message.receiptDate = writer::makeStamp(1995, 6, 13, 10, 0, 30);
  layout.message.subject = "Teak deck";
  layout.message.authorName = "Jos\xE9 Alvarez";
  layout.message.authorAddress = "71234,567";
  layout.message.recipientName = "Sam Archer";
  // 44 characters: too long to stand beside the name.
  layout.message.recipientAddress = "INTERNET:sam.archer@harbour-boatyard.example";
  layout.message.options = 0x00ABCDEF;
  layout.message.flags = 0x0001;
  layout.forum.messageId = 0x0004D2B4;
  layout.forum.parentId = 0x0004D2A9;
  layout.forum.nextSiblingId = 0;
  layout.forum.firstChildId = 0xFFFFFFFFu;
  layout.forum.replyCount = 2;
  layout.forum.sectionId = 4;
  layout.forum.sectionName = "Wooden Boats";
  layout.forum.serviceName = "Online Service";
  layout.forum.messageFlags = 0x0A;
  layout.forum.threadId = 0x0004D2A1;
  layout.forum.forumName = "Sailing Forum";
  layout.text =
      "Scrub it with \"salt\"\r\n"
      "water, Sam.\r\n"
      "\r\n"
      "Jos\xE9\r\n";
  return layout;
}

}  // namespace fileclerk::test
