#pragma once
// 32-bit ARM inside Android's app filter: musl 1.2 asks for the 64-bit-time
// forms of the clock, timer, wait and stat calls first, and the filter of
// Android 8 to 10 traps them (SIGSYS) although it allows their 32-bit forms.
// A SIGSYS handler, installed before anything else runs, answers such a
// trapped call with ENOSYS, the answer of a kernel that lacks the call, and
// musl then issues the 32-bit form. Any other trapped call ends the process
// by SIGSYS, as it would without the handler. Elsewhere this is empty.

namespace zeran {

#if defined(__arm__)
// Whether a call the filter trapped is one that musl repeats in its 32-bit
// form when told ENOSYS.
bool hasTime32Form(long number);

// The SIGSYS handler (installed at start-up; a function of its own for the
// tests).
void answerTrappedCall(int signal, void* info, void* context);
#endif

}  // namespace zeran
