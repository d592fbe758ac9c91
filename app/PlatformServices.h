// The platform-services registry: the window asks it for the services the
// platform offers (so far only the clipboard) and copes with their absence.
// No toolkit in here; the Qt-backed services register themselves at start.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Bitmap.h"

namespace tavrik {

// A service's identity, written as a braced GUID.
using TGUID = std::string;

// Base of every platform service.
class IInterface {
 public:
  virtual ~IInterface() = default;
};

// Puts a picture on the system clipboard, replacing what was there. The
// service keeps its own copy: the surface may be freed right after the call.
class IFMXExtendedClipboardService : public IInterface {
 public:
  static inline const TGUID IID = "{E96E4776-8234-49F9-B15F-301074E23F70}";
  virtual void SetImage(const TBitmapSurface& Image) = 0;
};

class TPlatformServices {
 public:
  // The one registry of the process.
  static TPlatformServices& Current();

  // Registers a service under an identity, replacing any earlier one.
  void AddPlatformService(const TGUID& Id, std::shared_ptr<IInterface> Service);
  void RemovePlatformService(const TGUID& Id);

  // Yields the service registered under Id, or reports that there is none.
  bool SupportsPlatformService(const TGUID& Id, std::shared_ptr<IInterface>& Service) const;

  // The same, typed by the service interface's own identity.
  template <class TService>
  bool SupportsPlatformService(std::shared_ptr<TService>& Service) const {
    std::shared_ptr<IInterface> found;
    Service.reset();
    if (SupportsPlatformService(TService::IID, found))
      Service = std::dynamic_pointer_cast<TService>(found);
    return Service != nullptr;
  }

 private:
  std::map<TGUID, std::shared_ptr<IInterface>> FServices;
};

}  // namespace tavrik
