// The USB backend: adapters reached as a byte stream through the USB bridge library. Every
// register and RAM access becomes a request packet; a reader thread per open adapter matches
// the adapter's replies to the requests in flight and hands its update packets on.
//
// Packet (both directions, little-endian): A5, kind | n (bits 7-6 kind, 5-0 word count),
// address (2 bytes), n data words. Host to adapter: 0x00 read request (no data), 0x80 write
// request. Adapter to host: 0x00 read reply (the request's four bytes, then the words), 0x80
// write acknowledgement (the request's four bytes), 0x40 / 0xC0 update packets.
#pragma once

#include <cstdint>

#include "zevl2/Errors.h"
#include "zevl2/Types.h"

namespace zevl2 {

inline constexpr std::uint8_t kUsbRead = 0x00;
inline constexpr std::uint8_t kUsbWrite = 0x80;
inline constexpr std::uint8_t kUsbSync = 0xA5;
inline constexpr std::uint8_t kUsbMaxWords = 62;
inline constexpr std::int32_t kUsbMaxPacket = 4 + 2 * kUsbMaxWords;
inline constexpr std::uint16_t kUsbRamBase = 0x1000;
inline constexpr std::uint16_t kUsbUpdateControl = 38;  // 2 starts the update stream, 3 stops it
inline constexpr std::uint32_t kUsbNoTimeout = 0xFFFFFFFFu;
inline constexpr std::uint32_t kUsbPacketTimeoutMs = 300;
inline constexpr std::int32_t kUsbRingSlots = 160;
inline constexpr const char* kUsbMutexPrefix = "TELVIR_USB_OPEN_";

struct UsbWaitGroup;

// One request in flight, owned with its buffers by its sender.
struct UsbRequest {
  std::uint8_t kind;
  std::uint8_t wordCount;
  std::uint32_t state;  // 0 queued, 1 sent, 2 done
  std::uint8_t* sendBuffer;
  std::int32_t sendLength;
  std::uint8_t* replyBuffer;
  std::int32_t replyLength;
  std::int32_t receivedLength;
  std::int32_t copiedLength;
  std::int32_t result;  // 0, 203, 204 or 205
  std::int32_t driverStatus;
  UsbRequest* next;
  UsbWaitGroup* group;
};

// Called on the reader thread with the exclusive opener's handle (null while only a shared
// opener holds the adapter) and one whole update packet, sync byte included.
using UsbUpdateCallback = void (*)(AdapterHandle* h, const std::uint8_t* packet,
                                   std::uint32_t length);

// What the link saw that it could not use, since the adapter was set up.
struct UsbLinkCounters {
  std::uint32_t skippedBytes;      // bytes before a sync byte
  std::uint32_t unmatchedReplies;  // replies that answered no request in flight
  std::uint32_t lateReplies;       // replies to requests that had already timed out
  std::uint32_t droppedUpdates;    // update packets with no callback installed
  std::uint32_t deliveredUpdates;
};

// Packets.
// The length in bytes of a packet from its second byte (a write acknowledgement: 4).
std::int32_t UsbFrameLength(std::uint8_t byte1);
// The send and reply lengths of a request of kind with n words.
void UsbRequestSizes(std::uint8_t kind, std::uint8_t n, std::int32_t* sendLength,
                     std::int32_t* replyLength);
// Clears r and sets it up as a queued request, writing its packet into sendBuffer.
void UsbBuildRequest(UsbRequest* r, std::uint8_t kind, std::uint16_t address, std::uint8_t n,
                     const std::uint16_t* data, std::uint8_t* replyBuffer,
                     std::uint8_t* sendBuffer);
// Copies a read request's reply words into words (room for its word count).
void UsbCopyReplyWords(const UsbRequest* r, std::uint16_t* words);
// Prints label and the bytes in hexadecimal on standard output (a diagnostic aid).
void UsbDumpPacket(const char* label, const std::uint8_t* bytes, std::uint32_t length);

// The request engine. UsbTransact answers 7 when the chain cannot be queued or waited for,
// else 0; each request's own result tells what became of it.
std::int32_t UsbTransact(std::int32_t adapterIndex, UsbRequest* chain, std::uint32_t timeoutMs);
std::int32_t UsbTransact(AdapterHandle* h, UsbRequest* chain, std::uint32_t timeoutMs);
// Installs (null: removes) the update callback of the handle's adapter: kOk; kErrBadHandle;
// kErrNotSupported for another backend; kErrUsbNoDevice.
std::int32_t UsbSetUpdateCallback(AdapterHandle* h, UsbUpdateCallback callback);
// Copies the adapter's link counters: kOk; kErrBadHandle; kErrBadArgument (no record, another
// backend); kErrUsbNoDevice.
std::int32_t UsbGetLinkCounters(AdapterHandle* h, UsbLinkCounters* counters);

// Transfers; each records its answer as the library error.
// One request of n <= 62 words (UsbBlockTransfer: packets of 62), 300 ms each: kOk;
// kErrUsbDriver, kErrUsbTimeout, kErrUsbOvertaken; kErrNoMemory.
std::int32_t UsbSingleTransfer(AdapterHandle* h, std::uint8_t kind, std::uint16_t address,
                               std::uint8_t n, std::uint16_t* words);
std::int32_t UsbBlockTransfer(AdapterHandle* h, std::uint8_t kind, std::uint16_t address,
                              std::uint32_t n, std::uint16_t* words);
// One register: its value (0 after a failure) / the transfer's error.
std::uint16_t UsbReadWord(AdapterHandle* h, std::uint8_t reg);
std::int32_t UsbWriteWord(AdapterHandle* h, std::uint8_t reg, std::uint16_t value);
// count RAM words from the adapter's RAM window: the transfer's error.
std::int32_t UsbReadRam(AdapterHandle* h, std::uint16_t address, std::uint32_t count,
                        std::uint16_t* words);
std::int32_t UsbWriteRam(AdapterHandle* h, std::uint16_t address, std::uint32_t count,
                         const std::uint16_t* words);

// The device operations as USB transfers (no bank registers, no tester memory).
const DeviceOps* GetUsbDeviceOps();

// Binding of the bridge library (once all ten entry points are found) and the backend.
// The library is "ftd2xx.dll" as the platform finds it, or the file KESTRIN_D2XX_LIB names.
bool LoadD2xx();
// Forgets the binding so that the next LoadD2xx looks for the library again; only while the USB
// backend is not set up (tests of a missing library use it).
void ForgetD2xx();
// The USB backend's descriptor.
const BackendDescriptor* GetUsbBackend();
// The cross-process lock name of the adapter with this serial number.
void UsbMutexName(const char* serial, char* name, std::uint32_t room);

}  // namespace zevl2
