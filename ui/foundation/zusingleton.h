#ifndef ZUSINGLETON_H
#define ZUSINGLETON_H

#include <atomic>
#include <cstdlib>

// The framework's singleton scheme: created on first use and published with an atomic compare-exchange (a
// thread that loses the race deletes its own copy), destroyed by an exit handler, and never rebuilt: after
// the exit handler has run, instance() answers null. T names ZuSingleton<T> a friend when its constructor and
// destructor are private.
template <class T> class ZuSingleton
{
public:
    static T* instance()
    {
        T* p = s_instance.load(std::memory_order_acquire);
        if (p || s_destroyed.load(std::memory_order_acquire))
            return p;
        T* created = new T();
        T* expected = nullptr;
        if (!s_instance.compare_exchange_strong(expected, created, std::memory_order_acq_rel))
        {
            delete created;
            return expected;
        }
        std::atexit(&ZuSingleton::destroy);
        return created;
    }

    // The instance when it exists, without creating it.
    static T* existing() { return s_instance.load(std::memory_order_acquire); }

private:
    static void destroy()
    {
        s_destroyed.store(true, std::memory_order_release);
        delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
    }

    static inline constinit std::atomic<T*> s_instance{nullptr};
    static inline constinit std::atomic<bool> s_destroyed{false};
};

#endif // ZUSINGLETON_H
