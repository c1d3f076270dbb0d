// Writes the fixtures of the HTML archive tests into a folder, for the
// browser test:  html-fixtures DIR
#include <cstdio>
#include <string>

#include "export/html_fixtures.h"
#include "writer/cabinet_writer.h"

// Builds each fixture in memory with the shared test functions and saves it under a fixed name in
// the given folder; the exit status is 0 when all were saved, 1 when a save failed and 2 for a
// wrong call.
int main(int argc, char** argv) {
  // argc counts the program's own name, so 2 means exactly one argument.
  if (argc != 2) {
    std::fprintf(stderr, "usage: html-fixtures DIR\n");
    return 2;
  }
  using namespace fileclerk;
  const std::string dir = argv[1];
  // The chain stops at the first save that fails: files saved before it stay in the folder, later
  // ones are not even built. The hostile thread is saved twice, the second time under a name that
  // itself holds markup characters and both kinds of quote.
  const bool ok = writer::saveFile(dir + "/HOSTILE.THR", test::hostileThread()) &&
                  writer::saveFile(dir + "/HOSTILE.MSG", test::hostileEmail()) &&
                  writer::saveFile(dir + "/TREE.THR", test::treeThread()) &&
                  writer::saveFile(dir + "/SHAPES.THR", test::shapesThread()) &&
                  writer::saveFile(dir + "/DEEP.THR", test::deepThread()) &&
                  writer::saveFile(dir + "/NOTICE.MSG", test::noticeForumMessage()) &&
                  writer::saveFile(dir + "/DAMAGED.THR", test::damagedThread()) &&
                  writer::saveFile(dir + "/HALF.THR", test::halfThread()) &&
                  writer::saveFile(dir + "/SHORT.MSG", test::shortForumMessage()) &&
                  writer::saveFile(dir + "/NUL.MSG", test::nulForumMessage()) &&
                  writer::saveFile(dir + "/a<b>&\"c'.THR", test::hostileThread()) &&
                  writer::saveFile(dir + "/NOTES.TXT", "Not a filing-cabinet file.\n");
  return ok ? 0 : 1;
}
