// The output file of one job, as the host programs hand it to the spooler: the run's own
// from the moment the document starts, so that runs printing at once never write, name or
// read each other's job.
#pragma once

#include "base/wintypes.h"

#include <string>

namespace zunthost {

class JobOutputFile {
 public:
  // Reserves a file of `folder` (made when missing) that no other run has: created empty
  // and new ("<stem>-p<process>-<n>.part"), before the spooler's document starts; the
  // reservations of killed runs (their process gone) are removed first. Throws HostError
  // when the folder or the file cannot be made.
  JobOutputFile(const std::u16string& folder, const std::u16string& stem);
  // A reservation that was never named (the job failed or was aborted) is removed.
  ~JobOutputFile();
  JobOutputFile(const JobOutputFile&) = delete;
  JobOutputFile& operator=(const JobOutputFile&) = delete;

  // The reserved file: the document's output file.
  const std::u16string& Path() const { return reserved_; }
  // The job the spooler wrote into the reservation is named after its id:
  // "<folder>\<stem>-<jobId>.zunt" (the spooler's ids are the machine's own, so no other
  // job has the name). Returns the name; throws HostError when it cannot be given.
  const std::u16string& Name(DWORD jobId);

 private:
  std::u16string folder_, stem_, reserved_, named_;
};

}  // namespace zunthost
