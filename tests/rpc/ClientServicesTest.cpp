// The services' slots: the manager a factory puts there gets the service's
// messages; the resource icon is the record's own picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "core/records/ResourceFields.h"
#include "rpc/BrowserClient.h"

namespace {

// Exercises a client's EditResources member in two ways: passing messages to a work object built
// by an installed factory, and turning a resource's icon bytes into pixels. The factory is set on
// the class and not on one client, so the first test installs it, creates a client that picks it
// up, then clears it and shows that the next client has an empty slot.
struct TRecordingWork : TServiceWork {
  explicit TRecordingWork(std::vector<int32_t>& codes) : Codes(codes) {}
  void Receive(int32_t code, int32_t, const std::string&) override { Codes.push_back(code); }
  // A reference, so the test sees the codes directly; the vector has to outlive the work object.
  std::vector<int32_t>& Codes;
};

// Encodes in memory. The ARGB format keeps the alpha value, which the translucent case needs.
std::string Png(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace

TEST(ClientServices, TheInstalledFactoryFillsTheEditSlotOfEachNewClient) {
  std::vector<int32_t> codes;
  TEditResources::InstallFactory([&codes](TBrowserClient&) { return std::make_unique<TRecordingWork>(codes); });
  {
    TBrowserClient client;
    ASSERT_NE(client.EditResources.Work(), nullptr);
    client.SendMessage(0x0707, 5, "chunk");
    client.SendMessage(0x8010, 5, {});
    client.SendMessage(0x0703, 5, {});  // the resource list's channel is not the service's
    EXPECT_EQ(codes, (std::vector<int32_t>{0x0707, 0x8010}));
  }
  // The factory's lambda refers to the local codes, so it must be gone before this test returns.
  TEditResources::InstallFactory(nullptr);
  TBrowserClient plain;
  EXPECT_EQ(plain.EditResources.Work(), nullptr);
  plain.SendMessage(0x0707, 5, "chunk");  // taken by nobody, no harm
}

TEST(ClientServices, ResourceIconIsTheRecordsOwnSmallPicture) {
  TBrowserClient client;
  const struct {
    const char* Name;
    std::string Bytes;
    int Width, Height;
  } cases[] = {
      {"none", "", 0, 0},
      {"16 x 16", Png(16, 16, qRgba(200, 10, 20, 255)), 16, 16},
      {"32 x 8", Png(32, 8, qRgba(0, 0, 255, 128)), 32, 8},
      {"too large", Png(300, 20, qRgba(0, 0, 0, 255)), 0, 0},
      {"not a picture", "PNG? no", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEnumResource resource;
    SetResourceIconBytes(resource, c.Bytes);
    const std::unique_ptr<TResourceIcon> icon = client.EditResources.ResourceIcon(resource);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width, c.Width);
    EXPECT_EQ(icon->Height, c.Height);
    // The 32 x 8 picture gives 256 pixels; missing, oversized or unreadable ones give none.
    EXPECT_EQ(icon->Pixels.size(), static_cast<size_t>(c.Width * c.Height));
  }
  TEnumResource red;
  SetResourceIconBytes(red, Png(2, 2, qRgba(200, 10, 20, 255)));
  // Index 3 is the last pixel of the 2 x 2 picture.
  EXPECT_EQ(client.EditResources.ResourceIcon(red)->Pixels[3], qRgba(200, 10, 20, 255));
}
