/*
 * Binds the process-wide EngineApi table from a shared library. BindEngineFrom opens the library
 * once and looks up every export by name into a local table. It then copies that table into gApi
 * in one assignment, so a half-filled table never sits there. EngineReady judges success by six
 * entries only. UnbindEngine is registered with atexit after the first successful open, and it
 * closes the library and clears the table.
 */
#include "EngineApi.h"

#include <dlfcn.h>

#include <cstdlib>

#include "ProgramPaths.h"

namespace {

EngineApi gApi;
// This flag keeps atexit from registering UnbindEngine a second time when the library is bound,
// unbound and bound again.
bool gAtExitRegistered = false;

struct Entry {
  const char* name;
  void** slot;
  bool called;  // the program calls it: binding fails without it
};

template <class F>
void** slotOf(F& f) {
  return reinterpret_cast<void**>(&f);
}

}  // namespace

const EngineApi& Engine() { return gApi; }

bool EngineReady() { return gApi.a && gApi.b && gApi.d && gApi.g && gApi.h && gApi.r; }

bool BindEngineFrom(const QString& libraryPath, QString* problem) {
  // A library that is already open is not loaded again. The call only reports whether the earlier
  // binding got all six required entries.
  if (gApi.module) {
    if (!EngineReady() && problem) *problem = QStringLiteral("engine library incomplete");
    return EngineReady();
  }
  const QByteArray file = libraryPath.toLocal8Bit();
  // Never unmapped: the codec libraries it brings keep one-time state (registries, tables)
  // for the life of the process, which an unload would strand.
  void* module = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) {
    if (problem) {
      const char* why = dlerror();
      *problem = QStringLiteral("cannot load the image engine %1: %2")
                     .arg(libraryPath, QString::fromLocal8Bit(why ? why : "not found"));
    }
    return false;
  }
  EngineApi api;
  api.module = module;
  const Entry entries[] = {
      {"a", slotOf(api.a), true},  {"b", slotOf(api.b), true},  {"c", slotOf(api.c), false},
      {"d", slotOf(api.d), true},  {"e", slotOf(api.e), false}, {"f", slotOf(api.f), false},
      {"g", slotOf(api.g), true},  {"h", slotOf(api.h), true},  {"i", slotOf(api.i), false},
      {"j", slotOf(api.j), false}, {"k", slotOf(api.k), false}, {"l", slotOf(api.l), false},
      {"m", slotOf(api.m), false}, {"n", slotOf(api.n), false}, {"o", slotOf(api.o), false},
      {"p", slotOf(api.p), false}, {"q", slotOf(api.q), false}, {"r", slotOf(api.r), true},
  };
  QString missing;
  for (const Entry& e : entries) {
    *e.slot = dlsym(module, e.name);
    // Only the first missing required name is kept for the message. Optional entries may stay
    // null.
    if (!*e.slot && e.called && missing.isEmpty()) missing = QString::fromLatin1(e.name);
  }
  // The table is stored even when a required entry is missing. That sets module, so a later call
  // takes the early return above instead of loading again.
  gApi = api;
  if (!gAtExitRegistered) {
    gAtExitRegistered = true;
    std::atexit(UnbindEngine);
  }
  if (!missing.isEmpty()) {
    if (problem)
      *problem = QStringLiteral("the image engine %1 lacks the entry \"%2\"").arg(libraryPath, missing);
    return false;
  }
  return true;
}

bool BindEngine(QString* problem) {
  return BindEngineFrom(CompanionLibraryPath(EngineLibrary), problem);
}

void UnbindEngine() {
  if (gApi.module) dlclose(gApi.module);
  gApi = EngineApi{};
}
