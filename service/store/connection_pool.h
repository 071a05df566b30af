// The connections of one database, shared by the requests: a borrower waits (30 s at most) for
// a free connection, new ones are opened while fewer than the most are open, and a lease that
// ends hands its connection back — rolled back when it was left inside a transaction, dropped
// when it no longer works (a new one is opened when next needed).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "store/database.h"

namespace lx::store {

// What the pool needs of a connection beyond the storage interface.
class PooledConnection : public Connection {
 public:
  virtual bool inTransaction() const = 0;
  virtual void abandonTransaction() noexcept = 0;
  virtual bool healthy() const { return true; }
};

class ConnectionPool {
 public:
  using Open = std::function<std::unique_ptr<PooledConnection>()>;
  // `first` is the connection opened at the start (so that a wrong store fails then).
  ConnectionPool(Open open, std::size_t maxConnections, std::unique_ptr<PooledConnection> first);
  ~ConnectionPool();

  ConnectionLease lease();

 private:
  void giveBack(PooledConnection* connection);

  Open open_;
  std::size_t maxConnections_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<PooledConnection>> idle_;
  std::size_t opened_ = 0;
};

}  // namespace lx::store
