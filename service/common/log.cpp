/*
 * Collects lines in buffer_ under mutex_ and passes them on in batches. The writer thread drains
 * the buffer at each interval; a caller does so itself when it flushes or fills the buffer. Each
 * way goes through drain, which lets go of mutex_ while the sink runs, so other threads can keep
 * appending.
 */
#include "common/log.h"

#include <unistd.h>

#include <cerrno>

#include "common/utc_time.h"

namespace lx {

namespace {

constexpr std::size_t kSynchronousFlushBytes = 1 << 20;

}  // namespace

Log::Sink Log::standardError() {
  return [](std::string_view text) {
    while (!text.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      // Any other error drops the rest of the batch; a short write loops on with what remains.
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  };
}

Log::Log(Sink sink, std::chrono::milliseconds flushInterval, Clock clock)
    : sink_(std::move(sink)),
      flushInterval_(flushInterval),
      clock_(std::move(clock)),
      writer_([this] { run(); }) {}

std::string Log::timestamp() const { return formatUtc(clock_()); }

Log::~Log() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
  // Picks up lines that the writer had not drained when it stopped.
  flush();
}

void Log::write(std::string_view line) {
  std::unique_lock lock(mutex_);
  buffer_.append(line);
  buffer_ += '\n';
  if (buffer_.size() >= kSynchronousFlushBytes) drain(lock);
}

void Log::info(std::string_view text) { write(timestamp() + " INFO " + printable(text)); }

void Log::error(std::string_view text) { write(timestamp() + " ERROR " + printable(text)); }

void Log::flush() {
  std::unique_lock lock(mutex_);
  drain(lock);
}

void Log::drain(std::unique_lock<std::mutex>& lock) {
  std::string batch;
  batch.swap(buffer_);
  // Take the sink lock before releasing the buffer so batches reach the sink in order.
  std::unique_lock sinkLock(sinkMutex_);
  lock.unlock();
  if (!batch.empty()) sink_(batch);
  // Released before mutex_ is taken again: a thread in drain holds mutex_ while it waits for this
  // lock, so the opposite order could deadlock.
  sinkLock.unlock();
  lock.lock();
}

void Log::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, flushInterval_, [this] { return stopping_; });
    drain(lock);
  }
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
    out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
  }
  return out;
}

}  // namespace lx
