/*
 * Runs host-name look-ups on one background message thread and hands each result back by message.
 * StartHostLookup puts a record into the handle table and posts its handle to the thread;
 * RunLookup fills the record and posts the reply, after which the asker collects it by the same
 * handle. Shared pointers keep a record valid for a side still using it after the other has
 * removed the handle.
 */
#include "core/Resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "platform/HandleTable.h"
#include "platform/Messages.h"

namespace {

constexpr uint32_t UM_LOOKUP = 0x800;  // thread message: wParam = the look-up's handle

// One look-up, shared by the asker and the resolver thread. The host and the reply fields are set
// before the handle is posted and stay unchanged; Addresses and Error belong to the resolver
// thread until Done is set.
struct TLookup {
  std::string Host;
  uint32_t ReplyTarget = 0;
  uint32_t ReplyMsg = 0;
  std::atomic<bool> Cancelled{false};
  std::atomic<bool> Done{false};
  std::vector<in_addr> Addresses;
  int Error = 0;
};

// Guards gThread and gPostRoutine, since look-ups may be started from several threads.
std::mutex gLock;
std::unique_ptr<TMsgThread> gThread;
// Stays true once set, so a thread stopped and started again does not register the clean-up twice.
bool gPostRoutine = false;

void RunLookup(uint32_t handle) {
  std::shared_ptr<TLookup> lookup = HandleLookup<TLookup>(handle);
  if (!lookup || lookup->Cancelled) return;
  std::vector<in_addr> addresses;
  int error = 0;
  ResolveHostNow(lookup->Host, addresses, error);
  lookup->Addresses = std::move(addresses);
  lookup->Error = error;
  // Set last: TakeHostLookup reads the addresses and the error only after it has seen this flag.
  lookup->Done = true;
  if (lookup->Cancelled) return;
  // A reply that never arrives (its target went first) takes its result along.
  if (!PostMsg(lookup->ReplyTarget, lookup->ReplyMsg, handle, error, [handle] { HandleTake<TLookup>(handle); }))
    HandleTake<TLookup>(handle);
}

uint32_t ResolverThreadId() {
  std::lock_guard<std::mutex> guard(gLock);
  if (!gThread) {
    TMsgThread::TOptions options;
    options.Name = "Resolve";
    options.OnStart = [] { SetTraceName("Resolve"); };
    options.OnMessage = [](uint32_t msg, uintptr_t w, intptr_t) {
      if (msg == UM_LOOKUP) RunLookup(static_cast<uint32_t>(w));
    };
    auto thread = std::make_unique<TMsgThread>(std::move(options));
    // A thread that failed to start is not kept, so the next look-up tries again.
    if (!thread->Start()) return 0;
    gThread = std::move(thread);
    if (!gPostRoutine && QCoreApplication::instance()) {
      qAddPostRoutine(FreeResolverThread);
      gPostRoutine = true;
    }
  }
  return gThread->ThreadId();
}

}  // namespace

bool ResolveHostNow(const std::string& host, std::vector<in_addr>& addresses, int& error) {
  addresses.clear();
  error = 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  // Without a socket type getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0) {
    error = rc;
    return false;
  }
  for (addrinfo* a = list; a; a = a->ai_next)
    if (a->ai_family == AF_INET) addresses.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
  ::freeaddrinfo(list);
  if (addresses.empty()) error = EAI_NONAME;
  return !addresses.empty();
}

uint32_t StartHostLookup(const std::string& host, uint32_t replyTarget, uint32_t replyMsg) {
  const uint32_t thread = ResolverThreadId();
  if (thread == 0) return 0;
  auto lookup = std::make_shared<TLookup>();
  lookup->Host = host;
  lookup->ReplyTarget = replyTarget;
  lookup->ReplyMsg = replyMsg;
  // The record must be in the table before the post, as the thread may pick up the message at
  // once.
  const uint32_t handle = HandleAdd(lookup);
  if (!PostThreadMsg(thread, UM_LOOKUP, handle, 0)) {
    HandleTake<TLookup>(handle);
    return 0;
  }
  return handle;
}

bool TakeHostLookup(uint32_t lookup, std::vector<in_addr>& addresses, int& error) {
  addresses.clear();
  std::shared_ptr<TLookup> found = HandleLookup<TLookup>(lookup);
  // A look-up still running fails here too, but keeps its handle and can be taken later.
  if (!found || !found->Done) {
    error = EAI_NONAME;
    return false;
  }
  HandleTake<TLookup>(lookup);
  addresses = std::move(found->Addresses);
  error = found->Error;
  return error == 0;
}

void CancelHostLookup(uint32_t lookup) {
  // Removing the handle stops a look-up still in the queue; the flag reaches a RunLookup that
  // already holds the record.
  if (std::shared_ptr<TLookup> found = HandleTake<TLookup>(lookup)) found->Cancelled = true;
}

void FreeResolverThread() {
  std::unique_ptr<TMsgThread> thread;
  {
    std::lock_guard<std::mutex> guard(gLock);
    // Moved out under the lock and stopped outside it, so the stop never holds up a caller waiting
    // for gLock.
    thread = std::move(gThread);
  }
  StopThread("resolve", thread, 20);
}
