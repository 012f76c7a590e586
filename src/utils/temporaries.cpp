#include "utils/temporaries.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "platform/platform.hpp"
#include "utils/path.hpp"

namespace fennowick::utils::temporaries {
namespace {

// Every temporary file this process has made and not yet renamed or removed, so that a stop
// request can remove them before the process ends. The names are spread over a few shards, so
// that threads writing files seldom wait for each other.
class LiveTemporaries {
 public:
  // Before the temporary `p` is made. Once the removal has begun this never returns: the
  // process is about to end.
  void making(const std::string& p) {
    Shard& shard = shard_of(p);
    std::unique_lock lock(shard.mutex);
    if (removing_.load()) shard.idle.wait(lock, [] { return false; });
    shard.names.insert(p);
    ++shard.making;
  }

  // After the attempt to make `p`: when it failed, a file of that name is not ours.
  void made(const std::string& p, bool ours) {
    Shard& shard = shard_of(p);
    std::lock_guard lock(shard.mutex);
    if (!ours) shard.names.erase(p);
    if (--shard.making == 0) shard.idle.notify_all();
  }

  // `p` was renamed or removed.
  void gone(const std::string& p) {
    Shard& shard = shard_of(p);
    std::lock_guard lock(shard.mutex);
    shard.names.erase(p);
  }

  void remove_all() {
    removing_.store(true);
    for (Shard& shard : shards_) {
      std::unique_lock lock(shard.mutex);
      shard.idle.wait(lock, [&] { return shard.making == 0; });
      for (const std::string& name : shard.names)
        platform::unlink_file(utils::path::from_utf8(name));
      shard.names.clear();
    }
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::condition_variable idle;
    std::unordered_set<std::string> names;
    std::size_t making = 0;
  };

  Shard& shard_of(const std::string& p) {
    return shards_[std::hash<std::string>{}(p) % shards_.size()];
  }

  std::array<Shard, 16> shards_;
  std::atomic<bool> removing_{false};
};

// Never destroyed: a stop request may come while the process ends.
LiveTemporaries& live_temporaries() {
  static auto* live = new LiveTemporaries;
  return *live;
}

}  // namespace

void making(const std::string& p) {
  live_temporaries().making(p);
}

void made(const std::string& p, bool ours) {
  live_temporaries().made(p, ours);
}

void gone(const std::string& p) {
  live_temporaries().gone(p);
}

void remove_own(const std::string& temporary) {
  platform::unlink_file(utils::path::from_utf8(temporary));
  live_temporaries().gone(temporary);
}

void remove_own_temporaries() {
  live_temporaries().remove_all();
}

}  // namespace fennowick::utils::temporaries
