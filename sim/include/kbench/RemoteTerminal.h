// A remote terminal on the dual-redundant bus, as the bus standard asks it to behave: it
// answers commands to its address with its status word (and data), carries out mode codes,
// takes broadcasts without answering and reports them with BCR, answers illegal commands with
// ME, stays silent after an invalid word, takes part in terminal-to-terminal transfers in both
// roles and drops a message when a new command supersedes it. The fault knobs of its
// configuration make it wrong in one way each.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "kbench/BusStation.h"
#include "kbench/BusWord.h"
#include "kbench/StatusAndModeCodes.h"
#include "kbench/TerminalConfig.h"

namespace kbench {

class RemoteTerminal : public BusStation {
 public:
  static constexpr std::uint16_t kME = command::kME;
  static constexpr std::uint16_t kBCR = command::kBCR;
  static constexpr std::uint16_t kBusy = command::kBusy;
  static constexpr std::uint16_t kTerminalFlag = command::kTerminalFlag;

  RemoteTerminal(TerminalConfig config, int source);

  // A word the bus has finished carrying; appends what the terminal puts on the bus in answer.
  // Inline, for the bus calls it directly: most words a terminal hears are data words, taken
  // here, and most of them lie outside a message to it and leave no more than the word heard
  // on their channel. Command words go on to HearCommand.
  void OnWord(const wire::BusWord& w, std::vector<wire::Outgoing>& out) final {
    if (w.source == source_) return;
    if (w.sync == wire::Sync::Command) {
      HearCommand(w, out);
      return;
    }
    heard_[w.channel] = Heard{w.end, false, w.source};
    // The other bus matters to a message in progress only with a new command to this terminal.
    if (phase_ != Phase::Idle && w.channel != msg_.channel) return;
    if (taken_.open && w.channel == taken_.channel) {
      // Whatever follows the message on its bus closes it; a data word right after it, valid
      // or not, was one word too many.
      taken_.open = false;
      if (phase_ == Phase::Idle && ExtraWord(w)) TooManyWords();
    }
    if (phase_ == Phase::Idle) return;  // data words outside a message to us
    // An invalid word inside a message to this terminal spoils the message, and so do data
    // without the transmitting terminal's status and data after too long a gap.
    if (!w.Valid() || phase_ == Phase::AwaitStatus || !Contiguous(w)) {
      Abandon();
      return;
    }
    if (msg_.received < 32) msgWords_[msg_.received] = w.value;
    ++msg_.received;
    lastEnd_ = w.end;
    if (msg_.received == msg_.expected) Finish(w.end, out);
  }
  // Power-on state: no message, flags clear, transmitters on, configured data back.
  void Reset();

  int Source() const override { return source_; }
  // Everything heard before lies long past: a message left unfinished then is not continued.
  void OnClockRestart() override;
  const TerminalConfig& Config() const { return config_; }
  std::uint16_t LastStatus() const { return lastStatus_; }
  std::uint16_t LastCommand() const { return lastCommand_; }
  const std::array<std::uint16_t, 32>& Data(int subaddress) const { return data_[subaddress & 31]; }

 private:
  enum class Phase { Idle, Data, AwaitStatus };
  struct Message {
    std::uint16_t command = 0;
    int channel = 0;
    int subaddress = 0;
    int expected = 0;  // data words still to come
    int received = 0;
    bool broadcast = false;
    bool legal = false;
    bool modeCode = false;
    bool cw2Seen = false;  // terminal-to-terminal: the transmit command has passed
    int transmitter = -1;  // terminal-to-terminal: the address whose status comes before the data
  };

  struct Heard;
  void Command(const wire::BusWord& w, const Heard& before, std::vector<wire::Outgoing>& out);
  // A command word: what was heard on its channel before it goes on to Command.
  void HearCommand(const wire::BusWord& w, std::vector<wire::Outgoing>& out);
  void Finish(wire::Tick end, std::vector<wire::Outgoing>& out);
  void Abandon();  // a message error: ME set, no answer
  // A data word right after a message it took: the message had too many words.
  bool ExtraWord(const wire::BusWord& w) const;
  void TooManyWords();
  // Whether a command to it comes too soon after the word heard before it (before).
  bool GapTooShort(const wire::BusWord& w, const Heard& before, int subaddress,
                   bool modeCode) const;
  // The status word of a message; faulty: the fault knobs act on it.
  std::uint16_t FormStatus(bool faulty);
  void Answer(wire::Tick after, int channel, std::uint16_t status,
              const std::vector<std::uint16_t>& data, bool faulty,
              std::vector<wire::Outgoing>& out);
  bool ModeLegal(int code, bool transmit, bool broadcast) const;
  bool Contiguous(const wire::BusWord& w) const { return w.start - lastEnd_ <= maxDataGapTicks_; }
  // Whether the fault knobs act on a message at this subaddress on this channel.
  bool Faulty(int subaddress, bool modeCode, int channel) const;
  bool ModeFault(int code) const;

  TerminalConfig config_;
  const int source_;
  // The longest gap between the words of one message, in ticks (looked at for every data word).
  wire::Tick maxDataGapTicks_ = 0;
  // From the end of a command to the start of its answer, in ticks (looked at for every answer).
  wire::Tick answerDelayTicks_ = 0;
  Phase phase_ = Phase::Idle;
  Message msg_;
  // The data words msg_ received, the first msg_.received of them (up to 32): kept out of
  // Message, since nothing past them is read, so that a new message need not clear them.
  std::array<std::uint16_t, 32> msgWords_{};
  // A time before any word of the current run (far enough not to overflow a difference).
  static constexpr wire::Tick kLongAgo = std::numeric_limits<wire::Tick>::min() / 4;
  wire::Tick lastEnd_ = kLongAgo;
  // The message it took last, until the next word shows whether more words followed it.
  struct Taken {
    bool open = false;
    int channel = 0;
    int subaddress = 0;
    bool broadcast = false;
    bool stored = false;  // its data replaced the subaddress's
    bool faulty = false;  // the protocol fault knobs act on it
    std::array<std::uint16_t, 32> previous{};
  };
  Taken taken_;
  wire::Tick ownEnd_[2] = {kLongAgo, kLongAgo};  // when its last answer on each channel ends
  // The last word it heard on each channel.
  struct Heard {
    wire::Tick end = kLongAgo;
    bool command = false;
    int source = -1;
  };
  Heard heard_[2];
  std::uint16_t lastStatus_ = 0;
  std::uint16_t lastCommand_ = 0;
  bool me_ = false;
  bool bcr_ = false;
  bool inhibitTerminalFlag_ = false;
  bool shutDown_[2] = {false, false};
  std::array<std::array<std::uint16_t, 32>, 32> data_{};
  // The data words of the answer being formed, kept so that answering allocates nothing.
  std::vector<std::uint16_t> answerData_;
};

}  // namespace kbench
