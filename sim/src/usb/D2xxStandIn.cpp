// The simulated bridge library: the ten entry points the adapter library binds by name, served
// by the bench's simulated USB adapters. A handle is the adapter's index plus one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kbench/UsbLink.h"
#include "kplatform/D2xx.h"

namespace {

namespace d2xx = platform::d2xx;

// Handle 1 is adapter 0, which leaves the null handle free to mean none. The range is checked
// before the cast to int, so a stray pointer value cannot wrap round to a valid index. A closed
// adapter gives null too, so its old handle is refused until it is opened again.
kbench::UsbLink* LinkOf(d2xx::Handle handle) {
  const auto token = reinterpret_cast<std::uintptr_t>(handle);
  if (token == 0 || token > 0x10000) return nullptr;
  kbench::UsbLink* link = kbench::UsbLinkOf(static_cast<int>(token - 1));
  return link && link->IsOpen() ? link : nullptr;
}

}  // namespace

extern "C" {

d2xx::Status FT_CreateDeviceInfoList(std::uint32_t* count) {
  if (!count) return d2xx::kInvalidParameter;
  *count = static_cast<std::uint32_t>(kbench::UsbLinkCount());
  return d2xx::kOk;
}

// *count: the room of nodes on the way in, the entries filled on the way out.
d2xx::Status FT_GetDeviceInfoList(d2xx::DeviceListNode* nodes, std::uint32_t* count) {
  if (!nodes || !count) return d2xx::kInvalidParameter;
  const auto n = static_cast<std::uint32_t>(kbench::UsbLinkCount());
  // With room for four nodes and two adapters, two are filled and *count becomes 2; with room for
  // one, only adapter 0 is listed.
  const std::uint32_t filled = n < *count ? n : *count;
  for (std::uint32_t i = 0; i < filled; ++i) {
    kbench::UsbLink* link = kbench::UsbLinkOf(static_cast<int>(i));
    d2xx::DeviceListNode& node = nodes[i];
    std::memset(&node, 0, sizeof node);
    node.flags = link->IsOpen() ? 1 : 0;
    node.type = 5;
    node.id = 0x04036001u;
    node.locationId = 0x100u + i;
    std::snprintf(node.serialNumber, sizeof node.serialNumber, "%s", link->Serial().c_str());
    std::snprintf(node.description, sizeof node.description, "USB bus adapter");
    // An open adapter shows the same number FT_Open gave as its handle: adapter 0 shows 1. Zero
    // means not open.
    node.handleToken = link->IsOpen() ? i + 1 : 0;
  }
  *count = filled;
  return d2xx::kOk;
}

d2xx::Status FT_Open(int index, d2xx::Handle* handle) {
  if (!handle) return d2xx::kInvalidParameter;
  *handle = nullptr;
  kbench::UsbLink* link = kbench::UsbLinkOf(index);
  if (!link) return d2xx::kDeviceNotFound;
  // An adapter that is already open or disconnected refuses here, and the caller's handle stays
  // null.
  if (const d2xx::Status st = link->Open(); st != d2xx::kOk) return st;
  *handle = reinterpret_cast<d2xx::Handle>(static_cast<std::uintptr_t>(index) + 1);
  return d2xx::kOk;
}

d2xx::Status FT_Close(d2xx::Handle handle) {
  kbench::UsbLink* link = LinkOf(handle);
  return link ? link->Close() : d2xx::kInvalidHandle;
}

// The times are ignored because reads and writes here never wait for them; only the handle is
// checked.
d2xx::Status FT_SetTimeouts(d2xx::Handle handle, std::uint32_t, std::uint32_t) {
  return LinkOf(handle) ? d2xx::kOk : d2xx::kInvalidHandle;
}

d2xx::Status FT_SetLatencyTimer(d2xx::Handle handle, std::uint8_t) {
  return LinkOf(handle) ? d2xx::kOk : d2xx::kInvalidHandle;
}

// Returns at once with whatever has arrived, up to toRead bytes. A short or empty read is still
// kOk, so the caller must go by *got.
d2xx::Status FT_Read(d2xx::Handle handle, void* buffer, std::uint32_t toRead, std::uint32_t* got) {
  kbench::UsbLink* link = LinkOf(handle);
  if (!link) return d2xx::kInvalidHandle;
  if (!buffer || !got) return d2xx::kInvalidParameter;
  return link->Read(static_cast<std::uint8_t*>(buffer), toRead, got);
}

// Complete requests are carried out against the board before this returns; the tail of an
// incomplete one is kept until a later write brings the rest.
d2xx::Status FT_Write(d2xx::Handle handle, const void* buffer, std::uint32_t toWrite,
                      std::uint32_t* written) {
  kbench::UsbLink* link = LinkOf(handle);
  if (!link) return d2xx::kInvalidHandle;
  if (!buffer || !written) return d2xx::kInvalidParameter;
  return link->Write(static_cast<const std::uint8_t*>(buffer), toWrite, written);
}

d2xx::Status FT_GetQueueStatus(d2xx::Handle handle, std::uint32_t* queued) {
  kbench::UsbLink* link = LinkOf(handle);
  if (!link) return d2xx::kInvalidHandle;
  if (!queued) return d2xx::kInvalidParameter;
  return link->QueueStatus(queued);
}

// Only bit 0 of the mask counts: without it the event is dropped. If bytes are already waiting,
// the event is set at once, so data that came before the call is not missed.
d2xx::Status FT_SetEventNotification(d2xx::Handle handle, std::uint32_t mask, void* event) {
  kbench::UsbLink* link = LinkOf(handle);
  if (!link) return d2xx::kInvalidHandle;
  return link->SetNotification(mask, event);
}

}  // extern "C"
