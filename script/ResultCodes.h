#pragma once
// The result codes that statements, calls and runs of a script answer with.

namespace script::result {

inline constexpr int kEnded = 10000;       // the script has ended
inline constexpr int kNext = 10500;        // go on with the next statement
inline constexpr int kSuspended = 11000;   // the instance waits (a timer or a serial callee)
inline constexpr int kCallPending = 12000; // a 函数 statement has set the call name
inline constexpr int kError = 13000;       // failed; the message is in the error text
inline constexpr int kStopped = 14000;     // stopped where it is
inline constexpr int kNotHandled = 15000;  // a call name that this group of functions does not know

} // namespace script::result
