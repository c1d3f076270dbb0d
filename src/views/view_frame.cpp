// The file lines and the common header block of every report.
#include "views/view_frame.h"

#include "report/output.h"
#include "report/report_lines.h"

namespace fileclerk {

void printFileLines(const std::string& path, std::string_view typeText) {
  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.raw("File       : '");
  g_out.raw(path);  // a platform string: written as it is
  g_out.raw("'\n");
  g_out.raw(g_margin);
  g_out.raw("Type       : ");
  g_out.raw(typeText);
  g_out.raw('\n');
}

void printCommonHeaderBlock(const CommonHeader& header, std::string_view title) {
  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.raw(title);
  g_out.raw('\n');
  g_out.raw(g_margin);
  g_out.raw("File Header        = ");
  // magic and version are cabinet bytes; only "VIS000" reaches a view.
  g_out.text(std::string_view(header.magic.data(), 3));
  g_out.text(std::string_view(header.version.data(), 3));
  g_out.raw('\n');
  printDateLine("Creation Date      = ", header.creationDate, "\n");
  printDateLine("Receipt  Date      = ", header.receiptDate, "\n");
  g_out.raw(g_margin);
  g_out.format("Presentation Size  = %lu\n", static_cast<unsigned long>(header.presentationLength()));
  g_out.raw(g_margin);
  g_out.format("'Not read'Bit      = %d\n", header.notReadBit());
  printLabelledLine("Subject            = ", header.subject.view());
  printLabelledLine("Creator Name       = ", header.creatorName.view());
  printLabelledLine("Creator Address    = ", header.creatorAddress.view());
  printLabelledLine("Service Name       = ", header.serviceName.view());
}

void noteAfterText(Findings* findings, InputStream& in, std::uint64_t length) {
  if (findings == nullptr || textTooLong(length) || in.error()) return;
  noteBytesAfter(*findings, in, "the text");
}

void printHexAndDecimal(std::string_view label, std::uint32_t value) {
  g_out.raw(g_margin);
  g_out.raw(label);
  g_out.format("%08lX = %lu\n", static_cast<unsigned long>(value),
               static_cast<unsigned long>(value));
}

void printSectionLine(std::string_view sectionName, std::uint8_t sectionId) {
  g_out.raw(g_margin);
  g_out.raw("Section Name       = ");
  g_out.text(sectionName);
  g_out.format(", ID = %d\n", sectionId);
}

}  // namespace fileclerk
