#pragma once

#include <atomic>
#include <cstddef>

/** Counts the heap allocations (operator new in every form, malloc, calloc, realloc) made on the
    thread that built it, for as long as it lives. Other threads are never counted.

    The test and benchmark binaries replace the global allocation functions for it; in the
    AddressSanitizer build the sanitizer keeps its own and reports every allocation through its
    malloc hook instead, so the count means the same in both builds.

    One counter per thread at a time; build and destroy it on the thread to watch.
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations made on the owning thread since construction or the last reset. Any thread. */
    std::size_t getCount() const noexcept { return count.load (std::memory_order_relaxed); }

    /** Starts counting from zero again. */
    void reset() noexcept { count.store (0, std::memory_order_relaxed); }

    /** Called by the allocation functions; not for use elsewhere. */
    static void noteAllocation() noexcept;

private:
    std::atomic<std::size_t> count { 0 };
    AllocationCounter* previous = nullptr;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
