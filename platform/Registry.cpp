/*
 * Keeps two trees of typed values in memory, each loaded from its file on first access and written
 * back whole when it changes. Mutations run through Mutate, which locks the store, loads the root,
 * applies the change and then either saves it or leaves that to the thread's open batch. Each
 * change hands back an undo function, and a failed save runs it to bring the tree back in line
 * with the file. Reads take the same lock and return copies. A TRegistry holds just a path, not a
 * node, so its key is looked up again on each call.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Paths.h"
#include "platform/RegistryFile.h"

namespace {

struct RootState {
  bool loaded = false;
  TRegKeyNode tree;
  TRegLoadReport report;
  int64_t faultLimit = -1;  // test hook: bytes a save may write before it fails
};

struct Store {
  // Recursive: a batch holds it for its life while its own changes lock it.
  std::recursive_mutex mutex;
  std::string folder;  // empty: DataDir()/registry
  RootState user;
  RootState machine;
};

Store& TheStore() {
  // Built on the first call, which the language makes safe against several threads arriving at
  // once.
  static Store store;
  return store;
}

// Any root but HKEY_LOCAL_MACHINE means the user's state. PathOf and BatchOf choose the same way
// and must keep agreeing, or one root's tree would be written to the other's file.
RootState& StateOf(Store& s, TRegRoot root) { return root == HKEY_LOCAL_MACHINE ? s.machine : s.user; }

std::string FolderOf(const Store& s) {
  return s.folder.empty() ? JoinPath(DataDir(), "registry") : s.folder;
}

std::string PathOf(const Store& s, TRegRoot root) {
  return JoinPath(FolderOf(s), root == HKEY_LOCAL_MACHINE ? "machine.reg" : "user.reg");
}

std::string ErrnoText(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

// Reads the whole file. ENOENT gives true and empty bytes with `exists` false.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& exists, std::string& error) {
  exists = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = ErrnoText("cannot open", path, errno);
    exists = true;
    return false;
  }
  exists = true;
  bytes.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is made before close, which may change errno.
      error = ErrnoText("cannot read", path, errno);
      close(fd);
      return false;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Renames a file that could not be parsed out of the way: ".bad", then
// ".bad1", ".bad2", ... so an earlier one is never overwritten.
std::string SetAside(const std::string& path) {
  for (int n = 0; n < 1000; ++n) {
    std::string target = path + ".bad" + (n ? std::to_string(n) : std::string());
    struct stat st;
    // lstat does not follow links, so even a dangling symlink counts as a name already taken.
    if (lstat(target.c_str(), &st) == 0) continue;
    if (rename(path.c_str(), target.c_str()) == 0) return target;
    return {};
  }
  return {};
}

void EnsureLoaded(Store& s, TRegRoot root) {
  RootState& st = StateOf(s, root);
  if (st.loaded) return;
  // Set before the file is read, so a failed load is not tried again on each access; the outcome
  // stays until ForgetLocked resets it.
  st.loaded = true;
  st.tree = TRegKeyNode{};
  st.report = TRegLoadReport{};
  st.report.loaded = true;
  st.report.path = PathOf(s, root);

  std::string bytes, error;
  bool exists;
  if (!ReadWholeFile(st.report.path, bytes, exists, error)) {
    // SaveRoot checks this flag. Without it, the empty tree would replace a file whose content was
    // never seen.
    st.report.unreadable = true;
    st.report.reason = error;
    return;
  }
  // No file yet is an ordinary empty store; the first save creates the file.
  if (!exists) return;
  if (DecodeRegFile(bytes, st.tree, error)) return;
  // Drops whatever the decoder put into the tree before it failed, so no half-read keys are served
  // or saved.
  st.tree = TRegKeyNode{};
  st.report.setAside = true;
  st.report.reason = error;
  st.report.asidePath = SetAside(st.report.path);
  if (st.report.asidePath.empty()) {
    // Without moving it we would overwrite it at the next save: refuse changes.
    st.report.unreadable = true;
    st.report.reason += "; " + ErrnoText("cannot set aside", st.report.path, errno);
  }
}

bool WriteAll(int fd, const std::string& bytes, int64_t limit) {
  size_t want = bytes.size();
  // With a limit of 10 and 25 bytes to write, 10 bytes go out and the call then fails with ENOSPC.
  // A limit of 25 or more lets all of them through.
  bool fault = limit >= 0 && static_cast<int64_t>(want) > limit;
  if (fault) want = static_cast<size_t>(limit);
  size_t done = 0;
  while (done < want) {
    ssize_t n = write(fd, bytes.data() + done, want - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  if (fault) errno = ENOSPC;
  return !fault;
}

// Writes the root's tree to a temporary file beside the real one, fsyncs it
// and renames it over the real one, so a reader sees either the old or the
// new file, never a part of one.
bool SaveRoot(Store& s, TRegRoot root, std::string& error) {
  RootState& st = StateOf(s, root);
  if (st.report.unreadable) {
    error = "registry file left untouched: " + st.report.reason;
    return false;
  }
  std::string folder = FolderOf(s);
  std::string path = PathOf(s, root);
  if (!ForceDirectories(folder, 0700)) {
    error = ErrnoText("cannot create folder", folder, errno);
    return false;
  }
  // The temporary file sits in the same folder because rename cannot move a file across file
  // systems. mkstemp fills in the X's in place, so tmp holds the real name afterwards.
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());  // mode 0600
  if (fd < 0) {
    error = ErrnoText("cannot create", tmp, errno);
    return false;
  }
  std::string bytes = EncodeRegFile(st.tree);
  // fsync comes before the rename; otherwise a crash could leave the new name pointing at content
  // that never reached the disk.
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes, st.faultLimit) && fsync(fd) == 0;
  // Kept now because close and unlink below may overwrite errno. A close error is taken over just
  // when the earlier steps succeeded, so the first cause is the one reported.
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    error = ErrnoText("cannot write", path, err);
    return false;
  }
  // Make the rename itself durable.
  if (int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// Walks down by folded names. No parts at all gives the root node itself. The pointer is good only
// while the lock is held, since another thread may delete the key afterwards.
TRegKeyNode* FindKey(TRegKeyNode& tree, const std::vector<std::string>& parts) {
  TRegKeyNode* node = &tree;
  for (const auto& part : parts) {
    auto it = node->keys.find(RegFoldName(part));
    if (it == node->keys.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    // Empty parts are dropped, so "\A\\B" and "A\B\" both give A and B, and an empty key gives no
    // parts.
    if (end > start) parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The batch of each root that the calling thread has open, if any.
thread_local TRegBatch::TState* tBatches[2] = {nullptr, nullptr};
// The slot is per thread, so a batch has to end on the thread that began it.
TRegBatch::TState*& BatchOf(TRegRoot root) { return tBatches[root == HKEY_LOCAL_MACHINE ? 1 : 0]; }

}  // namespace

struct TRegBatch::TState {
  TRegRoot root;
  // Held until the state is destroyed, which comes after the destructor's commit, so other threads
  // wait for the whole batch.
  std::unique_lock<std::recursive_mutex> lock;
  bool outer;                               // false: an outer batch of the root saves
  std::vector<std::function<void()>> undo;  // the changes not saved yet, oldest first
};

namespace {

// Runs a change under the lock and saves it; a failed save undoes it through
// the `undo` the change left behind. In a batch the save waits for its commit.
template <typename Change>
bool Mutate(TRegRoot root, std::string& error, Change change) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s, root);
  RootState& st = StateOf(s, root);
  std::function<void()> undo;
  // A change that returns false must have left the tree as it was, because no undo is run for it
  // here.
  if (!change(st.tree, undo, error)) return false;
  if (!undo) return true;  // nothing changed
  if (TRegBatch::TState* batch = BatchOf(root)) {
    // True here means changed in memory. Whether it reaches the disk is known when the outer batch
    // commits.
    batch->undo.push_back(std::move(undo));
    return true;
  }
  if (SaveRoot(s, root, error)) return true;
  undo();
  return false;
}

}  // namespace

TRegBatch::TRegBatch(TRegRoot root) : state_(std::make_unique<TState>()) {
  state_->root = root;
  // Locks before the batch is registered. The mutex is recursive, so the Mutate calls this thread
  // makes during the batch can lock it again.
  state_->lock = std::unique_lock(TheStore().mutex);
  state_->outer = BatchOf(root) == nullptr;
  if (state_->outer) BatchOf(root) = state_.get();
}

TRegBatch::~TRegBatch() {
  std::string error;
  // The error text ends here, so a caller that needs to know the outcome calls Commit itself
  // first.
  Commit(error);
  if (state_->outer) BatchOf(state_->root) = nullptr;
}

bool TRegBatch::Commit(std::string& error) {
  // An inner batch's undo list stays empty, since Mutate adds to the registered outer one. Its
  // true therefore does not mean that its changes are saved.
  if (!state_->outer || state_->undo.empty()) return true;
  Store& s = TheStore();
  // Taking the list out leaves the batch ready for further changes; a later failed commit then
  // undoes just those made since this one.
  std::vector<std::function<void()>> undo = std::move(state_->undo);
  state_->undo.clear();
  if (SaveRoot(s, state_->root, error)) return true;
  // Newest first, because each undo expects the tree as its change left it. For a value taken from
  // 1 to 2 to 3, the first undo restores 2 and the next 1. A value written into a newly created
  // key is likewise undone before that key is erased.
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
  return false;
}

TRegistry::TRegistry(TRegRoot root) : root_(root) {}
TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(TRegRoot root) {
  CloseKey();
  root_ = root;
}

bool TRegistry::Fail(std::string text) const {
  error_ = std::move(text);
  return false;
}

std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
  std::vector<std::string> parts = SplitKey(key);
  if (!key.empty() && key[0] == '\\') return parts;
  // With Software\A open, "B\C" gives Software, A, B, C, while "\B" gives just B. With no key
  // open, a relative path starts at the root too.
  if (!open_) return parts;
  std::vector<std::string> full = path_;
  full.insert(full.end(), parts.begin(), parts.end());
  return full;
}

std::string TRegistry::CurrentPath() const {
  std::string out;
  for (const auto& part : path_) out += (out.empty() ? "" : "\\") + part;
  return out;
}

bool TRegistry::Open(const std::string& key, bool canCreate, bool readOnly) {
  error_.clear();
  std::vector<std::string> parts = Resolve(key);
  bool ok;
  if (canCreate) {
    ok = Mutate(root_, error_, [&](TRegKeyNode& tree, std::function<void()>& undo, std::string& err) {
      TRegKeyNode* node = &tree;
      // Opening A\B\C where just A exists creates B and C, and the one undo erases B from A, which
      // takes C with it.
      for (const auto& part : parts) {
        std::string folded = RegFoldName(part);
        auto it = node->keys.find(folded);
        if (it == node->keys.end()) {
          auto created = std::make_unique<TRegKeyNode>();
          created->name = part;
          TRegKeyNode* parent = node;
          // Taken before the move below. The node itself stays where it is when its unique_ptr
          // moves into the map.
          node = created.get();
          parent->keys.emplace(folded, std::move(created));
          // The first created key holds every key created below it.
          if (!undo) undo = [parent, folded] { parent->keys.erase(folded); };
        } else {
          node = it->second.get();
        }
      }
      return true;
    });
  } else {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s, root_);
    ok = FindKey(StateOf(s, root_).tree, parts) != nullptr;
    if (!ok) error_ = "key not found";
  }
  // A failed open leaves the previously opened key, its path and its access mode in place.
  if (!ok) return false;
  open_ = true;
  readOnly_ = readOnly;
  path_ = std::move(parts);
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return Open(key, canCreate, false); }
bool TRegistry::OpenKeyReadOnly(const std::string& key) { return Open(key, false, true); }

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  path_.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s, root_);
  return FindKey(StateOf(s, root_).tree, Resolve(key)) != nullptr;
}

bool TRegistry::DeleteKey(const std::string& key) {
  error_.clear();
  std::vector<std::string> parts = Resolve(key);
  // No parts means the root. An empty key while one is open names the open key itself, which can
  // be deleted.
  if (parts.empty()) return Fail("cannot delete the root");
  return Mutate(root_, error_, [&](TRegKeyNode& tree, std::function<void()>& undo, std::string& err) {
    std::vector<std::string> parentParts(parts.begin(), parts.end() - 1);
    TRegKeyNode* parent = FindKey(tree, parentParts);
    std::string folded = RegFoldName(parts.back());
    if (!parent || !parent->keys.count(folded)) return err = "key not found", false;
    // The subtree is moved out whole, so its nodes keep their addresses and references held by
    // earlier undos of a batch are valid again once it is put back. The shared_ptr is there
    // because std::function needs a copyable capture.
    auto removed = std::make_shared<std::unique_ptr<TRegKeyNode>>(std::move(parent->keys[folded]));
    parent->keys.erase(folded);
    undo = [parent, folded, removed] { parent->keys.emplace(folded, std::move(*removed)); };
    return true;
  });
}

namespace {

// Runs a read of the open key under the lock.
template <typename Read>
auto WithOpenKey(TRegRoot root, bool open, const std::vector<std::string>& path, Read read)
    -> decltype(read(static_cast<const TRegKeyNode*>(nullptr))) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s, root);
  // A closed or deleted key gives a null node, which each reader has to handle; the name lists
  // then come back empty.
  const TRegKeyNode* node = open ? FindKey(StateOf(s, root).tree, path) : nullptr;
  // The lock ends with this return, so a reader must hand back copies and not pointers into the
  // tree.
  return read(node);
}

std::optional<TRegValue> FindValue(TRegRoot root, bool open, const std::vector<std::string>& path,
                                   const std::string& name) {
  return WithOpenKey(root, open, path, [&](const TRegKeyNode* node) -> std::optional<TRegValue> {
    if (!node) return std::nullopt;
    auto it = node->values.find(RegFoldName(name));
    if (it == node->values.end()) return std::nullopt;
    return it->second;
  });
}

}  // namespace

std::vector<std::string> TRegistry::GetKeyNames() const {
  return WithOpenKey(root_, open_, path_, [](const TRegKeyNode* node) {
    std::vector<std::string> names;
    if (node)
      for (const auto& [folded, sub] : node->keys) names.push_back(sub->name);
    return names;
  });
}

std::vector<std::string> TRegistry::GetValueNames() const {
  return WithOpenKey(root_, open_, path_, [](const TRegKeyNode* node) {
    std::vector<std::string> names;
    if (node)
      for (const auto& [folded, value] : node->values) names.push_back(value.name);
    return names;
  });
}

bool TRegistry::ValueExists(const std::string& name) const {
  return FindValue(root_, open_, path_, name).has_value();
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  auto v = FindValue(root_, open_, path_, name);
  return v ? v->type : TRegDataType::rdUnknown;
}

int64_t TRegistry::GetDataSize(const std::string& name) const {
  auto v = FindValue(root_, open_, path_, name);
  return v ? static_cast<int64_t>(v->data.size()) : -1;
}

namespace {

bool ReadTyped(TRegRoot root, bool open, const std::vector<std::string>& path,
               const std::string& name, TRegDataType type, std::string& data, std::string& error) {
  if (!open) return error = "no key open", false;
  auto v = FindValue(root, open, path, name);
  if (!v) return error = "value \"" + name + "\" not found", false;
  if (v->type != type) return error = "value \"" + name + "\" has another type", false;
  // Reached only when name and type match; on failure the caller's variable keeps its old content.
  data = std::move(v->data);
  return true;
}

}  // namespace

bool TRegistry::ReadString(const std::string& name, std::string& value) const {
  error_.clear();
  return ReadTyped(root_, open_, path_, name, TRegDataType::rdString, value, error_);
}

bool TRegistry::ReadBinary(const std::string& name, std::string& value) const {
  error_.clear();
  return ReadTyped(root_, open_, path_, name, TRegDataType::rdBinary, value, error_);
}

bool TRegistry::ReadInteger(const std::string& name, int32_t& value) const {
  error_.clear();
  std::string data;
  if (!ReadTyped(root_, open_, path_, name, TRegDataType::rdInteger, data, error_)) return false;
  uint32_t v = 0;
  // Starts at the last byte because the lowest byte is stored first: 2C 01 00 00 builds up 0, 0, 1
  // and then 1 * 256 + 44 = 300.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[static_cast<size_t>(i)]);
  value = static_cast<int32_t>(v);
  return true;
}

bool TRegistry::ReadBool(const std::string& name, bool& value) const {
  int32_t v;
  if (!ReadInteger(name, v)) return false;
  value = v != 0;
  return true;
}

bool TRegistry::ChangeValue(const std::string& name, const TValueChange& change) {
  error_.clear();
  if (!open_) return Fail("no key open");
  if (readOnly_) return Fail("key opened for reading only");
  return Mutate(root_, error_, [&](TRegKeyNode& tree, std::function<void()>& undo, std::string& err) {
    // Looked up by path each time, since another TRegistry may have deleted the key after this one
    // opened it.
    TRegKeyNode* node = FindKey(tree, path_);
    if (!node) return err = "key no longer exists", false;
    return change(*node, RegFoldName(name), undo, err);
  });
}

bool TRegistry::WriteValue(const std::string& name, TRegDataType type, std::string data) {
  return ChangeValue(name, [&](TRegKeyNode& node, const std::string& folded, std::function<void()>& undo,
                               std::string&) {
    auto it = node.values.find(folded);
    // The same value again changes nothing: no undo, so no save (a settings
    // save rewrites every value, and each save is an fsync).
    if (it != node.values.end() && it->second.type == type && it->second.data == data) return true;
    if (it != node.values.end()) {
      // Copied before the value is overwritten, as the undo has to restore the old type and bytes.
      auto old = std::make_shared<TRegValue>(it->second);
      undo = [&node, folded, old] { node.values[folded] = *old; };
      it->second.type = type;  // the stored spelling of the name stays
      it->second.data = std::move(data);
    } else {
      node.values.emplace(folded, TRegValue{name, type, std::move(data)});
      // The value was new, so undoing it means removing it, not restoring something older.
      undo = [&node, folded] { node.values.erase(folded); };
    }
    return true;
  });
}

bool TRegistry::WriteString(const std::string& name, const std::string& value) {
  return WriteValue(name, TRegDataType::rdString, value);
}

bool TRegistry::WriteInteger(const std::string& name, int32_t value) {
  std::string data(4, '\0');
  auto v = static_cast<uint32_t>(value);
  // Lowest byte first, whatever the machine's byte order, matching ReadInteger. Going through
  // uint32_t keeps negative numbers exact: -2 is stored as FE FF FF FF.
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return WriteValue(name, TRegDataType::rdInteger, std::move(data));
}

bool TRegistry::WriteBool(const std::string& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool TRegistry::WriteBinary(const std::string& name, const std::string& value) {
  return WriteValue(name, TRegDataType::rdBinary, value);
}

bool TRegistry::DeleteValue(const std::string& name) {
  return ChangeValue(name, [&](TRegKeyNode& node, const std::string& folded, std::function<void()>& undo,
                               std::string& err) {
    auto it = node.values.find(folded);
    // Deleting a missing value is a failure, unlike writing an unchanged one, which succeeds
    // without a save.
    if (it == node.values.end()) return err = "value \"" + name + "\" not found", false;
    auto old = std::make_shared<TRegValue>(std::move(it->second));
    node.values.erase(it);
    undo = [&node, folded, old] { node.values.emplace(folded, *old); };
    return true;
  });
}

bool RegKeyWritable(TRegRoot root, const std::string& key, std::string* error) {
  TRegistry reg(root);
  std::string err;
  // A missing key is created and saved by this call already; the save below matters for a key that
  // was there before.
  bool ok = reg.OpenKey(key, true);
  if (ok) {
    // Opening an existing key changes nothing, so write the file back to
    // prove that it can be replaced.
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    ok = SaveRoot(s, root, err);
  } else {
    err = reg.ErrorText();
  }
  if (error) *error = err;
  return ok;
}

TRegLoadReport RegistryLoadReport(TRegRoot root) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s, root);
  return StateOf(s, root).report;
}

std::string RegistryFilePath(TRegRoot root) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return PathOf(s, root);
}

namespace {

// The caller must hold the mutex. Nothing is saved first, and the fault limit is left as it is, so
// an injected fault outlives a reload.
void ForgetLocked(Store& s) {
  for (RootState* st : {&s.user, &s.machine}) {
    st->loaded = false;
    st->tree = TRegKeyNode{};
    st->report = TRegLoadReport{};
  }
}

}  // namespace

void RegistrySetFolder(const std::string& folder) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Changed under the same lock as the reset, so no thread can pair the old folder's tree with the
  // new path.
  s.folder = folder;
  ForgetLocked(s);
}

void RegistryReload() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  ForgetLocked(s);
}

void RegistryInjectSaveFault(TRegRoot root, int64_t byteLimit) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  StateOf(s, root).faultLimit = byteLimit;
}

bool RegistryParseFile(const std::string& bytes, std::string& error) {
  // Decodes into a tree of its own, so the store is neither locked nor changed.
  TRegKeyNode tree;
  return DecodeRegFile(bytes, tree, error);
}
