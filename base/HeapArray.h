#pragma once
// A fixed-size array whose elements live on the heap: the trace buffers hold
// 256,000 entries and must never land on a stack, yet keep their fixed size.
#include <cstddef>
#include <memory>

template <class T, std::size_t N> class HeapArray
{
public:
    HeapArray() : m_p(new T[N]()) {}
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;

    T& operator[](std::size_t i) { return m_p[i]; }
    const T& operator[](std::size_t i) const { return m_p[i]; }
    static constexpr std::size_t size() { return N; }
    T* data() { return m_p.get(); }
    const T* data() const { return m_p.get(); }
    T* begin() { return m_p.get(); }
    T* end() { return m_p.get() + N; }
    const T* begin() const { return m_p.get(); }
    const T* end() const { return m_p.get() + N; }

private:
    std::unique_ptr<T[]> m_p;
};
