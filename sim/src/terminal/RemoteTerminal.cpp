/*
 * Simulates one remote terminal on a two-channel bus, with faults that can be switched on by
 * configuration. A word with command sync enters through HearCommand, which decides whether it is
 * noise, part of a terminal-to-terminal transfer or a new command, and passes the last kind to
 * Command. Command judges legality and either finishes at once or waits for data words; Finish
 * then acts on the message, and Answer puts the status and data on the bus. A message that breaks
 * off goes through Abandon instead, which sends nothing. The flags me_ and bcr_ and the last
 * status and command outlive a message, because later mode codes report them.
 */
#include "kbench/RemoteTerminal.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kbench/StatusAndModeCodes.h"

namespace kbench {

using wire::BusWord;
using wire::Outgoing;
using wire::Sync;
using wire::Tick;

using namespace command;

namespace {

// Rounds to the nearest tick, since truncation would shorten times that have no exact binary form.
Tick MicrosecondsToTicks(double us) {
  return static_cast<Tick>(std::lround(us * wire::kTicksPerMicrosecond));
}

}  // namespace

RemoteTerminal::RemoteTerminal(TerminalConfig config, int source)
    : config_(config),
      source_(source),
      maxDataGapTicks_(MicrosecondsToTicks(config_.maxDataGapUs)),
      // Response time runs from the middle of the last parity bit to the middle of the sync.
      answerDelayTicks_(std::max<Tick>(0, MicrosecondsToTicks(config_.responseUs - 2.0))) {
  Reset();
}

// Back to the configured state: data received since then are lost, as data_ is copied anew from
// the configuration, and the last status carries no flags.
void RemoteTerminal::Reset() {
  phase_ = Phase::Idle;
  msg_ = Message{};
  lastStatus_ = MakeStatusWord(config_.address, 0);
  lastCommand_ = 0;
  taken_ = Taken{};
  OnClockRestart();
  me_ = bcr_ = inhibitTerminalFlag_ = false;
  shutDown_[0] = shutDown_[1] = false;
  data_ = config_.data;
}

// Times from before the restart cannot be compared with new ones, so they move to the distant past
// and the finished message no longer accepts a late extra word.
void RemoteTerminal::OnClockRestart() {
  lastEnd_ = ownEnd_[0] = ownEnd_[1] = kLongAgo;
  heard_[0] = heard_[1] = Heard{};
  taken_.open = false;
}

// Tells whether the configured faults apply to a message. A negative setting matches everything,
// and mode codes count as subaddress 0 whichever subaddress carried them. With faultSubaddress 5
// and faultChannel -1, faults show at subaddress 5 on both channels and never for mode codes.
bool RemoteTerminal::Faulty(int subaddress, bool modeCode, int channel) const {
  const int sa = modeCode ? 0 : subaddress;
  return (config_.faultSubaddress < 0 || config_.faultSubaddress == sa) &&
         (config_.faultChannel < 0 || config_.faultChannel == channel);
}

// Reads the channel from msg_, so msg_ must still describe the mode command in question.
bool RemoteTerminal::ModeFault(int code) const {
  return ((config_.modeFaults >> code) & 1) && Faulty(0, true, msg_.channel);
}

// Each code needs its bit in the set for its kind of addressing, and then the right direction.
// Code 17 carries a word to the terminal, so it is illegal with the transmit bit set even when its
// bit is there.
bool RemoteTerminal::ModeLegal(int code, bool transmit, bool broadcast) const {
  const std::uint32_t set = broadcast ? config_.broadcastModeCodes : config_.modeCodes;
  if (((set >> code) & 1) == 0) return false;
  // Mode codes without data and the three that answer a data word are transmit commands; the
  // three that carry a data word to the terminal are receive commands.
  if (!ModeCodeHasData(code) || TransmitsData(code)) return transmit;
  if (ReceivesData(code)) return !transmit;
  return true;
}

void RemoteTerminal::HearCommand(const BusWord& w, std::vector<Outgoing>& out) {
  // Recorded before any early return, so that words this terminal ignores still count as bus
  // activity for the gap rule. The previous entry is kept for GapTooShort.
  const Heard before = std::exchange(heard_[w.channel], Heard{w.end, true, w.source});
  // While a message runs on one channel, the other matters only if it brings a valid command for
  // this terminal. Without this filter, foreign traffic there would reach Command and abandon the
  // message.
  if (phase_ != Phase::Idle && w.channel != msg_.channel) {
    if (!w.Valid()) return;
    const int address = AddressOf(w.value);
    if (address != config_.address &&
        !(address == kBroadcastAddress && config_.broadcastSubaddresses != 0))
      return;
  }
  if (taken_.open && w.channel == taken_.channel) taken_.open = false;  // a command closes it
  const int wordSubaddress = SubaddressOf(w.value);
  const bool invalidTaken = config_.answerInvalidCommand &&
                            Faulty(wordSubaddress, IsModeSubaddress(wordSubaddress), w.channel);
  if (!w.Valid() && !invalidTaken) {
    // An invalid word is not answered; inside a message to this terminal it spoils the message.
    if (phase_ != Phase::Idle) Abandon();
    return;
  }
  // Must come before Command, which would take this word as someone else's command and abandon the
  // message. A receive command to this terminal followed directly by a transmit command to address
  // 5 sets the transmitter to 5 and waits.
  if (phase_ == Phase::Data && !msg_.cw2Seen && msg_.received == 0 && !msg_.modeCode &&
      TransmitBit(w.value) && AddressOf(w.value) != config_.address &&
      AddressOf(w.value) != kBroadcastAddress && Contiguous(w)) {
    // The transmit command of a terminal-to-terminal transfer to this terminal: its data come
    // after the transmitting terminal's status word.
    msg_.cw2Seen = true;
    msg_.transmitter = AddressOf(w.value);
    phase_ = Phase::AwaitStatus;
    lastEnd_ = w.end;
    return;
  }
  // Status and command words share a sync, so the address is what identifies the status. With
  // transmitter 5, a word with address 5 lets the data follow; another address goes on to Command.
  if (phase_ == Phase::AwaitStatus && AddressOf(w.value) == msg_.transmitter) {
    phase_ = Phase::Data;
    lastEnd_ = w.end;
    return;
  }
  Command(w, before, out);
}

bool RemoteTerminal::ExtraWord(const BusWord& w) const {
  return Contiguous(w) && !(config_.acceptExtraWords && taken_.faulty);
}

// Turns a message already taken as good into a failed one: the old data come back, a broadcast
// loses its received flag, and the status is formed again with ME so that a following
// transmit-status mode code reports the error.
void RemoteTerminal::TooManyWords() {
  if (taken_.stored && !(config_.keepErrorData && taken_.faulty))
    data_[taken_.subaddress] = taken_.previous;
  if (taken_.broadcast) bcr_ = false;
  me_ = true;
  lastStatus_ = FormStatus(taken_.faulty);
}

bool RemoteTerminal::GapTooShort(const BusWord& w, const Heard& before, int subaddress,
                                 bool modeCode) const {
  if (config_.minGapUs <= 0 || !Faulty(subaddress, modeCode, w.channel)) return false;
  // The second command word of a terminal-to-terminal transfer continues its message.
  if (before.command && before.source == w.source && w.start - before.end <= maxDataGapTicks_)
    return false;
  // The gap runs from the middle of the last parity bit to the middle of the next sync.
  const Tick last = std::max(before.end, ownEnd_[w.channel]);
  // The added 2 us turn end-to-start time into middle-to-middle time. With a minimum of 4 us, a
  // command starting 1 us after the last word has a gap of 3 us and is missed; one starting 2 us
  // after it is taken.
  const Tick gap = w.start - last + 2 * wire::kTicksPerMicrosecond;
  return gap < MicrosecondsToTicks(config_.minGapUs);
}

void RemoteTerminal::Command(const BusWord& w, const Heard& before, std::vector<Outgoing>& out) {
  const int address = AddressOf(w.value);
  const bool broadcast = address == kBroadcastAddress && config_.broadcastSubaddresses != 0;
  if (address != config_.address && !broadcast) {
    // Someone else's command: a message of ours still waiting for data is superseded.
    if (phase_ != Phase::Idle) Abandon();
    return;
  }
  const int sa = SubaddressOf(w.value);
  const bool mode = IsModeSubaddress(sa);
  if (GapTooShort(w, before, sa, mode))
    return;  // still busy after its answer: the command is missed
  if (phase_ != Phase::Idle) {
    // Worked out before Abandon, which empties msg_.
    const bool ignored =
        config_.ignoreSupersede && Faulty(msg_.subaddress, msg_.modeCode, msg_.channel);
    Abandon();  // superseded by this command
    if (ignored) return;
  }

  const bool transmit = TransmitBit(w.value);
  const int code = ModeCodeOf(w.value);
  // These two mode codes report on the message before, so its ME and broadcast flags must survive
  // them. Other commands start with both flags clear.
  const bool keepsStatus = mode && (code == kTransmitStatus || code == kTransmitLastCommand);
  if (!keepsStatus) {
    me_ = false;
    bcr_ = false;
  }
  msg_ = Message{};
  msg_.command = w.value;
  msg_.channel = w.channel;
  msg_.subaddress = sa;
  msg_.broadcast = address == kBroadcastAddress;
  msg_.modeCode = mode;
  lastEnd_ = w.end;

  if (mode) {
    msg_.legal = ModeLegal(code, transmit, msg_.broadcast);
    if (!transmit && ModeCodeHasData(code)) {  // a data word follows
      msg_.expected = 1;
      phase_ = Phase::Data;
      return;
    }
    // A receive command with a code that has no data word also ends here; ModeLegal has marked it
    // illegal, so it is answered with ME.
    Finish(w.end, out);
    return;
  }
  if (transmit) {
    // A broadcast cannot ask for data, since all terminals would answer at once. An illegal
    // request still reaches Finish, which answers it with a status word alone.
    msg_.legal = !msg_.broadcast && ((config_.txSubaddresses >> sa) & 1) &&
                 ((config_.txCounts[sa] >> CountOf(w.value)) & 1);
    Finish(w.end, out);
    return;
  }
  const std::uint32_t subaddresses =
      msg_.broadcast ? config_.broadcastSubaddresses : config_.rxSubaddresses;
  // An illegal receive command still waits for its words, so its status comes after them; Finish
  // then stores nothing.
  msg_.legal = ((subaddresses >> sa) & 1) && ((config_.rxCounts[sa] >> CountOf(w.value)) & 1);
  msg_.expected = CountOf(w.value);
  phase_ = Phase::Data;
}

// Ends a message without an answer. Its words are still in msgWords_, so the subaddress keeps its
// old data unless the keepErrorData fault copies the part that arrived. The status is formed
// before msg_ is emptied, because Faulty needs the subaddress and channel.
void RemoteTerminal::Abandon() {
  if (config_.keepErrorData && !msg_.modeCode && !TransmitBit(msg_.command) && msg_.legal &&
      Faulty(msg_.subaddress, false, msg_.channel)) {
    for (int i = 0; i < msg_.received && i < 32; ++i) data_[msg_.subaddress][i] = msgWords_[i];
  }
  me_ = true;
  phase_ = Phase::Idle;
  lastStatus_ = FormStatus(Faulty(msg_.subaddress, msg_.modeCode, msg_.channel));
  msg_ = Message{};
}

// Builds the status from the configured flags and the current state. The inhibit removes the
// terminal flag alone. The wrong address and stuck bits are left to Answer, so lastStatus_ stays
// free of them.
std::uint16_t RemoteTerminal::FormStatus(bool faulty) {
  std::uint16_t s = MakeStatusWord(config_.address, config_.statusFlags);
  if (inhibitTerminalFlag_) s &= static_cast<std::uint16_t>(~kTerminalFlag);
  if (me_) s |= kME;
  if (bcr_) s |= kBCR;
  if (config_.busy && faulty) s |= kBusy;
  return s;
}

void RemoteTerminal::Finish(Tick end, std::vector<Outgoing>& out) {
  phase_ = Phase::Idle;
  const std::uint16_t cw = msg_.command;
  const bool transmit = TransmitBit(cw);
  const int code = ModeCodeOf(cw);
  const bool faulty = Faulty(msg_.subaddress, msg_.modeCode, msg_.channel);
  // Remembers what TooManyWords needs in case another word follows the complete message.
  taken_ = Taken{};
  taken_.open = true;
  taken_.channel = msg_.channel;
  taken_.subaddress = msg_.subaddress;
  taken_.broadcast = msg_.broadcast;
  taken_.faulty = faulty;
  // Both flags must be set before FormStatus reads them further down.
  if (!msg_.legal && !(config_.illegalNoMe && faulty)) me_ = true;
  if (msg_.broadcast && !(config_.noBcr && faulty)) bcr_ = true;
  // A terminal that wrongly treats one of these implemented mode codes as not implemented.
  const bool rejectable = code == kInitiateSelfTest || code == kSynchronizeWithData ||
                          code == kSelectedShutdown || code == kSelectedOverride;
  if (msg_.modeCode && msg_.legal && rejectable && ModeFault(code)) me_ = true;

  std::vector<std::uint16_t>& data = answerData_;
  data.clear();
  std::uint16_t status;
  const bool busy = config_.busy && faulty;
  if (msg_.modeCode && msg_.legal && code == kTransmitStatus) {
    status = lastStatus_;  // the status of the message before, unchanged
  } else if (msg_.modeCode && msg_.legal && code == kTransmitLastCommand) {
    status = lastStatus_;
    // The last command is not replaced by this one (see below), so after a receive command two of
    // these in a row both return that command. With the fault the terminal returns this command's
    // own word.
    data.push_back(ModeFault(code) ? cw : lastCommand_);
  } else {
    status = FormStatus(faulty);
    // Illegal or busy messages get a status word only: no data go out, none are stored and the
    // mode codes in the switch have no effect.
    if (msg_.legal && !busy) {
      if (msg_.modeCode) {
        switch (code) {
          case kTransmitterShutdown:
            // Shuts the channel the command did not come on, so the terminal can still answer on
            // this one.
            if (!ModeFault(code)) shutDown_[1 - msg_.channel] = true;
            break;
          case kOverrideShutdown:
            if (!ModeFault(code)) shutDown_[0] = shutDown_[1] = false;
            break;
          case kInhibitTerminalFlag: inhibitTerminalFlag_ = true; break;
          case kOverrideInhibit: inhibitTerminalFlag_ = false; break;
          case kTransmitVector:
            data.push_back(ModeFault(code) ? static_cast<std::uint16_t>(~config_.vectorWord)
                                           : config_.vectorWord);
            break;
          case kTransmitBitWord: data.push_back(config_.bitWord); break;
          default: break;
        }
      } else if (transmit) {
        // The delta fault makes the answer too long or too short. With 30 words asked and a delta
        // of 4, 34 go out, the last two repeating data words 0 and 1.
        const int n = std::clamp(CountOf(cw) + (faulty ? config_.wordCountDelta : 0), 0, 64);
        for (int i = 0; i < n; ++i) data.push_back(data_[msg_.subaddress][i % 32]);
      } else {
        taken_.stored = true;
        // Saved before the copy, as the copy overwrites the start of the buffer. A message of 4
        // words replaces entries 0 to 3 and leaves the others as they were.
        taken_.previous = data_[msg_.subaddress];
        std::copy_n(msgWords_.begin(), std::clamp(msg_.received, 0, 32),
                    data_[msg_.subaddress].begin());
      }
    }
    // Runs after the status was formed, so a lifted inhibit shows from the next status on, but
    // before Answer, which tests shutDown_. It lies outside the busy test, so a busy terminal is
    // reset too.
    if (msg_.modeCode && msg_.legal && code == kReset && !ModeFault(code)) {
      shutDown_[0] = shutDown_[1] = false;
      inhibitTerminalFlag_ = false;
    }
    lastStatus_ = status;
  }
  if (!(msg_.modeCode && code == kTransmitLastCommand && msg_.legal)) lastCommand_ = cw;
  if (msg_.broadcast && !(config_.answerBroadcast && faulty))
    return;  // broadcasts are never answered
  // msg_ is emptied after this call because Answer still reads its broadcast flag.
  Answer(end, msg_.channel, status, data, faulty, out);
  msg_ = Message{};
}

void RemoteTerminal::Answer(Tick after, int channel, std::uint16_t status,
                            const std::vector<std::uint16_t>& data, bool faulty,
                            std::vector<Outgoing>& out) {
  if (config_.noResponse && faulty) return;
  // The channel changes before the shutdown test, so the test applies to the channel that would
  // really carry the answer.
  if (config_.otherChannel && faulty) channel = 1 - channel;
  if (shutDown_[channel]) return;
  if (config_.wrongAddress >= 0 && faulty)
    status = MakeStatusWord(config_.wrongAddress, StatusFlagsOf(status));
  if (faulty)
    status = static_cast<std::uint16_t>((status | config_.stuckSet) & ~config_.stuckClear);
  const Tick start = after + answerDelayTicks_;
  // One status word plus the data words: an answer with 2 data words keeps the channel for 3 word
  // times. GapTooShort measures from this end.
  ownEnd_[channel] = start + static_cast<Tick>(1 + data.size()) * wire::kTicksPerWord;
  std::uint16_t injection = 0;
  // One error at a time, parity first, and in the status word only; the data words go out with
  // none.
  if (config_.parityError && faulty)
    injection = wire::kParityInvert;
  else if (config_.manchesterError && faulty)
    injection = wire::kManchesterAtBit1;
  // The status word, then the data words after it, each made whole where it is put (the
  // buffer keeps its room between answers, so nothing is allocated). A terminal that answers
  // broadcasts breaks the rules anyway: it does not listen first.
  out.reserve(out.size() + 1 + data.size());
  out.push_back({status, Sync::Command, injection, channel, start, false, !msg_.broadcast});
  for (const std::uint16_t value : data)
    out.push_back({value, Sync::Data, 0, channel, 0, true, false});
}

}  // namespace kbench
