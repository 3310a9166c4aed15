// The USB packets: their lengths, building a request, taking a reply's words.
#include <cstdio>
#include <cstring>

#include "zevl2/UsbBackend.h"

namespace zevl2 {

// The low six bits of byte 1 count words of two bytes after a 4-byte header: 0x05 gives 5 * 2 + 4
// = 14, while 0x85 gives 4.
std::int32_t UsbFrameLength(std::uint8_t byte1) {
  if (byte1 >= 0x80 && byte1 <= 0xBF) return 4;  // a write acknowledgement carries no words
  return (byte1 & 0x3F) * 2 + 4;
}

// Data travels one way only: 3 words make a write 10 bytes out and 4 back, a read 4 out and 10
// back. Either output may be null.
void UsbRequestSizes(std::uint8_t kind, std::uint8_t n, std::int32_t* sendLength,
                     std::int32_t* replyLength) {
  const std::int32_t words = 2 * n;
  if (sendLength) *sendLength = kind == kUsbWrite ? 4 + words : 4;
  if (replyLength) *replyLength = kind == kUsbWrite ? 4 : 4 + words;
}

void UsbBuildRequest(UsbRequest* r, std::uint8_t kind, std::uint16_t address, std::uint8_t n,
                     const std::uint16_t* data, std::uint8_t* replyBuffer,
                     std::uint8_t* sendBuffer) {
  // Also clears the chain link, so a request stands alone until the caller links it.
  std::memset(r, 0, sizeof *r);
  // More than 62 words would spill into the kind bits of byte 1.
  if (n > kUsbMaxWords) n = kUsbMaxWords;
  r->kind = kind;
  r->wordCount = n;
  r->state = 0;
  r->sendBuffer = sendBuffer;
  r->replyBuffer = replyBuffer;
  UsbRequestSizes(kind, n, &r->sendLength, &r->replyLength);
  sendBuffer[0] = kUsbSync;
  // The kind sits in the top two bits and the count below. Replies are matched by comparing their
  // first four bytes with these.
  sendBuffer[1] = static_cast<std::uint8_t>(kind + n);
  sendBuffer[2] = static_cast<std::uint8_t>(address);
  sendBuffer[3] = static_cast<std::uint8_t>(address >> 8);
  if (kind == kUsbWrite) {
    for (std::uint32_t k = 0; k < n; ++k) {
      sendBuffer[4 + 2 * k] = static_cast<std::uint8_t>(data[k]);
      sendBuffer[5 + 2 * k] = static_cast<std::uint8_t>(data[k] >> 8);
    }
  }
}

void UsbCopyReplyWords(const UsbRequest* r, std::uint16_t* words) {
  if (r->kind != kUsbRead) return;
  // The count follows the size asked for, not what arrived, so check the request's result first.
  const std::int32_t n = (r->replyLength - 4) / 2;
  for (std::int32_t k = 0; k < n; ++k) {
    words[k] =
        static_cast<std::uint16_t>(r->replyBuffer[4 + 2 * k] | (r->replyBuffer[5 + 2 * k] << 8));
  }
}

void UsbDumpPacket(const char* label, const std::uint8_t* bytes, std::uint32_t length) {
  std::printf("%s:", label ? label : "");
  for (std::uint32_t k = 0; k < length; ++k) std::printf(" %02X", bytes[k]);
  std::printf("\n");
}

}  // namespace zevl2
