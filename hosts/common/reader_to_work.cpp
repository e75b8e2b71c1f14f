/*
 * Makes one attempt at the rename and sorts its outcome into done, nothing to do, or a message for
 * the person.
 */
#include "hosts/common/reader_to_work.h"

#include <cerrno>
#include <cstring>

#include "pc/issue_files.h"

namespace host {

ReaderToWork PutReaderToWork(const NoReplaceRename& rename) {
  const std::string atRest = pc::kReaderAtRest;
  const std::string atWork = pc::kReaderAtWork;
  const RenameOutcome outcome = rename(atRest, atWork);
  if (outcome.error == 0) return {.renamed = true};
  // Nothing at rest, or the reader already at work: nothing was touched.
  if (outcome.error == ENOENT || outcome.error == EEXIST) return {};
  const std::string why = std::strerror(outcome.error);
  // The settings are at work even though the old name remains, so this counts as renamed and as a
  // failure.
  if (outcome.bothNamesLeft) {
    return {.renamed = true,
            .failure = atWork + " is ready, but " + atRest + " could not be removed: " + why};
  }
  return {.failure = "cannot rename " + atRest + " to " + atWork + ": " + why};
}

}  // namespace host
