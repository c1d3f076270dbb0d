// The view of e-mail message files: the report with a short or a full
// header block and the texts of the contents items, or the message record.
#include "views/email_view.h"

#include <vector>

#include "cabinet/common.h"
#include "cabinet/email.h"
#include "report/output.h"
#include "report/report_lines.h"
#include "views/email_text.h"
#include "views/view_frame.h"

namespace fileclerk {

namespace {

// The three lines of one recipient in the full header.
void printRecipient(OutputSink& out, const RecipientEntry& entry) {
  // The leading blank in each label sets these lines one column in from the count line that
  // printRecipientBlock writes above them.
  printLabelledLine(out, " Recipient Name    = ", entry.name.view());
  printLabelledLine(out, " Recipient Address = ", entry.address.view());
  out.raw(out.margin());
  // The cast matches the %lX conversion whatever the width of the options' type. Eight digits are
  // padded with zeros, so options of 0x21 print as 00000021.
  out.format(" Recipient Options = %08lX\n", static_cast<unsigned long>(entry.options));
}

// Calls printPartyLine once per entry, with the label repeated each time: two entries in first and
// one in second give three calls. Two empty lists print nothing, so a message without copies has
// no "Copy to" line at all.
void printParties(OutputSink& out, std::string_view label, const std::vector<RecipientEntry>& first,
                  const std::vector<RecipientEntry>& second) {
  for (const RecipientEntry& e : first) printPartyLine(out, label, e.name.view(), e.address.view());
  for (const RecipientEntry& e : second)
    printPartyLine(out, label, e.name.view(), e.address.view());
}

void printShortHeader(OutputSink& out, const CommonHeader& common, const MessageHeader& message,
                      const EmailHeader& email) {
  out.raw('\n');
  // The subject shown is the common header's, not the message header's own.
  printLabelledLine(out, "Subject    : ", common.subject.view());
  out.raw('\n');
  // Each kind of recipient is spread over two lists. Both must be passed on, or the entries of the
  // second would be missing from the report without any sign of it.
  printParties(out, "To", message.primaryEntries, message.morePrimaryEntries);
  printParties(out, "Copy to", email.copyEntries, email.moreCopyEntries);
  printParties(out, "Blind Copy", email.blindEntries, email.moreBlindEntries);
  printPartyLine(out, "From", message.authorName.view(), message.authorAddress.view());
  // Unlike the subject, the date comes from the message header, the same field that
  // readEmailRecords puts into the record.
  printDateLine(out, "Created    : ", message.creationDate, "\n");
}

// A count line of the full header: the sum of both lists of one kind, then
// every entry of the first list and of the second.
void printRecipientBlock(OutputSink& out, const char* label,
                         const std::vector<RecipientEntry>& first,
                         const std::vector<RecipientEntry>& second) {
  out.raw(out.margin());
  out.raw(label);
  // The count is written even when both lists are empty, giving a line with 0 and no entries below
  // it. Lists of two and one entries give 3, followed by three groups of recipient lines.
  out.format("%lu ---------------\n", static_cast<unsigned long>(first.size() + second.size()));
  for (const RecipientEntry& e : first) printRecipient(out, e);
  for (const RecipientEntry& e : second) printRecipient(out, e);
}

// Describes one contents item from its header fields alone; the item's text is not touched here,
// but printed later by printEmailText.
void printItem(OutputSink& out, const ContentsItem& item) {
  out.raw(out.margin());
  out.format(" Item ID           = %u\n", static_cast<unsigned>(item.itemId));
  out.raw(out.margin());
  out.format(" Item Size         = %lu\n", static_cast<unsigned long>(item.itemSize));
  printLabelledLine(out, " Subject           = ", item.subject.view());
  printLabelledLine(out, " File Name, if file= ", item.fileName.view());
  out.raw(out.margin());
  // This format has no line end. The type text written next is relied on to bring its own newline,
  // the one that readEmailRecords strips for the record.
  out.format(" Item Type         = %u, ", static_cast<unsigned>(item.itemType));
  out.raw(itemTypeText(item.itemType));
  out.raw(out.margin());
  out.format(" Directory ID (MAC)= %lu\n", static_cast<unsigned long>(item.directoryId));
  printLabelledLine(out, " Path Name, if file= ", item.pathName.view());
}

// Prints the blocks in the order in which readEmailHeaders reads them. Fields that occur in more
// than one header, such as the subject, are shown here as each header holds them, while the short
// header picks one.
void printFullHeader(OutputSink& out, const CommonHeader& common, const MessageHeader& message,
                     const EmailHeader& email) {
  printCommonHeaderBlock(out, common, "Common Header info:");

  out.raw('\n');
  out.raw(out.margin());
  out.raw("Message Header info:\n");
  printDateLine(out, "Creation Date      = ", message.creationDate, "\n");
  printDateLine(out, "Receipt  Date      = ", message.receiptDate, "\n");
  printLabelledLine(out, "Subject            = ", message.subject.view());
  printLabelledLine(out, "Author Name        = ", message.authorName.view());
  printLabelledLine(out, "Author Address     = ", message.authorAddress.view());
  printRecipientBlock(out, "Primary Recipients = ", message.primaryEntries,
                      message.morePrimaryEntries);
  // The flags may be absent from a message header. The line is then left out, so that a missing
  // value is not mistaken for flags of 0000.
  if (message.hasFlags) {
    out.raw(out.margin());
    out.format("Flags              = %04X\n", static_cast<unsigned>(message.flags));
  }

  out.raw('\n');
  out.raw(out.margin());
  out.raw("E-Mail Header info:\n");
  out.raw(out.margin());
  // As with the item type, the line is finished by the text that follows, not by this format.
  out.format("E-Mail type        = %u, ", static_cast<unsigned>(email.emailType));
  out.raw(emailTypeText(email.emailType));
  printRecipientBlock(out, "Copy Recipients    = ", email.copyEntries, email.moreCopyEntries);
  printRecipientBlock(out, "Blind Copy Recip.  = ", email.blindEntries, email.moreBlindEntries);
  printLabelledLine(out, "Message ID         = ", email.messageId.view());
  out.raw(out.margin());
  out.format("Options            = %08lX\n", static_cast<unsigned long>(email.options));
  out.raw(out.margin());
  // The number of digits tells whether the high byte was present: a high byte 0x12 with a low byte
  // 0x34 prints 1234, a high byte of zero prints 0034, and without a high byte the line shows just
  // 34.
  if (email.hasSendOptionsHigh) {
    // High byte first: the four digits read as one 16-bit value.
    out.format("Send Options       = %02X%02X\n", static_cast<unsigned>(email.sendOptionsHigh),
               static_cast<unsigned>(email.sendOptions));
  } else {
    out.format("Send Options       = %02X\n", static_cast<unsigned>(email.sendOptions));
  }
  printDateLine(out, "Release Date       = ", email.releaseDate, "\n");
  printDateLine(out, "Expiration Date    = ", email.expirationDate, "\n");
  printLabelledLine(out, "In reply to        = ", email.inReplyTo.view());
  out.raw(out.margin());
  // The number printed is the header's own field, whereas the loop below goes by the items held in
  // the list. The item blocks therefore follow the list, not this number.
  out.format("Number of contents = %u\n", static_cast<unsigned>(email.itemCount));
  for (const ContentsItem& item : email.items) printItem(out, item);
}

// The three header blocks, and the stream left at the text area.
bool readEmailHeaders(InputStream& in, bool translate, CommonHeader& common,
                      MessageHeader& message, EmailHeader& email, Findings* findings = nullptr) {
  // One limit, the size of a work buffer, is handed to both of the readers that fill recipient or
  // item lists.
  constexpr auto kListBound = static_cast<std::uint32_t>(WORK_BUFFER_SIZE);
  // The blocks lie one behind the other in the stream, so each reader starts where the one before
  // it stopped. A failure ends the reading at once, since the start of the next block is then not
  // known.
  if (!readNoting(findings, in, "common header",
                  [&] { return readCommonHeader(common, in, translate, findings); }))
    return false;
  // What is noted from here on belongs to message 1, the single message of the file; the common
  // header is read before this mark. The report passes no findings, hence the test for null.
  if (findings != nullptr) findings->at(1);
  // The && keeps the e-mail header from being read after a message header that failed.
  return readNoting(
             findings, in, "message header",
             [&] { return readMessageHeader(message, in, kListBound, translate, findings); }) &&
         readNoting(findings, in, "e-mail header",
                    [&] { return readEmailHeader(email, in, kListBound, translate, findings); });
}

// Appends the entries of both lists under one kind, in list order. The last member tells them
// apart afterwards: false for an entry of first, true for one of second.
void addRecipients(MessageRecord& record, RecipientKind kind,
                   const std::vector<RecipientEntry>& first,
                   const std::vector<RecipientEntry>& second) {
  for (const RecipientEntry& r : first)
    record.recipients.push_back({kind, r.name.view(), r.address.view(), false});
  for (const RecipientEntry& r : second)
    record.recipients.push_back({kind, r.name.view(), r.address.view(), true});
}

}  // namespace

FileStatus viewEmailFile(OutputSink& out, const std::string& path, WorkBuffer& buffer,
                         const ReportSettings& settings) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  MessageHeader message;
  EmailHeader email;
  // All headers are read before the first line is printed, so a file that fails here or at opening
  // leaves out untouched.
  if (!readEmailHeaders(in, settings.translate, common, message, email)) return STATUS_HEADER_ERROR;

  printRule(out);
  printFileLines(out, path, "E-Mail message file");
  // Any level other than Full and Short prints no header block; the rule and the file lines still
  // appear.
  if (settings.header == HeaderLevel::Full) {
    printFullHeader(out, common, message, email);
  } else if (settings.header == HeaderLevel::Short) {
    printShortHeader(out, common, message, email);
  }
  // With texts switched off the status stays STATUS_OK, as the headers have already been read. A
  // failure in the texts is only remembered, so that the report still gets its closing rule before
  // the status is returned.
  FileStatus status = STATUS_OK;
  if (settings.text)
    status = printEmailText(out, email, in, buffer, settings.translate, settings.wrap);
  in.close();
  out.raw('\n');
  printRule(out);
  return status;
}

// Reads the same headers as the report, fills one record from them, adds the texts the settings
// demand and hands the record to the sink at the end.
FileStatus readEmailRecords(const std::string& path, WorkBuffer& buffer, WorkBuffer& texts,
                            const RecordSettings& settings, RecordSink& sink) {
  InputStream in;
  if (!in.open(path)) return STATUS_OPEN_ERROR;
  CommonHeader common;
  MessageHeader message;
  EmailHeader email;
  Findings* findings = settings.findings;
  if (!readEmailHeaders(in, settings.translate, common, message, email, findings))
    return STATUS_HEADER_ERROR;

  // The subject is the common header's, not the message header's own.
  MessageRecord record;
  record.kind = FILE_EMAIL;
  record.position = 1;
  record.subject = common.subject.view();
  record.fromName = message.authorName.view();
  record.fromAddress = message.authorAddress.view();
  record.created = message.creationDate;
  record.received = message.receiptDate;
  record.emailMessageId = email.messageId.view();
  record.emailInReplyTo = email.inReplyTo.view();
  // The three calls fix the order of the record's recipients: To, then Cc, then Bcc, each with its
  // first list before its second.
  addRecipients(record, RecipientKind::To, message.primaryEntries, message.morePrimaryEntries);
  addRecipients(record, RecipientKind::Cc, email.copyEntries, email.moreCopyEntries);
  addRecipients(record, RecipientKind::Bcc, email.blindEntries, email.moreBlindEntries);
  for (const ContentsItem& item : email.items) {
    std::string_view typeName = itemTypeText(item.itemType);
    // The report needs the newline at the end of the type text, the record does not. The test for
    // an empty view must come first, because back() on an empty string_view is undefined. Only the
    // view is shortened; the text behind it stays as it is.
    if (!typeName.empty() && typeName.back() == '\n') typeName.remove_suffix(1);
    record.items.push_back({item.itemType, typeName, item.subject.view(), item.fileName.view(),
                            item.pathName.view(), item.itemSize});
  }
  // A first text that cannot be read gives no record; a later one leaves
  // the record with the texts read before it, and the file its status.
  const FileStatus status = loadEmailTexts(email, in, settings.demand, settings.translate, buffer,
                                           texts, record, findings);
  in.close();
  // Both conditions are needed. If the second of three texts fails, the record goes out with one
  // text and the failure is still returned; if no text was demanded, texts is empty but the status
  // is STATUS_OK, and the record goes out too.
  if (status != STATUS_OK && record.texts.empty()) return status;
  // The sink's answer is not looked at: no message follows that it could stop, unlike in a thread.
  sink.addMessage(record);
  return status;
}

}  // namespace fileclerk
