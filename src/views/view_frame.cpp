// The file lines and the common header block of every report.
#include "views/view_frame.h"

#include "report/output.h"
#include "report/report_lines.h"

namespace fileclerk {

// Prints the blocks that open a report and notes bytes left over behind a text. The printers write
// straight to the sink, putting its margin in front of each labelled line. Fixed labels and the
// path go through raw(), while magic, version and section names go through text().
void printFileLines(OutputSink& out, const std::string& path, std::string_view typeText) {
  out.raw('\n');
  out.raw(out.margin());
  out.raw("File       : '");
  out.raw(path);  // a platform string: written as it is
  out.raw("'\n");
  out.raw(out.margin());
  out.raw("Type       : ");
  out.raw(typeText);
  out.raw('\n');
}

void printCommonHeaderBlock(OutputSink& out, const CommonHeader& header, std::string_view title) {
  out.raw('\n');
  out.raw(out.margin());
  out.raw(title);
  out.raw('\n');
  out.raw(out.margin());
  out.raw("File Header        = ");
  // magic and version are cabinet bytes; only "VIS000" reaches a view.
  out.text(std::string_view(header.magic.data(), 3));
  out.text(std::string_view(header.version.data(), 3));
  out.raw('\n');
  printDateLine(out, "Creation Date      = ", header.creationDate, "\n");
  printDateLine(out, "Receipt  Date      = ", header.receiptDate, "\n");
  out.raw(out.margin());
  // One stored value feeds this line and the next flag line: 0x80000010 gives a length of 16 and a
  // 'Not read' bit of 1.
  out.format("Presentation Size  = %lu\n", static_cast<unsigned long>(header.presentationLength()));
  out.raw(out.margin());
  out.format("'Not read'Bit      = %d\n", header.notReadBit());
  printLabelledLine(out, "Subject            = ", header.subject.view());
  printLabelledLine(out, "Creator Name       = ", header.creatorName.view());
  printLabelledLine(out, "Creator Address    = ", header.creatorAddress.view());
  printLabelledLine(out, "Service Name       = ", header.serviceName.view());
}

void noteAfterText(Findings* findings, InputStream& in, std::uint64_t length) {
  // A refused text leaves the stream in front of it, so its own bytes would be counted as
  // following it. A text of 65504 bytes is refused this way.
  if (findings == nullptr || textTooLong(length) || in.error()) return;
  noteBytesAfter(*findings, in, "the text");
}

void printHexAndDecimal(OutputSink& out, std::string_view label, std::uint32_t value) {
  out.raw(out.margin());
  out.raw(label);
  // Zero padding keeps the hexadecimal column at eight digits: 255 prints as "000000FF = 255".
  out.format("%08lX = %lu\n", static_cast<unsigned long>(value), static_cast<unsigned long>(value));
}

void printSectionLine(OutputSink& out, std::string_view sectionName, std::uint8_t sectionId) {
  out.raw(out.margin());
  out.raw("Section Name       = ");
  out.text(sectionName);
  out.format(", ID = %d\n", sectionId);
}

}  // namespace fileclerk
