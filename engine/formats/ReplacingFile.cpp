/*
 * Writes a temporary file beside the target and renames it over the target. The constructor
 * resolves the target, refuses an existing target that is not a writable regular file, settles the
 * final permissions and creates the temporary with mkstemp. Callers write through file(), then
 * commit() flushes, sets the mode, closes and renames. Until a rename succeeds, the destructor
 * deletes the temporary and the target stays as it was; why_ keeps a static message for the first
 * failure.
 */
#include "ReplacingFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvo {
namespace {

mode_t currentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(std::move(target)) {
  if (target_.empty()) {
    why_ = "no file name";
    return;
  }
  if (char* real = ::realpath(target_.c_str(), nullptr)) {
    target_ = real;
    std::free(real);
  }
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || ::access(target_.c_str(), W_OK) != 0)) {
    why_ = "the existing file may not be replaced";
    return;
  }
  // mkstemp creates the file as 0600, so commit applies this mode with fchmod; with a umask of 022
  // a new file gets 0644.
  mode_ = exists ? unsigned(st.st_mode & 07777) : unsigned(0666 & ~currentUmask());
  temp_ = target_ + ".~XXXXXX";
  const int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    why_ = "cannot create a file in the folder";
    temp_.clear();
    return;
  }
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    std::remove(temp_.c_str());
    temp_.clear();
    why_ = "cannot create a file in the folder";
  }
}

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) std::remove(temp_.c_str());
}

bool ReplacingFile::commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && ::fchmod(::fileno(file_), mode_t(mode_)) == 0;
  // fclose runs even after a failed flush or fchmod, so the handle is always released.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) {
    why_ = "cannot write the file";
    return false;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    why_ = "cannot put the file in place";
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace zelvo
