#include "rpc/SocketThread.h"

#include <gtest/gtest.h>

#include <QThread>
#include <stdexcept>

#include "TransportClient.h"
#include "core/ErrorRec.h"
#include "rpc/RPCErrors.h"
#include "platform/Paths.h"

TEST(SocketThread, OneThreadDoesEveryCall) {
  ASSERT_TRUE(NeedWinSockThread());
  TWinSockThread* thread = WinSockThread();
  ASSERT_NE(thread, nullptr);
  QThread* ranOn = nullptr;
  EXPECT_EQ(CallOnWinSockThread(
                [&] {
                  ranOn = QThread::currentThread();
                  return 7;
                },
                "test"),
            7);
  EXPECT_EQ(ranOn, thread->Thread());
  EXPECT_NE(ranOn, QThread::currentThread());
  ASSERT_TRUE(NeedWinSockThread());
  EXPECT_EQ(WinSockThread(), thread);  // reused, not started again
}

TEST(SocketThread, CallsBringTheirErrorBack) {
  SetLastErr(99, 0, "the caller's old error");
  EXPECT_EQ(CallOnWinSockThread([] { return 1; }, "clean"), 1);
  EXPECT_EQ(LastErr().Code, 0);  // the routine's (empty) error replaces the caller's

  EXPECT_EQ(CallOnWinSockThread(
                []() -> int32_t {
                  SetLastErr(1019, 0, "set on the socket thread");
                  return 3;
                },
                "sets"),
            3);
  EXPECT_EQ(LastErr().Code, 1019);
  EXPECT_EQ(LastErr().Text, "set on the socket thread");

  EXPECT_EQ(CallOnWinSockThread([]() -> int32_t { throw std::runtime_error("boom"); }, "raises"), 0);
  EXPECT_EQ(LastErr().Code, erThreadCallException);
  EXPECT_EQ(LastErr().Text, "Winsock thread call exception (boom)");
}

TEST(SocketThread, AStartThatFailsIsReportedNotWaitedFor) {
  // A process not allowed another thread.
  peer::TPeerProcess process({"nothread"}, JoinPath(DataDir(), "nothread"));
  EXPECT_EQ(process.ReadLine(10000), "NOTSTARTED 1036 Error on API call pthread_create (11)");
  EXPECT_EQ(process.ReadLine(10000),
            "NOCONNECT 1038 RPC cannot start Winsock connection - Error on API call pthread_create (11)");
  EXPECT_EQ(process.Stop(), 0);
}

TEST(SocketThread, ItsTlsStateIsFreedBeforeItSaysItHasEnded) {
  // A thread's exit handlers run after a waiter's QThread::wait() has
  // returned; an OpenSSL free there ran beside the process's exit handler
  // freeing the same state (a double free as the scripted client quit). The
  // peer holds the thread's exit handlers until FreeWinSockThread returns
  // and counts what OpenSSL frees on the thread after that.
  peer::TPeerProcess process({"tlsthreadend"}, JoinPath(DataDir(), "tlsthreadend"));
  EXPECT_EQ(process.ReadLine(60000), "LATEFREES 0");
  EXPECT_EQ(process.Stop(), 0);
}

TEST(SocketThread, ApiErrorsNameTheCall) {
  errno = 24;
  SetApiCallError(1014, 3, "Socket");
  EXPECT_EQ(LastErr().Code, 1014);
  EXPECT_EQ(LastErr().Flags, 3);
  EXPECT_EQ(LastErr().Text, "Error on API call Socket (24)");
  errno = 97;
  try {
    RaiseApiError("TCP/IP may not be installed - see installation requirements");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "error 97 on TCP/IP may not be installed - see installation requirements");
  }
}
