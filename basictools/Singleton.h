#pragma once
// Lazily created process-wide instances: CSingleton lives until the process ends,
// CRefCountedSingleton only while a Ref to it exists.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

template <typename T>
class CSingleton
{
public:
    static T* GetInstance()
    {
        if (sCreated.load(std::memory_order_acquire))
            return sInstance.get();
        std::lock_guard<std::mutex> lock(CreationMutex());
        if (!sCreated.load(std::memory_order_relaxed))
        {
            std::unique_ptr<T> created(new T());
            sInstance = std::move(created);
            sCreated.store(true, std::memory_order_release);
        }
        return sInstance.get();
    }

    // Destroys the instance so that the next GetInstance builds a fresh one.
    // Callers must ensure no other thread still uses the old instance.
    static void DestroyInstance()
    {
        std::lock_guard<std::mutex> lock(CreationMutex());
        DestroyInstanceLocked();
    }

    static bool IsCreated() { return sCreated.load(std::memory_order_acquire); }

    static std::mutex& CreationMutex()
    {
        // Function-local so it exists before any static initialiser can ask for an instance.
        static std::mutex mutex;
        return mutex;
    }

    // The caller holds CreationMutex().
    static void DestroyInstanceLocked()
    {
        if (sCreated.load(std::memory_order_relaxed))
        {
            sCreated.store(false, std::memory_order_release);
            sInstance.reset();
        }
    }

protected:
    CSingleton() = default;
    virtual ~CSingleton() = default;

private:
    static inline std::unique_ptr<T> sInstance;
    static inline std::atomic<bool> sCreated { false };
};

template <typename T>
class CRefCountedSingleton : public CSingleton<T>
{
public:
    // Each live Ref is one reference; the last one destroys the instance.
    class Ref
    {
    public:
        Ref()
        {
            std::lock_guard<std::mutex> lock(RefMutex());
            if (sRefCount++ == 0)
                CSingleton<T>::GetInstance();
        }
        virtual ~Ref()
        {
            std::lock_guard<std::mutex> lock(RefMutex());
            if (sRefCount-- == 1 && CSingleton<T>::IsCreated())
                CSingleton<T>::DestroyInstance();
        }
        Ref(const Ref&) : Ref() {}
        Ref& operator=(const Ref&) { return *this; }

        T* operator->() const { return CSingleton<T>::GetInstance(); }
        T& operator*() const { return *CSingleton<T>::GetInstance(); }
    };

    static int64_t GetRefCount()
    {
        std::lock_guard<std::mutex> lock(RefMutex());
        return sRefCount;
    }

protected:
    CRefCountedSingleton() = default;

private:
    static std::mutex& RefMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static inline int64_t sRefCount = 0;
};
