// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioThreadAudit.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 // Chooses the counting method below. Under ASan or TSan the sanitizer's hooks are used; otherwise
 // this file replaces malloc, operator new and the pthread lock calls itself.
 #define KAV_AUDIT_UNDER_SANITIZER 1
#else
 #define KAV_AUDIT_UNDER_SANITIZER 0
#endif

namespace
{
    // Per thread, so allocations and locks on other threads are ignored even while the audio
    // thread is inside enter()/leave().
    thread_local bool insideCallback = false;

    // Totals keep growing across enter/leave pairs until resetCounts(). Relaxed increments are
    // enough because each counter is only added to and read whole.
    std::atomic<long> allocations { 0 };
    std::atomic<long> releases { 0 };
    std::atomic<long> frameworkLocks { 0 };
    std::atomic<long> otherLocks { 0 };
    // Set only once, by compare-exchange from null, so a failing test can name the first
    // unexpected mutex.
    std::atomic<const void*> firstOtherLock { nullptr };

    // These are fixed arrays of atomics because they are read from inside the replaced lock call,
    // where a growing container could allocate or lock.
    constexpr int maxAllowedRanges = 16;
    std::atomic<std::uintptr_t> allowedBegin[maxAllowedRanges];
    std::atomic<std::uintptr_t> allowedEnd[maxAllowedRanges];
    std::atomic<int> numAllowedRanges { 0 };

    // Called from malloc itself, so it must neither allocate nor lock.
    void noteAllocation()
    {
        if (insideCallback)
            allocations.fetch_add (1, std::memory_order_relaxed);
    }

    // A null release is not counted, since freeing null does nothing.
    void noteRelease (const volatile void* pointer)
    {
        if (insideCallback && pointer != nullptr)
            releases.fetch_add (1, std::memory_order_relaxed);
    }

    // Each range is half-open. With an object at 0x1000 and size 0x40, addresses 0x1000 to 0x103f
    // match and 0x1040 does not. The acquire load pairs with the release store in allowLocksIn(),
    // so entries below the count are complete.
    [[maybe_unused]] bool isFrameworkLock (const void* mutex)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (mutex);
        const int count = numAllowedRanges.load (std::memory_order_acquire);

        for (int i = 0; i < count; ++i)
            if (address >= allowedBegin[i].load (std::memory_order_relaxed)
                && address < allowedEnd[i].load (std::memory_order_relaxed))
                return true;

        return false;
    }

    [[maybe_unused]] void noteLock (const void* mutex)
    {
        if (! insideCallback)
            return;

        if (isFrameworkLock (mutex))
        {
            frameworkLocks.fetch_add (1, std::memory_order_relaxed);
            return;
        }

        otherLocks.fetch_add (1, std::memory_order_relaxed);
        // compare_exchange_strong needs an lvalue to write the current value back into; only the
        // first unexpected lock replaces null.
        const void* none = nullptr;
        firstOtherLock.compare_exchange_strong (none, mutex);
    }
}

//==============================================================================
#if KAV_AUDIT_UNDER_SANITIZER

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
    void mallocHook (const volatile void*, std::size_t) { noteAllocation(); }
    void freeHook (const volatile void* pointer)        { noteRelease (pointer); }

    // Installed during static initialisation; the returned value is only kept so that the call
    // happens.
    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);
}

// Under a sanitizer the lock replacements are not compiled, so frameworkLocks and otherLocks stay
// zero. This returns false so callers can tell.
bool AudioThreadAudit::locksAreCounted() { return false; }

#else

// glibc's own allocator entry points, used so the replacements below can forward to glibc without
// calling themselves.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Zero bytes become one, so each operator new returns a distinct non-null pointer; a failure
    // throws std::bad_alloc instead of returning null.
    void* allocateOrThrow (size_t size)
    {
        noteAllocation();

        if (void* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
    {
        noteAllocation();

        if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void release (void* pointer)
    {
        noteRelease (pointer);
        __libc_free (pointer);
    }

    using MutexFunction = int (*) (pthread_mutex_t*);

    // Looked up on first use rather than at start-up: locks are taken before this
    // file's initialisers run. A plain atomic, not a function-local static, whose guard
    // could itself take a lock.
    std::atomic<MutexFunction> realLock { nullptr };
    std::atomic<MutexFunction> realTryLock { nullptr };

    // Two threads may both find the slot empty. Each then calls dlsym and stores the same address,
    // so the race only repeats work. RTLD_NEXT finds the next definition after this file's own.
    MutexFunction lookUp (std::atomic<MutexFunction>& slot, const char* name)
    {
        auto function = slot.load (std::memory_order_acquire);

        if (function == nullptr)
        {
            function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
            slot.store (function, std::memory_order_release);
        }

        return function;
    }
}

extern "C"
{
    void* malloc (size_t size)                     { noteAllocation(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)       { noteAllocation(); return __libc_calloc (count, size); }
    // Each realloc counts as one allocation, growing or shrinking.
    void* realloc (void* pointer, size_t size)     { noteAllocation(); return __libc_realloc (pointer, size); }
    void* memalign (size_t alignment, size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
    // Forwards to memalign, so it is counted once there.
    void* aligned_alloc (size_t alignment, size_t size) { return memalign (alignment, size); }
    void free (void* pointer)                      { release (pointer); }

    // memalign does the counting. Null becomes ENOMEM, and *result is written either way.
    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        *result = memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        noteLock (mutex);
        // The lock is counted before the real call, so it is counted even if the call blocks or
        // fails.
        return lookUp (realLock, "pthread_mutex_lock") (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        noteLock (mutex);
        // A trylock is counted whether or not it gets the mutex.
        return lookUp (realTryLock, "pthread_mutex_trylock") (mutex);
    }
}

void* operator new (size_t size)                                    { return allocateOrThrow (size); }
void* operator new[] (size_t size)                                  { return allocateOrThrow (size); }
// The nothrow forms count and allocate directly, returning null on failure instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept   { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t alignment)       { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment)     { return allocateAlignedOrThrow (size, alignment); }
// Every delete form goes to release(); the size and alignment arguments are ignored because
// __libc_free needs neither.
void operator delete (void* pointer) noexcept                       { release (pointer); }
void operator delete[] (void* pointer) noexcept                     { release (pointer); }
void operator delete (void* pointer, size_t) noexcept               { release (pointer); }
void operator delete[] (void* pointer, size_t) noexcept             { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept     { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept   { release (pointer); }
void operator delete (void* pointer, size_t, std::align_val_t) noexcept   { release (pointer); }
void operator delete[] (void* pointer, size_t, std::align_val_t) noexcept { release (pointer); }

bool AudioThreadAudit::locksAreCounted() { return true; }

#endif

//==============================================================================
void AudioThreadAudit::enter() { insideCallback = true; }
// Only clears this thread's flag; the totals stay for read().
void AudioThreadAudit::leave() { insideCallback = false; }

// The entry is written before the count is published with release, so a concurrent
// isFrameworkLock() never reads a half-written range.
void AudioThreadAudit::allowLocksIn (const void* object, std::size_t size)
{
    const int index = numAllowedRanges.load (std::memory_order_relaxed);

    // The arrays are fixed, so a registration past maxAllowedRanges aborts instead of growing
    // them.
    if (index >= maxAllowedRanges)
        std::abort(); // a test registering this many objects is broken

    const auto begin = reinterpret_cast<std::uintptr_t> (object);
    allowedBegin[index].store (begin, std::memory_order_relaxed);
    allowedEnd[index].store (begin + size, std::memory_order_relaxed);
    numAllowedRanges.store (index + 1, std::memory_order_release);
}

// Only the count is cleared. Old entries lie beyond it and are ignored until allowLocksIn()
// overwrites them.
void AudioThreadAudit::forgetAllowedLocks()
{
    numAllowedRanges.store (0, std::memory_order_release);
}

// Each counter is loaded separately, so while another thread is still inside the count the
// snapshot may mix moments.
AudioThreadAudit::Counts AudioThreadAudit::read()
{
    Counts counts;
    counts.allocations = allocations.load();
    counts.releases = releases.load();
    counts.frameworkLocks = frameworkLocks.load();
    counts.otherLocks = otherLocks.load();
    counts.firstOtherLock = firstOtherLock.load();
    return counts;
}

// The allowed ranges and each thread's inside flag are left as they are.
void AudioThreadAudit::resetCounts()
{
    allocations = 0;
    releases = 0;
    frameworkLocks = 0;
    otherLocks = 0;
    firstOtherLock = nullptr;
}
