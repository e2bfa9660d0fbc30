#pragma once
// State of one terminal command that the signal task reads or wipes.
#include <atomic>
#include <string_view>

#include "engine/secret.hpp"

namespace zeran {

// True from the start of the batched display until its clean-up is done; the
// interrupt handler leaves the alternate screen only while it is set.
extern std::atomic<bool> altScreenActive;

// The master secret as read, from the moment it is read until the phrase has
// been shown. The main flow stores and reads it; the signal task may wipe it
// at any moment.
class ActiveSecret {
 public:
  // Main flow: takes the secret over (no copy is made).
  void store(SecretText secret);
  // Main flow: the secret's bytes; valid until the next store or wipe.
  std::string_view view() const { return text_.view(); }
  // Either flow: overwrites every byte with zero in place, then empties it.
  void wipe() noexcept;

 private:
  SecretText text_;
};

extern ActiveSecret activeSecret;

// Overwrites the stored secret with zero bytes and empties it; does nothing
// to an empty secret.
void zeroSecret(ActiveSecret& secret) noexcept;

// The other secrets a command holds (the passphrase, a written copy, the
// derived phrase) are known to the interrupt handler for as long as this
// object lives, so that an interrupt wipes them as well as the master
// secret. The text must not grow while it is registered (a growing buffer
// moves); wiping it, truncating it or reading it is fine. Declare the
// registration after the text, so that it ends first.
class LiveSecret {
 public:
  explicit LiveSecret(SecretText& text) noexcept;
  ~LiveSecret();
  LiveSecret(const LiveSecret&) = delete;
  LiveSecret& operator=(const LiveSecret&) = delete;

 private:
  SecretText* text_;
};

// The interrupt handler's wipe of every registered secret, in place. From
// then on no registration ends: the process is about to end.
void wipeLiveSecrets() noexcept;

}  // namespace zeran
