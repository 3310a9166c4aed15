// The test double of a device library: what it was asked, and the knobs that steer its answers.
// Tests reach it with FakeDeviceControl() after loading the same file the engine loads.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kshared/CommandRecord.h"

struct FakeDeviceState {
  std::vector<std::string> calls;               // every export call, e.g. "OpenDevice(0x140101)"
  std::vector<kshared::CommandRecord> records;  // every record ExecuteCommand received
  std::vector<int> recordIds;                   // the id each record arrived with
  int adapters = 1;                             // adapters present (slots that can open)
  int failCommand = -1;                         // command number answered false
  int failInstance = -1;                        // slot whose commands all answer false
  int openResult = -2;                          // -2: normal; else what OpenDevice answers
  std::vector<kshared::CommandRecord> results;  // what command 33/32 report
  std::size_t resultCursor = 0;
  bool open[8] = {};
  bool selected[8] = {};
  // Records received so far; safe to read from another thread while a run goes on.
  std::atomic<int> executed{0};

  void Reset() {
    calls.clear();
    records.clear();
    recordIds.clear();
    adapters = 1;
    failCommand = -1;
    failInstance = -1;
    openResult = -2;
    results.clear();
    resultCursor = 0;
    for (bool& o : open) o = false;
    for (bool& s : selected) s = false;
    executed = 0;
  }
  // Command numbers of the records received, in order.
  std::vector<unsigned> Numbers() const {
    std::vector<unsigned> numbers;
    for (const auto& r : records) numbers.push_back(r.command >> 24);
    return numbers;
  }
};

using FakeDeviceControlFn = FakeDeviceState* (*)();
