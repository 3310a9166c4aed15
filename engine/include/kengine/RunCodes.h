// The answers of project start-up and of the run controller, defined once for the engine and
// the operator interface. The numbers are fixed: the operator's messages and the journal show
// them, and callers compare against them.
#pragma once

namespace kengine {

// Project start-up with its devices and loader (Register::Initial, TotalManager::LoadProject).
enum class LoadCode : int {
  kLoaded = 0,
  kProjectFailed = 1,    // the project file is missing or unreadable
  kProcessorFailed = 2,  // the interpreter did not initialise
  kDevicesFailed = 3,    // an obligatory device is missing or taken
  kLoaderFailed = 4,     // the loader library did not bind
  kException = 5,        // start-up ended by an exception
};

// The run controller's state (TotalManager::GetStatus).
enum class RunState : int { kIdle = 0, kRunning = 1, kPaused = 2, kStopped = 4 };

// How the run of one test node ended (TotalManager::RunNode).
enum class RunAnswer : int {
  kDone = 0,
  kNotRunnable = 1,  // no node, disabled or excluded on the current channel, or no test of its own
  kBusy = 2,         // another node runs
  kNotBuilt = 3,     // its test program could not be built
  kNotStarted = 4,   // the worker did not start
  kStoppedByOperator = 5,
};

}  // namespace kengine
