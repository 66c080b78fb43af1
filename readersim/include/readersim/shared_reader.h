// A reader that several threads reach: the host's driver calls on one side, a test or the command
// channel on the other. Every access goes through access(), which holds the lock while it lives.
#pragma once

#include <mutex>

#include "readersim/reader.h"

namespace readersim {

class SharedReader {
 public:
  class Access {
   public:
    Access(std::mutex &mutex, Reader &reader) : lock_(mutex), reader_(reader) {}
    Reader *operator->() const { return &reader_; }
    Reader &operator*() const { return reader_; }

   private:
    std::unique_lock<std::mutex> lock_;
    Reader &reader_;
  };

  // Locks until the returned object goes: `shared.access()->lay_card(card);`. Do not call the
  // driver while holding it on the same thread: the driver's calls lock too.
  Access access() { return Access(mutex_, reader_); }

 private:
  std::mutex mutex_;
  Reader reader_;
};

}  // namespace readersim
