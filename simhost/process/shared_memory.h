// A value in memory that this process shares with the children it forks while the value lives:
// what a child writes there, this process reads, however the child ended. Linux only, as forking is.
#pragma once

#include <sys/mman.h>

#include <memory>
#include <new>

namespace simhost {

template <typename T>
class SharedMemory {
public:
    // A T made in new shared memory; null (errno says why) when none could be mapped.
    static std::unique_ptr<SharedMemory> make() {
        void* block = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return nullptr;
        return std::unique_ptr<SharedMemory>(new SharedMemory(new (block) T()));
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory() {
        value->~T();
        ::munmap(value, sizeof(T));
    }

    T& operator*() const { return *value; }
    T* operator->() const { return value; }

private:
    explicit SharedMemory(T* value) : value(value) {}
    T* value;
};

}  // namespace simhost
