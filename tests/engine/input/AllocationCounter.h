#pragma once
// Counts heap allocations made through operator new while an AllocationCounter lives. This test
// program replaces the global operator new (AllocationCounter.cpp) to do it.
namespace testsupport {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  long count() const;

 private:
  long start_;
};

}  // namespace testsupport
