// Counted objects the CEF way: an interlocked count, and the last Release deletes the object.
#pragma once

#include <atomic>
#include <utility>

class CefBaseRefCounted
{
public:
    virtual void AddRef() const = 0;
    // Returns true when this call released the last reference (the object is gone).
    virtual bool Release() const = 0;
    virtual bool HasOneRef() const = 0;
    virtual bool HasAtLeastOneRef() const = 0;

protected:
    virtual ~CefBaseRefCounted() = default;
};

class CefRefCount
{
public:
    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    bool Release() const { return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool HasOneRef() const { return m_count.load(std::memory_order_acquire) == 1; }
    bool HasAtLeastOneRef() const { return m_count.load(std::memory_order_acquire) >= 1; }

private:
    mutable std::atomic<int> m_count{0};
};

// Put in the class body of a counted class: its counting, deleting the object on the last release.
#define IMPLEMENT_REFCOUNTING(ClassName)                                                                     \
public:                                                                                                      \
    void AddRef() const override                                                                             \
    {                                                                                                        \
        m_refCount.AddRef();                                                                                 \
    }                                                                                                        \
    bool Release() const override                                                                            \
    {                                                                                                        \
        if (m_refCount.Release())                                                                            \
        {                                                                                                    \
            delete static_cast<const ClassName*>(this);                                                      \
            return true;                                                                                     \
        }                                                                                                    \
        return false;                                                                                        \
    }                                                                                                        \
    bool HasOneRef() const override                                                                          \
    {                                                                                                        \
        return m_refCount.HasOneRef();                                                                       \
    }                                                                                                        \
    bool HasAtLeastOneRef() const override                                                                   \
    {                                                                                                        \
        return m_refCount.HasAtLeastOneRef();                                                                \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    CefRefCount m_refCount

// A counted reference: adds one on taking an object, releases it when let go.
template <class T> class CefRefPtr
{
public:
    CefRefPtr() = default;
    CefRefPtr(std::nullptr_t) {}
    CefRefPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CefRefPtr(const CefRefPtr& r) : CefRefPtr(r.m_p) {}
    template <class U> CefRefPtr(const CefRefPtr<U>& r) : CefRefPtr(r.get()) {}
    CefRefPtr(CefRefPtr&& r) noexcept : m_p(r.m_p) { r.m_p = nullptr; }
    ~CefRefPtr()
    {
        if (m_p)
            m_p->Release();
    }
    CefRefPtr& operator=(const CefRefPtr& r)
    {
        CefRefPtr(r).swap(*this);
        return *this;
    }
    CefRefPtr& operator=(CefRefPtr&& r) noexcept
    {
        CefRefPtr(std::move(r)).swap(*this);
        return *this;
    }
    CefRefPtr& operator=(T* p)
    {
        CefRefPtr(p).swap(*this);
        return *this;
    }
    void swap(CefRefPtr& r) noexcept { std::swap(m_p, r.m_p); }
    T* get() const { return m_p; }
    operator T*() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }

private:
    T* m_p = nullptr;
};
