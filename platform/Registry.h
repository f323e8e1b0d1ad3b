// The program's registry: a small hierarchical store of typed values, kept in
// two files under the data folder, one for the machine-wide keys
// (HKEY_LOCAL_MACHINE, "registry/machine.reg") and one for the current user's
// (HKEY_CURRENT_USER, "registry/user.reg").
//
// Key paths use "\" between their parts, as the program names them
// ("Software\Orbelle.Hub\Corvallumen Browser\1.0"); a path that begins with
// "\" starts at the root, any other path is relative to the open key. Key and
// value names are compared without regard to letter case and keep the
// spelling they were created with.
//
// Values are typed: a string (UTF-8 bytes), a 32-bit integer, or binary
// bytes. Reading a value as another type fails.
//
// Durability: every change (a written or deleted value, a created or deleted
// key) is saved at once: the whole file is written to a temporary file,
// fsync'd and renamed over the old one, mode 0600. When the save fails the
// change is undone in memory and the call returns false, so the store never
// holds a value that is not on disk and a failure is never silent.
//
// A file that cannot be parsed is set aside (renamed with the suffix ".bad",
// or ".bad1", ".bad2", ... when that exists) and the store starts empty;
// RegistryLoadReport tells the caller what happened. A file that exists but
// cannot be read is left alone: its keys read as missing and every change to
// that root fails, so it is never overwritten.
//
// Thread-safe: one process-wide store guarded by one mutex. A TRegistry
// object itself belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TRegKeyNode;

enum TRegRoot : uint32_t {
  HKEY_CURRENT_USER = 0x80000001,
  HKEY_LOCAL_MACHINE = 0x80000002,
};

enum class TRegDataType : uint8_t { rdUnknown = 0, rdString = 1, rdInteger = 2, rdBinary = 3 };

class TRegistry {
 public:
  explicit TRegistry(TRegRoot root = HKEY_CURRENT_USER);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRegRoot RootKey() const { return root_; }
  void SetRootKey(TRegRoot root);  // closes the open key

  // Opens a key for reading and writing; with canCreate a missing key (and
  // every missing key above it) is created and saved.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only; writes through it fail.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool HasOpenKey() const { return open_; }
  // The open key's path from the root, parts joined by "\" (no leading "\").
  std::string CurrentPath() const;

  bool KeyExists(const std::string& key) const;
  // Deletes the key with everything below it.
  bool DeleteKey(const std::string& key);
  std::vector<std::string> GetKeyNames() const;    // sub-keys of the open key
  std::vector<std::string> GetValueNames() const;  // values of the open key

  bool ValueExists(const std::string& name) const;
  TRegDataType GetDataType(const std::string& name) const;  // rdUnknown when missing
  int64_t GetDataSize(const std::string& name) const;       // bytes; -1 when missing

  bool ReadString(const std::string& name, std::string& value) const;
  bool ReadInteger(const std::string& name, int32_t& value) const;
  bool ReadBool(const std::string& name, bool& value) const;  // an integer, not 0 = true
  bool ReadBinary(const std::string& name, std::string& value) const;

  bool WriteString(const std::string& name, const std::string& value);
  bool WriteInteger(const std::string& name, int32_t value);
  bool WriteBool(const std::string& name, bool value);  // the integer 0 or 1
  bool WriteBinary(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);

  // Why the last call of this object failed (empty after a success).
  const std::string& ErrorText() const { return error_; }

 private:
  bool Open(const std::string& key, bool canCreate, bool readOnly);
  // A change to one value of the open key: gets the key and the value's
  // folded name, leaves an undo, and says why it failed in its last argument.
  using TValueChange = std::function<bool(TRegKeyNode& key, const std::string& folded,
                                          std::function<void()>& undo, std::string& error)>;
  bool ChangeValue(const std::string& name, const TValueChange& change);
  bool WriteValue(const std::string& name, TRegDataType type, std::string data);
  std::vector<std::string> Resolve(const std::string& key) const;
  bool Fail(std::string text) const;

  TRegRoot root_;
  bool open_ = false;
  bool readOnly_ = false;
  std::vector<std::string> path_;  // parts of the open key's path
  mutable std::string error_;
};

// Changes to one root made on this thread while a batch lives are saved
// together, once, by Commit (or at the batch's end): a settings save that
// rewrites dozens of values then writes and fsyncs the file once, not once
// per value (each fsync is a disk flush of 10 ms or more, and the GUI thread
// saves the settings at every logon). The store stays locked for the
// batch's life, so no other thread sees a change before it is on disk; a
// commit that fails undoes every change of the batch, which keeps memory
// and disk alike. A batch inside a batch of the same root adds its changes
// to the outer one. The store must not be pointed elsewhere or reloaded
// while a batch lives.
class TRegBatch {
 public:
  explicit TRegBatch(TRegRoot root);
  ~TRegBatch();  // commits what Commit has not
  TRegBatch(const TRegBatch&) = delete;
  TRegBatch& operator=(const TRegBatch&) = delete;

  // Saves the batch's changes so far (nothing to save: true); on failure
  // undoes them and says why in `error`. An inner batch commits nothing.
  bool Commit(std::string& error);

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

// True when the key can be opened for writing: it is opened (created when
// missing) and the root's file is written back, which proves that the folder
// and the file accept our writes. `error` says why not.
bool RegKeyWritable(TRegRoot root, const std::string& key, std::string* error = nullptr);

// What happened when a root's file was loaded.
struct TRegLoadReport {
  bool loaded = false;      // the file has been looked at
  bool setAside = false;    // it could not be parsed and was renamed
  bool unreadable = false;  // it exists but could not be read; changes fail
  std::string path;         // the file
  std::string asidePath;    // where it went when set aside
  std::string reason;       // why it was set aside or unreadable
};
// Loads the root's file if this has not happened yet, then reports.
TRegLoadReport RegistryLoadReport(TRegRoot root);

std::string RegistryFilePath(TRegRoot root);
// Points the store at another folder (empty: DataDir()/registry) and forgets
// everything in memory; the files are read again on the next access. Tests
// use it to start from a clean or a prepared store.
void RegistrySetFolder(const std::string& folder);
// Forgets everything in memory; the next access reads the files again.
void RegistryReload();
// Fault injection for tests: saves of the root's file take only `byteLimit`
// bytes and then fail as a full disk would; a negative limit turns it off.
void RegistryInjectSaveFault(TRegRoot root, int64_t byteLimit);

// Checks that the bytes are a well-formed registry file (what the loader
// accepts); `error` says why not. The fuzz target drives the reader through it.
bool RegistryParseFile(const std::string& bytes, std::string& error);
