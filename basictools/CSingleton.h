#pragma once
// One lazily created instance of T per loaded module: T derives from CSingleton<T>.
// Creation and destruction are serialised by a mutex of T's own; the instance still alive
// when the module unloads is deleted by its owning pointer.
#include <atomic>
#include <mutex>

template <class T>
class CSingleton {
public:
    virtual ~CSingleton() = default;

    // The instance, created with T's default constructor on the first call. Once it exists
    // this is one acquire load and takes no lock. T's constructor runs with T's mutex held
    // and must not ask for its own instance.
    static T* GetInstance()
    {
        T* instance = sInstance.mPointer.load(std::memory_order_acquire);
        if (instance != nullptr)
            return instance;
        std::lock_guard<std::mutex> lock(sMutex);
        instance = sInstance.mPointer.load(std::memory_order_relaxed);
        if (instance == nullptr) {
            instance = new T();
            sInstance.mPointer.store(instance, std::memory_order_release);
        }
        return instance;
    }

    // Deletes the instance if there is one; the next GetInstance creates a fresh one.
    // The caller guarantees that no other thread still uses the old instance.
    static void DestroyInstance()
    {
        if (sInstance.mPointer.load(std::memory_order_acquire) == nullptr)
            return;
        std::lock_guard<std::mutex> lock(sMutex);
        T* instance = sInstance.mPointer.exchange(nullptr, std::memory_order_acq_rel);
        delete instance;
    }

    // True while an instance exists (no creation).
    static bool HasInstance() { return sInstance.mPointer.load(std::memory_order_acquire) != nullptr; }

protected:
    CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

private:
    // Owning pointer: deletes an instance that nobody destroyed when the module unloads.
    struct Owner {
        std::atomic<T*> mPointer{nullptr};
        ~Owner() { delete mPointer.exchange(nullptr); }
    };

    inline static Owner sInstance;
    inline static std::mutex sMutex;
};
