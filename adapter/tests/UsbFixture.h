// The simulated bench with USB adapters beside one protocol-tester board, and the library
// started with the NT PCI backend and then the USB backend (global index 1 is USB adapter 0).
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "BenchFixture.h"
#include "kbench/UsbLink.h"
#include "zevl2/UsbBackend.h"

namespace zevl2::testing {

// A [usb] section; link percent 0 answers at once.
inline std::string UsbSection(const std::string& serial, int linkPercent = 0) {
  return "[usb]\nserial = " + serial + "\nlink_percent = " + std::to_string(linkPercent) + "\n";
}

using Bytes = std::vector<std::uint8_t>;

class UsbBench : public BenchTest {
 protected:
  static constexpr int kFirstUsb = 1;  // after the one PCI board

  // The adapters' cross-program locks live in the temporary folder: each test program gets its
  // own, so that test programs running side by side do not hold each other's adapters.
  void SetUp() override {
    struct Folder {
      Folder()
          : path(std::filesystem::temp_directory_path() /
                 ("zevl2-usb-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
      }
      ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
      std::filesystem::path path;
    };
    static const Folder folder;
    ::setenv("TMPDIR", folder.path.c_str(), 1);
  }

  // The PCI board, then the USB adapters of the sections.
  bool StartUsb(const std::string& usbSections) {
    if (!StartBench(BoardSection(3, kQc430Ids) + usbSections)) return false;
    const std::int32_t e = RegisterBackend(&GetUsbBackend);
    EXPECT_EQ(e, kOk);
    return e == kOk;
  }
  kbench::UsbLink& Link(int i) {
    kbench::UsbLink* link = kbench::UsbLinkOf(i);
    if (!link) throw std::runtime_error("no such USB adapter");
    return *link;
  }
  kbench::BoardModel& UsbBoard(int i) {
    kbench::BoardModel* b = kbench::Bench::Instance().UsbBoard(i);
    if (!b) throw std::runtime_error("no such USB board");
    return *b;
  }
};

// Collects update packets handed to the update callback on the reader thread.
class UpdateSink {
 public:
  static UpdateSink& Instance() {
    static UpdateSink sink;
    return sink;
  }
  static void Callback(AdapterHandle* h, const std::uint8_t* packet, std::uint32_t length) {
    UpdateSink& s = Instance();
    std::lock_guard lock(s.mutex_);
    s.packets_.emplace_back(packet, packet + length);
    s.handles_.push_back(h);
    s.cv_.notify_all();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    packets_.clear();
    handles_.clear();
  }
  // The packets once at least n have come (or what came within the guard time).
  std::vector<Bytes> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return packets_.size() >= n; });
    return packets_;
  }
  std::vector<AdapterHandle*> Handles() {
    std::lock_guard lock(mutex_);
    return handles_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Bytes> packets_;
  std::vector<AdapterHandle*> handles_;
};

}  // namespace zevl2::testing
