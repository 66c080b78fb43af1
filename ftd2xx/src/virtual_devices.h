// In-process devices registered through FTV_Register. Callbacks run without the registry lock
// held; FTV_Unregister waits for callbacks already running on the device to return, so once it
// has returned the device's context is never touched again.
#pragma once

#include <string>
#include <vector>

#include "ftd2xx_virtual.h"

namespace orvex::ftd2xx {

struct VirtualListing {
  int id;
  std::string serial;
  std::string description;
};

// Registration order (ids only grow, so a stale id never names a newer device).
std::vector<VirtualListing> list_virtual_devices();

// Takes the device for one handle (a device is opened by one handle at a time, as a port is).
bool claim_virtual_device(int id);
void release_virtual_device(int id);

// Runs fn on the device's callbacks outside the lock; FT_IO_ERROR once the device is gone.
FT_STATUS call_virtual_device(int id, FT_STATUS (*fn)(const FTV_DEVICE &device, void *arg), void *arg);

}  // namespace orvex::ftd2xx
