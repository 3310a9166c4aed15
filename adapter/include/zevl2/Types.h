// The records of the adapter library: backends, device information, handles, models, RAM.
// Every record handed out starts with a 32-bit tag that the entry points check.
#pragma once

#include <cstdint>
#include <stop_token>

namespace platform {
class CriticalSection;
class Thread;
class WindowHold;
}  // namespace platform

namespace zevl2 {

inline constexpr std::uint32_t kHandleTag = 0x88888888u;

struct AdapterHandle;
struct RamPool;
struct RamBlock;
struct UpdateSource;  // the host mirror's view of a backend

struct DeviceInfo {
  std::uint16_t ids[4];  // vendor, device, subsystem vendor, subsystem
  std::uint32_t driverWord;
  std::uint32_t openers;
  std::uint32_t boardKind;  // 0..4; 4 is a multi-channel board
  std::uint32_t busClass;   // 1 PCI, 2 USB, 3 external driver
  std::uint32_t backendType;
  std::uint16_t inUse;
  const char16_t* serialText;  // a USB adapter's serial number in 16-bit characters, else null
};

struct BoardResources {
  std::uint16_t resourceCount;
  std::uint16_t reserved;
  std::uint32_t resourceA[5];
  std::uint32_t mappedAddress[5];  // window tokens of the platform's accessor
  std::uint32_t resourceC[5];
};

struct DeviceOps {
  std::uint16_t (*ReadRegister)(AdapterHandle*, std::uint8_t reg);
  std::int32_t (*WriteRegister)(AdapterHandle*, std::uint8_t reg, std::uint16_t value);
  std::uint16_t (*ReadRam)(AdapterHandle*, std::uint16_t address);
  std::int32_t (*WriteRam)(AdapterHandle*, std::uint16_t address, std::uint16_t value);
  std::uint32_t (*ReadRam32)(AdapterHandle*, std::uint16_t address);
  std::int32_t (*WriteRam32)(AdapterHandle*, std::uint16_t address, std::uint32_t value);
  std::int32_t (*ReadRamBlock)(AdapterHandle*, std::uint16_t address, std::uint16_t* buffer,
                               std::uint16_t count);
  std::int32_t (*WriteRamBlock)(AdapterHandle*, std::uint16_t address,
                                const std::uint16_t* buffer, std::uint16_t count);
  std::int32_t (*FillRam)(AdapterHandle*, std::uint16_t address, std::uint16_t value,
                          std::uint16_t count);
  std::uint32_t (*ReadBankRegister)(AdapterHandle*, std::int32_t bank, std::uint8_t reg);
  std::int32_t (*WriteBankRegister)(AdapterHandle*, std::int32_t bank, std::uint8_t reg,
                                    std::uint32_t value);
  std::uint16_t (*ReadTesterRam)(AdapterHandle*, std::uint32_t address);
  std::int32_t (*WriteTesterRam)(AdapterHandle*, std::uint32_t address, std::uint16_t value);
  std::uint32_t (*ReadTesterRam32)(AdapterHandle*, std::uint32_t address);
  std::int32_t (*WriteTesterRam32)(AdapterHandle*, std::uint32_t address, std::uint32_t value);
  std::int32_t (*ReadTesterRamBlock)(AdapterHandle*, std::uint32_t address,
                                     std::uint16_t* buffer, std::uint32_t count);
  std::int32_t (*WriteTesterRamBlock)(AdapterHandle*, std::uint32_t address,
                                      const std::uint16_t* buffer, std::uint32_t count);
  std::int32_t (*FillTesterRam)(AdapterHandle*, std::uint32_t address, std::uint16_t value,
                                std::uint32_t count);
};

struct BackendDescriptor {
  std::uint32_t type;      // 1 PCI older Windows, 2 PCI NT, 10 USB, 11 external driver
  std::uint32_t busClass;  // 1 PCI, 2 USB, 3 external driver
  const DeviceOps* ops;
  std::int32_t (*init)();
  std::int32_t (*shutdown)();
  std::int32_t (*count)();
  std::int32_t (*info)(std::int32_t localIndex, DeviceInfo* info);
  std::int32_t (*open)(std::int32_t localIndex, std::uint32_t flags, AdapterHandle* handle);
  std::int32_t (*resources)(std::int32_t localIndex, BoardResources* resources);
  std::int32_t (*close)(AdapterHandle* handle);
  std::int32_t (*enableInterrupt)(AdapterHandle* handle, std::int32_t on);
  // The interrupt thread's body; it returns (its exit code) once a stop is requested.
  std::uint32_t (*interruptRoutine)(AdapterHandle* handle, std::stop_token stop);
  std::uint8_t hasUpdateSource;
  const UpdateSource* updateSource;
  std::uint32_t (*attach)(AdapterHandle* handle);
};

struct ModelPart {
  std::uint32_t code;
  const char* name;
  std::uint32_t capabilities;          // low byte used
  const std::uint16_t* allowedModes;   // zero-ended
  std::uint32_t ramSizeWords;
  std::uint32_t altRamSizeWords;
  std::uint32_t testerSizeWords;
};

struct ModelRecord {
  std::int32_t busClass;   // -1 any
  std::int32_t boardKind;  // -1 any
  std::uint16_t ids[4];    // 0xFFFF any
  ModelPart model;
};

struct DeviceDescription {
  std::uint16_t ids[4];
  std::uint32_t driverWord;
  std::uint32_t openers;
  std::uint32_t boardKind;
  std::uint32_t busClass;
  std::uint32_t backendType;
  std::uint16_t inUse;
  const char16_t* serialText;  // a USB adapter's serial number in 16-bit characters, else null
  std::uint32_t code;  // -1 when no model
  const char* name;
  std::uint8_t capabilities;  // 255 when no model
  const std::uint16_t* allowedModes;
  std::uint16_t modeMask;
  std::uint32_t ramSizeWords;
  std::uint32_t altRamSizeWords;
  std::uint32_t testerSizeWords;
};

struct SubChannelBlock {
  AdapterHandle* channels[32];
  RamBlock* channelAreas[256];  // eight per sub-channel
  RamBlock* poolAreas[4];
  platform::CriticalSection* boardLock;
};

struct SubChannelLink {
  AdapterHandle* board;
  std::uint16_t number;
};

struct RtTables {
  void* tables[2][96];
  std::uint16_t filled;
  std::uint16_t base;
};

using InterruptHandler = void (*)(AdapterHandle*);
using BusLockCallback = void (*)(AdapterHandle*, void* context);

struct AdapterHandle {
  std::uint32_t tag;
  std::int32_t (*closeRoutine)(AdapterHandle*);
  std::uint32_t registerWindow;
  std::uint32_t ramWindow;
  std::uint32_t extraRegisterWindow;
  void* boardPointer;
  std::uint32_t bankWindow;
  std::int32_t globalIndex;
  std::int32_t localIndex;
  const BackendDescriptor* backend;
  std::uint32_t backendData;
  platform::Thread* interruptThread;
  void* interruptEvent;
  InterruptHandler interruptHandler;
  const DeviceOps* ops;
  std::uint32_t ramSize;
  RamPool** ramPools;
  RtTables* rtTables;
  std::uint16_t register255;
  std::uint16_t register254;
  std::uint16_t mode;
  std::uint8_t setupPhase;
  void* stackSlots[8];
  std::uint16_t serviceAreasInUse;
  std::uint16_t* serviceAreasInUseRef;
  std::uint8_t serviceFeatures;
  RamBlock* serviceAreas[9];
  std::uint16_t AccessFlags;
  std::uint16_t* accessFlagsRef;
  const ModelPart* model;
  std::uint8_t boardKind;  // 254 marks a sub-channel
  std::uint8_t sharedOpen;
  void* mirror;
  std::uint32_t testerMemoryWindow;
  std::uint32_t testerMemorySize;
  SubChannelBlock* subChannels;
  SubChannelLink* parentLink;
  std::uint16_t windowPage;
  std::uint8_t ramPoolCount;  // entries of ramPools
  // The mapped windows this handle reads and writes, resolved once at open (PCI boards and
  // their sub-channels); null where accesses go through the backend's requests.
  platform::WindowHold* windows;
};

inline constexpr std::uint8_t kSubChannelKind = 254;

}  // namespace zevl2
