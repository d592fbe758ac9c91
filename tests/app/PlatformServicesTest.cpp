// The window's platform-services registry, toolkit-free: services are found
// by their identity and typed by their interface.
#include <gtest/gtest.h>

#include <memory>

#include "PlatformServices.h"

using namespace tavrik;

TEST(PlatformServices, YieldsTheRegisteredServiceOrNone) {
  struct Clipboard : IFMXExtendedClipboardService {
    void SetImage(const TBitmapSurface&) override {}
  };
  struct Other : IInterface {};
  TPlatformServices services;
  std::shared_ptr<IFMXExtendedClipboardService> found;
  EXPECT_FALSE(services.SupportsPlatformService(found));

  auto clipboard = std::make_shared<Clipboard>();
  services.AddPlatformService(IFMXExtendedClipboardService::IID, clipboard);
  EXPECT_TRUE(services.SupportsPlatformService(found));
  EXPECT_EQ(found.get(), clipboard.get());

  // Something else under the clipboard's identity is no clipboard.
  services.AddPlatformService(IFMXExtendedClipboardService::IID, std::make_shared<Other>());
  EXPECT_FALSE(services.SupportsPlatformService(found));
  EXPECT_EQ(found, nullptr);

  services.RemovePlatformService(IFMXExtendedClipboardService::IID);
  std::shared_ptr<IInterface> any;
  EXPECT_FALSE(services.SupportsPlatformService(IFMXExtendedClipboardService::IID, any));
}
