#pragma once
// Storage faults for the preferences tests, made real rather than mocked (as
// root, file permissions would stop nothing):
//   FullDisk  the process may not grow any file (RLIMIT_FSIZE, as a full disk
//             refuses the write that needs a new block);
//   ReadOnly  a SQLite file system that wraps the real one and refuses every
//             open for writing, as a read-only file in a read-only folder does.
// Both last for the object's lifetime and apply to connections opened in it.
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

namespace prefs_test {

enum class Fault { None, FullDisk, ReadOnly };

class StorageFault {
 public:
  explicit StorageFault(Fault fault) : _fault(fault) {
    if (fault == Fault::FullDisk) {
      getrlimit(RLIMIT_FSIZE, &_limit);
      _oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      rlimit tiny = _limit;
      tiny.rlim_cur = 1;
      setrlimit(RLIMIT_FSIZE, &tiny);
    } else if (fault == Fault::ReadOnly) {
      _real = sqlite3_vfs_find(nullptr);
      _vfs = *_real;
      _vfs.zName = "read-only";
      _vfs.pAppData = _real;
      _vfs.xOpen = [](sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        if (flags & SQLITE_OPEN_READWRITE) return SQLITE_CANTOPEN;
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xOpen(real, name, file, flags, outFlags);
      };
      sqlite3_vfs_register(&_vfs, /*makeDflt=*/1);
    }
  }
  ~StorageFault() {
    if (_fault == Fault::FullDisk) {
      setrlimit(RLIMIT_FSIZE, &_limit);
      std::signal(SIGXFSZ, _oldSignal);
    } else if (_fault == Fault::ReadOnly) {
      sqlite3_vfs_unregister(&_vfs);
      sqlite3_vfs_register(_real, 1);
    }
  }
  StorageFault(const StorageFault&) = delete;
  StorageFault& operator=(const StorageFault&) = delete;

 private:
  Fault _fault;
  rlimit _limit{};
  void (*_oldSignal)(int) = SIG_DFL;
  sqlite3_vfs* _real = nullptr;
  sqlite3_vfs _vfs{};
};

}  // namespace prefs_test
