// Writes the sample files of examples/ with the project's own file writer:
//   make-examples DIR
#include <cstdio>
#include <string>

#include "writer/cabinet_writer.h"
#include "writer/examples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-examples DIR\n");
    return 2;
  }
  return fileclerk::writer::writeExamples(argv[1]) ? 0 : 1;
}
