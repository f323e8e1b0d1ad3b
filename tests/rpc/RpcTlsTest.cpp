/*
 * Exercises the TLS layer of the RPC transport, from its files on disk up to live connections. The
 * first tests work in this process on the server's PEM file and on the pin file that remembers
 * each server's fingerprint. The later ones start peer processes and connect a TClient to them, so
 * pinning and encryption are checked on real sockets. Tests in one process share both files, so a
 * test that damages one, or needs it empty, puts it back or removes it first.
 */
#include "rpc/TlsChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ChopProxy.h"
#include "PeerProcess.h"
#include "TransportClient.h"
#include "core/ErrorRec.h"
#include "platform/Paths.h"
#include "rpc/RPCErrors.h"
#include "rpc/TlsIdentity.h"
#include "TestFiles.h"

using namespace peer;

namespace {

// An existing file is truncated in place, so it keeps its mode: restoring the certificate file
// brings back its bytes without loosening its permissions.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Empty when the identity cannot be loaded, which the 64-character check below turns into a
// failure.
std::string Fingerprint() {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  if (!LoadServerIdentity(cert, key)) return {};
  std::string fingerprint = CertFingerprint(cert);
  X509_free(cert);
  EVP_PKEY_free(key);
  return fingerprint;
}

}  // namespace

TEST(RpcTls, ServerCertificateIsMadeOnceAndKept) {
  ASSERT_TRUE(PrepareServerTls()) << LastErr().Text;
  struct stat info {};
  ASSERT_EQ(::stat(ServerCertPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds the private key
  const std::string pem = ReadFile(ServerCertPath());
  const std::string first = Fingerprint();
  EXPECT_EQ(first.size(), 64u);
  // Loading again must neither change the identity nor rewrite the file: a new certificate would
  // no longer match the pins clients already hold.
  EXPECT_EQ(Fingerprint(), first);
  EXPECT_EQ(ReadFile(ServerCertPath()), pem);
}

TEST(RpcTls, UnusableCertificateIsRefusedNotReplaced) {
  // Run after the test above there is a certificate to put back; run alone there may be none, and
  // the broken file is deleted instead.
  const bool had = FileExists(ServerCertPath());
  const std::string kept = had ? ReadFile(ServerCertPath()) : std::string();
  WriteFile(ServerCertPath(), "-----BEGIN CERTIFICATE-----\nnot really\n-----END CERTIFICATE-----\n");
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  // The checks from here to the restore are EXPECTs, since a failed ASSERT would return early and
  // leave the broken file to later tests.
  EXPECT_FALSE(LoadServerIdentity(cert, key));
  EXPECT_EQ(LastErr().Code, erTlsSetup);
  EXPECT_EQ(LastErr().Text, "Cannot prepare secure connections (\"" + ServerCertPath() +
                                "\" does not hold a usable certificate and key)");
  EXPECT_EQ(cert, nullptr);
  EXPECT_NE(ReadFile(ServerCertPath()).find("not really"), std::string::npos);  // left as it was
  if (had)
    WriteFile(ServerCertPath(), kept);
  else
    ::unlink(ServerCertPath().c_str());
}

TEST(RpcTls, PinsAreKeptPerHostAndPort) {
  struct TCase {
    const char* Key;
    const char* Fingerprint;
    TPinCheck Result;
  };
  std::remove(PinFilePath().c_str());  // earlier tests in this process may have pinned servers
  // The rows run in order against one growing pin file. bb22 is a mismatch for server:5423, pinned
  // as aa11, yet a first use for server:5424. server:542 is a prefix of an earlier key, so it
  // catches a lookup that compares only the beginning.
  for (const TCase& c : {TCase{"server:5423", "aa11", TPinCheck::FirstUse}, TCase{"server:5423", "aa11", TPinCheck::Match},
                         TCase{"server:5423", "bb22", TPinCheck::Mismatch}, TCase{"server:5424", "bb22", TPinCheck::FirstUse},
                         TCase{"10.0.0.1:5423", "cc33", TPinCheck::FirstUse}, TCase{"server:542", "dd44", TPinCheck::FirstUse}}) {
    EXPECT_EQ(CheckPin(c.Key, c.Fingerprint), c.Result) << c.Key << " " << c.Fingerprint;
  }
  // Six checks leave four lines: a match or a mismatch writes nothing, and new pins are appended.
  EXPECT_EQ(ReadFile(PinFilePath()), "server:5423 aa11\nserver:5424 bb22\n10.0.0.1:5423 cc33\nserver:542 dd44\n");
}

TEST(RpcTls, ClientRefusesAServerWhoseCertificateChanged) {
  std::unique_ptr<TPeerProcess> first;
  const int port = StartServer(first, JoinPath(DataDir(), "first"));
  ASSERT_NE(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  {
    TClient client;
    ASSERT_TRUE(client.Connect(address)) << client.CloseError().Text;
  }
  // The port must be free before the second server can listen on it.
  first.reset();
  // Another server (another data folder, so another certificate) on the
  // same port.
  TPeerProcess second({"serve", address}, JoinPath(DataDir(), "second"));
  ASSERT_EQ(second.WaitFor("READY", 15000), "READY");
  const std::string pins = ReadFile(PinFilePath());
  {
    TClient client;
    // The reason for the refusal comes with the closed event, so CloseError is read after
    // WaitClosed.
    EXPECT_FALSE(client.Connect(address));
    ASSERT_TRUE(client.WaitClosed());
    const TDoErrorRec error = client.CloseError();
    EXPECT_EQ(error.Code, erTlsPinMismatch);
    EXPECT_EQ(error.Text, "The server " + address +
                              " shows a different certificate from the one it showed when this computer first "
                              "connected to it, so the connection was refused. If the server was set up again, "
                              "remove the line for " + address + " from \"" + PinFilePath() + "\" and connect again");
  }
  // Had the refusal replaced the pin, simply trying again would have connected.
  EXPECT_EQ(ReadFile(PinFilePath()), pins);
  // Pins go by the host as given: by name it is a first meeting.
  TClient byName;
  EXPECT_TRUE(byName.Connect("localhost:" + std::to_string(port))) << byName.CloseError().Text;
}

TEST(RpcTls, NothingTravelsOutsideTheSecureChannel) {
  std::unique_ptr<TPeerProcess> server;
  const int port = StartServer(server, JoinPath(DataDir(), "server"));
  ASSERT_NE(port, 0);
  TChopProxy proxy(port, 0, true);
  TClient client;
  std::string echoed;
  client.Table[fnEcho] = [&](TRPC&, TRPCData& p, TRPCData*) { echoed = p.GetStr(); };
  ASSERT_TRUE(client.Connect("127.0.0.1:" + std::to_string(proxy.Port())));
  const std::string marker = "MARKER-plain-text-that-must-not-show-0123456789";
  auto p = TRPCData::Create(fnEcho, 0);
  p->PutString(marker);
  // Skips the 4-byte length and takes the other six bytes of the packet header, which begin with
  // the tag.
  const std::string header(p->Bytes().substr(4, 6));
  // The echo goes before the hello because the hello makes the server send its key and encipher
  // later packets with Blowfish. In this order TLS alone has to hide the echoed marker.
  ASSERT_TRUE(client.Rpc.Notify(p));
  ASSERT_TRUE(client.Send(fnHello, 0));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !echoed.empty(); }, 10000));
  EXPECT_EQ(echoed, marker);
  client.Rpc.Disconnect();
  server.reset();
  const std::string up = proxy.Upstream(), down = proxy.Downstream();
  ASSERT_GE(up.size(), 2u);
  EXPECT_EQ(up.substr(0, 2), "\x16\x03");  // a TLS handshake record comes first
  // The echo came back intact, so the marker did cross the proxy both ways and its absence means
  // something.
  EXPECT_EQ(up.find(marker), std::string::npos);
  EXPECT_EQ(up.find(header), std::string::npos);
  EXPECT_EQ(down.find(marker), std::string::npos);
}
