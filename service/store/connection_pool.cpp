/*
 * Lends database connections to borrowers under a limit. lease takes an idle connection or opens
 * one in a reserved slot, and the lease's deleter calls giveBack, which returns it to idle_ or
 * frees the slot. mutex_ guards idle_ and opened_, where opened_ counts idle, lent and still
 * opening connections together.
 */
#include "store/connection_pool.h"

#include <chrono>

namespace lx::store {

namespace {

constexpr auto kPoolWait = std::chrono::seconds(30);

}  // namespace

ConnectionPool::ConnectionPool(Open open, std::size_t maxConnections,
                               std::unique_ptr<PooledConnection> first)
    : open_(std::move(open)), maxConnections_(maxConnections == 0 ? 1 : maxConnections) {
  idle_.push_back(std::move(first));
  opened_ = 1;
}

ConnectionPool::~ConnectionPool() = default;

ConnectionLease ConnectionPool::lease() {
  std::unique_lock lock(mutex_);
  const bool ready = available_.wait_for(
      lock, kPoolWait, [this] { return !idle_.empty() || opened_ < maxConnections_; });
  if (!ready) throw StoreError(StoreError::Kind::Busy, "no store connection became free");

  std::unique_ptr<PooledConnection> connection;
  if (!idle_.empty()) {
    connection = std::move(idle_.back());
    idle_.pop_back();
  } else {
    // The slot is taken before the lock is released, so that others cannot exceed the limit while
    // this connection opens; a failed opening gives the slot back and wakes a waiter.
    ++opened_;
    lock.unlock();
    try {
      connection = open_();
    } catch (...) {
      lock.lock();
      --opened_;
      available_.notify_one();
      throw;
    }
  }
  // The deleter keeps a pointer to the pool, so the pool has to outlive its leases.
  return ConnectionLease(connection.release(),
                         [this](Connection* c) { giveBack(static_cast<PooledConnection*>(c)); });
}

void ConnectionPool::giveBack(PooledConnection* connection) {
  std::unique_ptr<PooledConnection> owned(connection);
  // A lease that ends inside a transaction was abandoned by an error path: never hand the
  // next borrower a half-done transaction.
  if (owned->inTransaction()) owned->abandonTransaction();
  {
    std::lock_guard lock(mutex_);
    if (owned->healthy()) {
      idle_.push_back(std::move(owned));
    } else {
      --opened_;
    }
  }
  available_.notify_one();
}

}  // namespace lx::store
