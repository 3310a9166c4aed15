// The open devices of the project and the search for the library that serves a device type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kengine/Device.h"
#include "kengine/DllConnector.h"

namespace kengine {

class DeviceManager {
 public:
  DeviceManager() = default;
  ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // How many devices of the type the first library that serves it reports (0: none).
  int FindDevice(const TypeDevice& type);
  // A device opened through the first library that binds it; not listed. Null when none.
  std::unique_ptr<Device> CreateDevice(const TypeDevice& type);
  bool AddDevice(const TypeDevice& type);
  bool OpenByCode(std::uint32_t code);
  // Obligatory devices first (at least one must open), then the optional ones.
  bool OpenProjectDevices();
  // Opens and lists a device without a search first; its instance, or -1.
  int OpenDeviceByType(std::uint32_t code);
  Device* GetDevice(const TypeDevice& type, std::uint32_t instance) const;
  // Runs the record on the device it addresses (instance 15: on every one of its type).
  bool Execute(kshared::CommandRecord& record, int& value);
  bool ExecuteOnAll(kshared::CommandRecord& record, int& failures);
  // Status of a device through a temporary one, closed again afterwards.
  DeviceState QueryDevice(const TypeDevice& type, std::uint32_t instance);
  bool Remove(Device* device);
  // Closes the device and takes it off the list, so that the clear at the next project load
  // does not close it a second time.
  bool Close(Device* device);
  bool Clear();

  const std::vector<std::unique_ptr<Device>>& Devices() const { return devices_; }

  // Working folder, base folder, device-library folder and file, joined with "\".
  static std::string CandidatePath(const std::string& file);
  // The same without the working folder (what the journal lines show).
  static std::string RelativeCandidate(const std::string& file);

 private:
  DllConnector connector_;
  std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace kengine
