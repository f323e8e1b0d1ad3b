#include "rpc/ORPCData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/ErrorRec.h"
#include "core/OBlowFish.h"
#include "rpc/RPCReceiver.h"

namespace {

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Packets handed out by a receiver, kept in order.
struct TCollector {
  std::vector<std::unique_ptr<TRPCData>> Packets;
  TRPCReceiver Receiver{[this](std::unique_ptr<TRPCData> p) {
    Packets.push_back(std::move(p));
    return true;
  }};
};

// This process's resident memory (VmRSS) in KiB.
int64_t ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

}  // namespace

TEST(RPCData, LayoutByteForByte) {
  auto p = TRPCData::Create(pkNotification | 0x123, 0x11223344);
  p->PutU8(0x01);
  p->PutU16(0x0302);
  p->PutI32(-2);
  p->PutF64(1.5);
  p->PutString("ab");
  EXPECT_EQ(p->Length(), 10u + 1 + 2 + 4 + 8 + 6);
  EXPECT_EQ(Hex(p->Bytes()),
            "1f000000"          // Length 31
            "2331"              // Tag 0x3123: kind 3, function 0x123
            "44332211"          // Context
            "01" "0203" "feffffff" "000000000000f83f"
            "020000006162");    // u32 count, bytes
  EXPECT_EQ(p->Kind(), pkNotification);
  EXPECT_EQ(p->Function(), 0x123);
  EXPECT_EQ(p->GetContext(), 0x11223344u);

  EXPECT_EQ(p->GetU8(), 1);
  EXPECT_EQ(p->GetU16(), 0x0302);
  EXPECT_EQ(p->GetI32(), -2);
  EXPECT_EQ(p->GetF64(), 1.5);
  EXPECT_EQ(p->GetStr(), "ab");
  EXPECT_FALSE(p->Short());
}

TEST(RPCData, GrowsInStepsOf32) {
  struct TCase {
    uint32_t Append, Length, Capacity;
  };
  for (const TCase& c : {TCase{0, 10, 32}, TCase{21, 31, 32}, TCase{22, 32, 64}, TCase{54, 64, 96}}) {
    auto p = TRPCData::Create(0, 0);
    std::string bytes(c.Append, 'x');
    p->PutData(bytes.data(), c.Append);
    EXPECT_EQ(p->Length(), c.Length) << c.Append;
    EXPECT_EQ(p->Capacity(), c.Capacity) << c.Append;
  }
  auto p = TRPCData::Create(0, 0);
  p->PutData("x", 0);
  p->PutData("x", -5);
  EXPECT_EQ(p->Length(), 10u);
}

TEST(RPCData, PadsWithZeroBytes) {
  struct TCase {
    uint32_t Length, Padded;
  };
  for (const TCase& c : {TCase{10, 16}, TCase{16, 16}, TCase{17, 24}, TCase{1023999, 1024000}}) {
    auto p = TRPCData::Create(0, 0);
    // Fill the block beyond the final Length with other bytes first, then
    // cut it back: the padding must not send what was there.
    std::string filler(c.Padded + 8 - 10, '\xEE');
    p->PutData(filler.data(), static_cast<int64_t>(filler.size()));
    p->SetSize(c.Length);
    EXPECT_EQ(p->PadLength(), c.Padded);
    EXPECT_EQ(p->Length(), c.Padded);
    EXPECT_EQ(std::string(p->Bytes().substr(c.Length)), std::string(c.Padded - c.Length, '\0')) << c.Length;
  }
}

TEST(RPCData, ShortReadsReadZerosAndEmpty) {
  auto p = TRPCData::Create(0, 0);
  p->PutU16(0x7777);
  EXPECT_EQ(p->GetU32(), 0u);  // only 2 payload bytes
  EXPECT_TRUE(p->Short());
  EXPECT_EQ(p->ReadPos(), 4u);
  EXPECT_EQ(p->GetU8(), 0);
  EXPECT_EQ(p->GetStr(), "");

  // Counts beyond the bytes that remain read as empty: nothing of the
  // announced size is made, however large.
  for (uint32_t count : {5u, 0xFFFFFFFFu}) {
    auto s = TRPCData::Create(0, 0);
    s->PutU32(count);
    s->PutData("abc", 3);
    std::string text = "unchanged";
    EXPECT_FALSE(s->GetString(text)) << count;
    EXPECT_EQ(text, "");
    EXPECT_TRUE(s->Short());
    EXPECT_EQ(s->Remaining(), 0u);
  }
  auto s = TRPCData::Create(0, 0);
  s->PutU32(0x7FFFFFFF);
  EXPECT_EQ(s->GetStream()->Size(), 0);
  EXPECT_TRUE(s->Short());
}

TEST(RPCData, StreamsFromTheirPosition) {
  TMemoryStream source(std::string("0123456789"));
  source.SetPosition(5);
  auto p = TRPCData::Create(0, 0);
  p->PutStream(source);
  EXPECT_EQ(source.Position(), 5);
  EXPECT_EQ(Hex(p->Bytes().substr(10)), "05000000" + Hex("56789"));
  std::unique_ptr<TMemoryStream> back = p->GetStream();
  EXPECT_EQ(back->Position(), 0);
  EXPECT_EQ(back->Data(), "56789");
}

TEST(RPCData, StoredPacketsTakeTheReplayingContext) {
  auto p = TRPCData::Create(pkNotification | 42, 777);
  p->PutString("payload");
  TMemoryStream stored;
  p->SaveToStream(stored);
  stored.SetPosition(0);
  auto back = TRPCData::CreateFromStream(stored, 9);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetContext(), 9u);
  EXPECT_EQ(back->Tag(), pkNotification | 42);
  EXPECT_EQ(back->Length(), p->Length());
  EXPECT_EQ(back->Capacity(), p->Length());
  EXPECT_EQ(back->Bytes().substr(10), p->Bytes().substr(10));

  // Lengths below a header, above the limit or beyond the stream are refused.
  for (uint32_t length : {9u, kRPCMaxPacket + 1, 200u}) {
    TMemoryStream bad;
    WriteU32(bad, length);
    bad.Write(std::string(60, 'x').data(), 60);
    bad.SetPosition(0);
    EXPECT_EQ(TRPCData::CreateFromStream(bad, 0), nullptr) << length;
    EXPECT_TRUE(bad.Failed());
  }
}

TEST(RPCData, KeyPacketCarriesItsText) {
  auto key = TRPCDataKey::Create("secret key text");
  EXPECT_EQ(key->Tag(), pkKey);
  EXPECT_EQ(key->GetContext(), 0u);
  EXPECT_EQ(key->KeyText(), "secret key text");
  EXPECT_EQ(key->GetStr(), "secret key text");
}

TEST(RPCDataReceiver, JoinsPiecesAndSplitsRuns) {
  auto a = TRPCData::Create(pkNotification | 1, 0);
  a->PutU32(0xAABBCCDD);
  a->PadLength();  // 16 bytes
  auto b = TRPCData::Create(pkReply | 2, 0);
  b->PutString("second");
  const std::string wire = std::string(a->Bytes()) + std::string(b->Bytes());

  TCollector pieces;
  ASSERT_TRUE(pieces.Receiver.Feed(wire.data(), 3));
  ASSERT_TRUE(pieces.Receiver.Feed(wire.data() + 3, 5));
  EXPECT_TRUE(pieces.Packets.empty());
  ASSERT_TRUE(pieces.Receiver.Feed(wire.data() + 8, 8));
  ASSERT_EQ(pieces.Packets.size(), 1u);
  EXPECT_EQ(pieces.Packets[0]->Bytes(), a->Bytes());

  TCollector run;
  ASSERT_TRUE(run.Receiver.Feed(wire.data(), wire.size()));
  ASSERT_EQ(run.Packets.size(), 2u);
  EXPECT_EQ(run.Packets[1]->GetStr(), "second");
  EXPECT_EQ(run.Receiver.Pending(), 0u);
}

TEST(RPCDataReceiver, RefusesHeadersOutOfBounds) {
  struct TCase {
    uint32_t Length;
    bool Keyed;
    const char* Text;  // empty: accepted
  };
  const TCase cases[] = {
      {kRPCMaxPacket + 1, false, "Error receiving RPC header over 1Mb from peer"},
      {kRPCMaxPacket, false, ""},
      {9, false, "Error receiving RPC header under 10 bytes from peer"},
      {20, true, "Error receiving RPC data from peer (enciphered packet of 20 bytes is not a whole number of blocks)"},
  };
  for (const TCase& c : cases) {
    TCollector in;
    in.Receiver.SetPeerName("peer");
    uint8_t header[8] = {};
    std::memcpy(header, &c.Length, 4);
    if (c.Keyed) {
      ASSERT_TRUE(in.Receiver.SetKey("twelve bytes"));
      TBlowFish sender;
      sender.SetKey("twelve bytes");
      sender.EncryptCBC(header, 8);
    }
    ClearLastErr();
    const bool ok = in.Receiver.Feed(header, 8);
    EXPECT_EQ(ok, *c.Text == '\0') << c.Length;
    if (!ok) {
      EXPECT_EQ(LastErr().Code, 1009);
      EXPECT_EQ(LastErr().Text, c.Text);
    } else {
      EXPECT_EQ(in.Receiver.Pending(), 8u);  // waiting for the rest, nothing made of it yet
    }
  }
}

TEST(RPCDataReceiver, KeyedDirectionIsOneChainAcrossPackets) {
  // What a sender puts on the wire after its key packet: each packet padded
  // and enciphered in turn, pings included, with one chain.
  TBlowFish sender;
  ASSERT_TRUE(sender.SetKey("Corvallumen key"));
  std::vector<std::unique_ptr<TRPCData>> sent;
  sent.push_back(TRPCData::Create(pkNotification | 7, 0));
  sent.back()->PutString("first");
  sent.push_back(TRPCData::Create(pkPing, 0));
  sent.push_back(TRPCData::Create(pkNotification | 8, 0));
  sent.back()->PutString(std::string(5000, 'z'));
  std::string wire;
  std::vector<std::string> plain;
  for (auto& p : sent) {
    p->PadLength();
    plain.emplace_back(p->Bytes());
    std::string block(p->Bytes());
    sender.EncryptCBC(block.data(), block.size());
    wire += block;
  }
  TCollector in;
  ASSERT_TRUE(in.Receiver.SetKey("Corvallumen key"));
  for (size_t i = 0; i < wire.size(); i += 13) ASSERT_TRUE(in.Receiver.Feed(wire.data() + i, std::min<size_t>(13, wire.size() - i)));
  ASSERT_EQ(in.Packets.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(in.Packets[i]->Bytes(), plain[i]) << i;

  // A key that Blowfish cannot take leaves the direction as it was.
  EXPECT_FALSE(in.Receiver.SetKey("short"));
  EXPECT_TRUE(in.Receiver.Keyed());
  EXPECT_TRUE(in.Receiver.SetKey(""));
  EXPECT_FALSE(in.Receiver.Keyed());
}

// A large packet's block goes back to the system as the packet is freed,
// though small packets made between the large ones live on: the C
// library's heap would keep it, and once it has freed one block of a size
// it serves the next ones of that size from its heap (so a server's queues
// for peers that read nothing would leave the process that much larger for
// good). Its bytes are kept as it shrinks and grows across that size.
TEST(RPCData, LargePacketsGiveTheirMemoryBackAsTheyAreFreed) {
  constexpr int kLarge = 48;
  constexpr uint32_t kSize = 1000000;
  TRPCData::CreateSized(1024000).reset();  // as a server's first large answer once sent
  std::vector<std::unique_ptr<TRPCData>> small;
  const int64_t before = ResidentKb();
  ASSERT_GT(before, 0);
  {
    std::vector<std::unique_ptr<TRPCData>> large;
    for (int i = 0; i < kLarge; ++i) {
      large.push_back(TRPCData::Create(pkNotification | 1, 0));
      large.back()->SetSize(kSize);
      std::memset(large.back()->Data() + kRPCHeaderSize, 'a' + i % 26, kSize - kRPCHeaderSize);
      small.push_back(TRPCData::Create(pkNotification | 2, 0));
      small.back()->PutString("between");
    }
    EXPECT_GE(ResidentKb() - before, int64_t{kLarge} * kSize / 1024 * 9 / 10) << "the large packets' bytes in memory";
    // Down below the size of a large block and up past it again: the
    // bytes kept stay, the new ones are zero.
    TRPCData& p = *large.front();
    for (uint32_t size : {100000u, 300000u, 200000u, kSize}) {
      const uint32_t kept = std::min(p.Length(), size);
      p.SetSize(size);
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(p.Data()) + kRPCHeaderSize, kept - kRPCHeaderSize),
                std::string(kept - kRPCHeaderSize, 'a'))
          << size;
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(p.Data()) + kept, size - kept), std::string(size - kept, '\0'))
          << size;
      std::memset(p.Data() + kRPCHeaderSize, 'a', size - kRPCHeaderSize);
    }
  }
  EXPECT_LT(ResidentKb() - before, 8 * 1024) << "KiB still resident once the large packets were freed";
  for (const auto& p : small) EXPECT_EQ(p->GetStr(), "between");
}
