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

// Bus classes (BackendDescriptor::busClass, DeviceInfo::busClass): how a board is reached.
inline constexpr std::uint32_t kBusPci = 1;       // mapped register and RAM windows
inline constexpr std::uint32_t kBusUsb = 2;       // request packets through the USB bridge
inline constexpr std::uint32_t kBusExternal = 3;  // every access goes through an external driver
// Paged windows: known to the model table and to window selection; no backend has this class.
inline constexpr std::uint32_t kBusPaged = 4;

// Backend types (BackendDescriptor::type, DeviceInfo::backendType).
inline constexpr std::uint32_t kBackendPci9x = 1;  // PCI through the older-Windows driver
inline constexpr std::uint32_t kBackendPciNt = 2;  // PCI through the NT driver
// No backend has types 3 and 9; the lock set-up takes 3 like kBackendPciNt and the interrupt
// set-up takes 9 like kBackendUsb, as the older callers expect.
inline constexpr std::uint32_t kBackendPciNtLike = 3;
inline constexpr std::uint32_t kBackendUsbLike = 9;
inline constexpr std::uint32_t kBackendUsb = 10;       // USB adapters through the bridge library
inline constexpr std::uint32_t kBackendExternal = 11;  // an installed external driver

struct AdapterHandle;
struct RamPool;
struct RamBlock;
struct UpdateSource;  // the host mirror's view of a backend

struct DeviceInfo {
  std::uint16_t ids[4];  // vendor, device, subsystem vendor, subsystem
  std::uint32_t driverWord;
  std::uint32_t openers;
  std::uint32_t boardKind;    // 0..4; 4 is a multi-channel board
  std::uint32_t busClass;     // kBusPci, kBusUsb or kBusExternal
  std::uint32_t backendType;  // the backend's type: kBackendPci9x ... kBackendExternal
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

// The device operations every backend (or the host mirror) supplies; all take the handle
// first. The access entry points have checked the handle and the range before a slot is called.
// A backend that lacks an operation puts the NotSupportedOps() entry there: kErrNotSupported,
// a read answers 0. Each slot records its own failure as the library error.
struct DeviceOps {
  // Register reg (0-35) of the board: its value; 0 after a failure.
  std::uint16_t (*ReadRegister)(AdapterHandle*, std::uint8_t reg);
  // Writes register reg: kOk or the backend's error.
  std::int32_t (*WriteRegister)(AdapterHandle*, std::uint8_t reg, std::uint16_t value);
  // One adapter-RAM word: its value; 0 after a failure.
  std::uint16_t (*ReadRam)(AdapterHandle*, std::uint16_t address);
  // Writes one adapter-RAM word: kOk or the backend's error.
  std::int32_t (*WriteRam)(AdapterHandle*, std::uint16_t address, std::uint16_t value);
  // The word at address in the low half, the next word in the high half; 0 after a failure.
  std::uint32_t (*ReadRam32)(AdapterHandle*, std::uint16_t address);
  // Writes the low half at address and the high half after it: kOk or the backend's error.
  std::int32_t (*WriteRam32)(AdapterHandle*, std::uint16_t address, std::uint32_t value);
  // Reads count words from address into buffer (room for count): kOk or the backend's error.
  std::int32_t (*ReadRamBlock)(AdapterHandle*, std::uint16_t address, std::uint16_t* buffer,
                               std::uint16_t count);
  // Writes count words of buffer from address: kOk or the backend's error.
  std::int32_t (*WriteRamBlock)(AdapterHandle*, std::uint16_t address, const std::uint16_t* buffer,
                                std::uint16_t count);
  // Writes value into count words from address: kOk or the backend's error.
  std::int32_t (*FillRam)(AdapterHandle*, std::uint16_t address, std::uint16_t value,
                          std::uint16_t count);
  // 32-bit register reg of bank 1 (the bus bridge): its value; 0 after a failure, or when the
  // backend has no bank registers (kErrNoSubChannels behind an external driver).
  std::uint32_t (*ReadBankRegister)(AdapterHandle*, std::int32_t bank, std::uint8_t reg);
  // Writes a bank register: kOk; kErrBadArgument for a bank other than 1; the backend's error.
  std::int32_t (*WriteBankRegister)(AdapterHandle*, std::int32_t bank, std::uint8_t reg,
                                    std::uint32_t value);
  // The tester-memory operations: as their adapter-RAM namesakes, on 32-bit addresses and counts
  // of the protocol tester's memory.
  std::uint16_t (*ReadTesterRam)(AdapterHandle*, std::uint32_t address);
  std::int32_t (*WriteTesterRam)(AdapterHandle*, std::uint32_t address, std::uint16_t value);
  std::uint32_t (*ReadTesterRam32)(AdapterHandle*, std::uint32_t address);
  std::int32_t (*WriteTesterRam32)(AdapterHandle*, std::uint32_t address, std::uint32_t value);
  std::int32_t (*ReadTesterRamBlock)(AdapterHandle*, std::uint32_t address, std::uint16_t* buffer,
                                     std::uint32_t count);
  std::int32_t (*WriteTesterRamBlock)(AdapterHandle*, std::uint32_t address,
                                      const std::uint16_t* buffer, std::uint32_t count);
  std::int32_t (*FillTesterRam)(AdapterHandle*, std::uint32_t address, std::uint16_t value,
                                std::uint32_t count);
};

// One static record per backend, filled in by its describe function and living as long as the
// library. Every slot answering an error records it as the library error itself.
struct BackendDescriptor {
  // kBackendPci9x, kBackendPciNt, kBackendUsb or kBackendExternal.
  std::uint32_t type;
  // kBusPci, kBusUsb or kBusExternal: decides how binding sets up windows and sizes.
  std::uint32_t busClass;
  // The backend's device operations; copied into every handle it opens.
  const DeviceOps* ops;
  // Starts the backend at registration: kOk, or its error (the backend is then not registered).
  std::int32_t (*init)();
  // Stops the backend at library shut-down: kOk or its error (not looked at).
  std::int32_t (*shutdown)();
  // The number of devices the backend serves now (0 when none).
  std::int32_t (*count)();
  // Fills info (zeroed by the caller) for device localIndex: kOk; kErrBadArgument or
  // kErrUsbNoDevice outside the devices; the driver's error.
  std::int32_t (*info)(std::int32_t localIndex, DeviceInfo* info);
  // Opens device localIndex into the allocated handle. flags is the whole open-flags word for
  // the external driver, 1 (shared) or 0 for the others. kOk or the backend's error (kErrBusy
  // for a device held elsewhere); on failure nothing stays open.
  std::int32_t (*open)(std::int32_t localIndex, std::uint32_t flags, AdapterHandle* handle);
  // Fills the board's resource record (its mapped windows): kOk; for an index outside the
  // devices a zeroed record, still kOk; kErrRequest behind an external driver.
  std::int32_t (*resources)(std::int32_t localIndex, BoardResources* resources);
  // Closes what open opened for the handle: kOk or the backend's error.
  std::int32_t (*close)(AdapterHandle* handle);
  // Switches the handle's interrupt notification on (1) or off (0): kOk; kErrBadArgument for
  // another value (the external driver takes any); the driver's error.
  std::int32_t (*enableInterrupt)(AdapterHandle* handle, std::int32_t on);
  // The interrupt thread's body; it returns (its exit code) once a stop is requested.
  std::uint32_t (*interruptRoutine)(AdapterHandle* handle, std::stop_token stop);
  // 1 when updateSource is given.
  std::uint8_t hasUpdateSource;
  // How the host mirror receives the backend's own update packets; null when it sends none.
  const UpdateSource* updateSource;
  // For a USB-class device: the value kept in the handle's backendData; null in every backend.
  std::uint32_t (*attach)(AdapterHandle* handle);
};

struct ModelPart {
  std::uint32_t code;
  const char* name;
  std::uint32_t capabilities;         // low byte used
  const std::uint16_t* allowedModes;  // zero-ended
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
  std::uint32_t code;          // -1 when no model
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
