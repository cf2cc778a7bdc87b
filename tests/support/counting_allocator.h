#pragma once

namespace kelvora::test {

// Allocations through the global operator new since the process started; only in a test binary
// that lists counting_allocator.cpp among its sources.
long CountedAllocations();

} // namespace kelvora::test
