// The sample files: each kind adds its writer call here.
#include "writer/examples.h"

#include "writer/cabinet_writer.h"
#include "writer/email_writer.h"
#include "writer/forum_message_writer.h"
#include "writer/story_writer.h"
#include "writer/thread_writer.h"

namespace fileclerk::writer {

bool writeExamples(const std::string& dir) {
  (void)dir;
  if (!writeThreadExample(dir)) return false;
  if (!writeEmailExample(dir)) return false;
  if (!writeStoryExample(dir)) return false;
  if (!writeArticleExample(dir)) return false;
  if (!writeForumMessageExample(dir)) return false;
  return true;
}

}  // namespace fileclerk::writer
