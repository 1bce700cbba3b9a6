// A file written under a temporary name in its target's folder and renamed over the target
// only when complete: the target is always either the old file or the whole new one.
#pragma once

#include <cstdio>
#include <string>

namespace zelvo {

class ReplacingFile {
 public:
  // Creates the temporary beside `target` (a link's target is the file it names); file()
  // is null, with why(), when that is not possible or an existing target may not be written.
  explicit ReplacingFile(std::string target);
  // Unfinished: the temporary is removed and the target left as it was.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  FILE* file() const { return file_; }
  const char* why() const { return why_; }
  // Closes the temporary with the target's permissions (a new file's by the umask) and
  // renames it over the target; false, with why(), when any of it fails.
  bool commit();

 private:
  std::string target_, temp_;
  FILE* file_ = nullptr;
  unsigned mode_ = 0;
  const char* why_ = nullptr;
};

}  // namespace zelvo
