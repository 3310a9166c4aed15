// The numbers the engine writes with its journal's errors (LogEntry::code, "#n" in the journal
// file): one name per number. The numbers are fixed: saved journals and their readers rely on
// them.
#pragma once

namespace kengine {

// No number: a plain line, or an error that carries none (without an origin too, the journal
// file writes it as a plain line).
inline constexpr int kJournalNoCode = 0;
// The loader library lacks a function of its interface, or could not give the test asked for
// (the file of tests unread, the test not in it), or gave one whose blocks do not pair.
inline constexpr int kJournalLoaderInterface = 11;
// A device or loader library: not found, not opened or refused, or lacking a function; no
// library serves or opens the device searched for.
inline constexpr int kJournalLibrary = 13;
// The interpreter started without a tester or a display console.
inline constexpr int kJournalNoTesterOrConsole = 15;

}  // namespace kengine
