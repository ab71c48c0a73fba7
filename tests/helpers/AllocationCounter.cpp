#include "helpers/AllocationCounter.h"

#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer both own malloc; neither may have it replaced.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define TONEWISP_ASAN_ALLOCATOR 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define TONEWISP_ASAN_ALLOCATOR 1
    #endif
#endif

namespace
{
// Trivially initialised, so reading it inside malloc never allocates, not even on a new thread.
thread_local AllocationCounter* currentCounter = nullptr;
} // namespace

AllocationCounter::AllocationCounter() noexcept
    : previous (currentCounter)
{
    currentCounter = this;
}

AllocationCounter::~AllocationCounter()
{
    currentCounter = previous;
}

void AllocationCounter::noteAllocation() noexcept
{
    if (auto* counter = currentCounter)
        counter->count.fetch_add (1, std::memory_order_relaxed);
}

#if TONEWISP_ASAN_ALLOCATOR

// The sanitizer owns malloc and operator new here; it reports each allocation to this hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { AllocationCounter::noteAllocation(); }
void onSanitizerFree (const volatile void*) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

//==================================================================================================
// C allocation: JUCE's HeapBlock (MidiBuffer, Array, String) uses malloc and realloc directly.
// Replaced through glibc's own entry points, as its manual allows for the four core functions.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        AllocationCounter::noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        AllocationCounter::noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        AllocationCounter::noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        __libc_free (pointer);
    }
}

//==================================================================================================
// C++ allocation, every replaceable form. The plain forms go through malloc (counted once there),
// the aligned ones through aligned_alloc (counted here); every delete form ends in free.
namespace
{
void* allocateOrThrow (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    AllocationCounter::noteAllocation();
    const auto a = static_cast<std::size_t> (alignment) < sizeof (void*) ? sizeof (void*) : static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    return std::aligned_alloc (a, rounded);
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#endif
