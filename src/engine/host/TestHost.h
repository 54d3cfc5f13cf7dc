#pragma once
// A host for tests and scripted runs: it remembers every call, answers nothing by itself and can
// be told to fail some calls or all of them.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/HostBridge.h"

namespace engine {

class TestHost : public HostActivity {
 public:
  std::string_view kind() const override { return "test"; }
  void invoke(std::string_view method) override;

  // Calls in the order they came, failed ones included.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // "all" fails every call.
  void fail(std::string_view method) { failing_.insert(std::string(method)); }
  void pass(std::string_view method);
  bool fails(std::string_view method) const;

 private:
  std::vector<std::string> calls_;
  std::set<std::string, std::less<>> failing_;
};

}  // namespace engine
