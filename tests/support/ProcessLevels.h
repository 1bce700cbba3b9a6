// What a test process holds, for the soak tests: resident memory after handing freed memory
// back, and open descriptors.
#pragma once

#include <malloc.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace gallivo::test {

// Under a sanitizer freed blocks wait in a quarantine or a shadow of their own, so resident
// memory measures that, not what the program holds: there a soak run is made and its memory
// only printed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif
#else
constexpr bool kMemoryMeasurable = true;
#endif

// VmRSS in KB after malloc_trim(0); -1 when it cannot be read.
inline long ResidentKb() {
  malloc_trim(0);
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

inline int OpenDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

}  // namespace gallivo::test
