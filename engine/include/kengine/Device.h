// Device types, one open device bound to its library, and the display console that reaches
// the operator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kengine/DllConnector.h"
#include "kshared/CommandRecord.h"

namespace kengine {

// A device type: its type code and a name (empty in every engine use).
class TypeDevice {
 public:
  explicit TypeDevice(std::uint32_t code, std::string name = {})
      : code_(code), name_(std::move(name)) {}
  std::uint32_t GetCode() const { return code_; }
  // Display text of the code's kind and sub-kind.
  std::string GetName() const;
  static std::string NameOf(std::uint32_t code);

 private:
  std::uint32_t code_;
  std::string name_;
};

// What a status query answered.
struct DeviceState {
  bool valueIsOne = false;  // reply VALUE int == 1
  bool open = false;        // reply word 2
  bool answered = false;    // reply word 1
  bool selected = false;    // reply word 3
  std::string text;         // reply name

  static DeviceState FromReply(kshared::CommandRecord& reply);
};

class Device {
 public:
  explicit Device(const TypeDevice& type);
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool BindLibrary(const std::string& libraryPath, std::uint32_t code);
  // Opens the device in its library; the slot becomes the instance (15 when it failed).
  bool Initial();
  std::uint32_t GetCode() const { return code_; }
  std::uint32_t GetInstance() const { return (code_ >> 12) & 0xFu; }
  std::string GetName() const { return library_; }
  bool CloseDevice();
  bool ExecuteCommand(kshared::CommandRecord& record);
  bool Reset();
  DeviceState QueryState();

 private:
  std::uint32_t code_ = 0;
  DllConnector connector_;
  // The library's ExecuteCommand, looked up once when the library is bound (every device
  // command goes through it; the library stays loaded while it is bound).
  devlib::ExecuteCommandFn execute_ = nullptr;
  std::string library_;
};

// Takes the record of a display request; the answer non-zero means true.
using OperatorCallback = std::function<int(kshared::CommandRecord*)>;

// The display device: never bound to a library; its output is the operator callback.
class Console : public Device {
 public:
  explicit Console(const TypeDevice& type) : Device(type) {}

  bool SetOutput(OperatorCallback output);
  bool HasOutput() const { return static_cast<bool>(output_); }
  bool CallOutput(kshared::CommandRecord& record);
  // Request 20 with the text; the answer is not looked at.
  bool Print(const std::string& text);

 private:
  OperatorCallback output_;
};

}  // namespace kengine
