/*
 * Maps each identity to at most one shared service; a lookup hands out shared ownership, so a
 * service found stays alive after it is removed here.
 */
#include "PlatformServices.h"

namespace tavrik {

TPlatformServices& TPlatformServices::Current() {
  static TPlatformServices instance;
  return instance;
}

void TPlatformServices::AddPlatformService(const TGUID& Id, std::shared_ptr<IInterface> Service) {
  // Null removes the entry instead of being stored, so an entry found holds a service.
  if (Service)
    FServices[Id] = std::move(Service);
  else
    FServices.erase(Id);
}

void TPlatformServices::RemovePlatformService(const TGUID& Id) { FServices.erase(Id); }

bool TPlatformServices::SupportsPlatformService(const TGUID& Id,
                                                std::shared_ptr<IInterface>& Service) const {
  const auto it = FServices.find(Id);
  Service = it == FServices.end() ? nullptr : it->second;
  return Service != nullptr;
}

}  // namespace tavrik
