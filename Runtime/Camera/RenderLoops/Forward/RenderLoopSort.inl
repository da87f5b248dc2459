#pragma once

#include <cstddef>
#include <utility>

namespace RenderLoopSortDetail
{
constexpr size_t kInsertionLimit = 31;

template <typename T, typename Less>
void InsertionSort(T* data, size_t count, Less& less)
{
    for (size_t i = 1; i < count; ++i)
    {
        T value = std::move(data[i]);
        size_t j = i;
        // j > 0 bounds the walk whatever the comparison answers.
        while (j > 0 && less(value, data[j - 1]))
        {
            data[j] = std::move(data[j - 1]);
            --j;
        }
        data[j] = std::move(value);
    }
}

template <typename T, typename Less>
void SiftDown(T* data, size_t start, size_t count, Less& less)
{
    size_t root = start;
    for (;;)
    {
        size_t child = root * 2 + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(data[child], data[child + 1]))
            ++child;
        if (!less(data[root], data[child]))
            return;
        std::swap(data[root], data[child]);
        root = child;
    }
}

template <typename T, typename Less>
void HeapSort(T* data, size_t count, Less& less)
{
    for (size_t start = count / 2; start-- > 0;)
        SiftDown(data, start, count, less);
    for (size_t end = count; end-- > 1;)
    {
        std::swap(data[0], data[end]);
        SiftDown(data, 0, end, less);
    }
}

template <typename T, typename Less>
void MedianToFront(T* data, size_t count, Less& less)
{
    T* a = data + 1;
    T* b = data + count / 2;
    T* c = data + count - 1;
    T* median;
    if (less(*a, *b))
        median = less(*b, *c) ? b : (less(*a, *c) ? c : a);
    else
        median = less(*a, *c) ? a : (less(*b, *c) ? c : b);
    std::swap(data[0], *median);
}

// Hoare partition around data[0]; both cursors stay inside [1, count).
template <typename T, typename Less>
size_t Partition(T* data, size_t count, Less& less)
{
    size_t left = 1;
    size_t right = count - 1;
    for (;;)
    {
        while (left <= right && less(data[left], data[0]))
            ++left;
        while (right >= left && less(data[0], data[right]))
            --right;
        if (left >= right)
            break;
        std::swap(data[left], data[right]);
        ++left;
        --right;
    }
    // right is the last slot of the lower part (0 when it is empty).
    std::swap(data[0], data[right]);
    return right;
}

template <typename T, typename Less>
void IntroSort(T* data, size_t count, size_t budget, Less& less)
{
    while (count > kInsertionLimit)
    {
        if (budget == 0)
        {
            HeapSort(data, count, less);
            return;
        }
        budget = budget * 3 / 4;
        MedianToFront(data, count, less);
        const size_t pivot = Partition(data, count, less);
        // The smaller side recursively, the larger in the loop.
        if (pivot < count - pivot - 1)
        {
            IntroSort(data, pivot, budget, less);
            data += pivot + 1;
            count -= pivot + 1;
        }
        else
        {
            IntroSort(data + pivot + 1, count - pivot - 1, budget, less);
            count = pivot;
        }
    }
    InsertionSort(data, count, less);
}
} // namespace RenderLoopSortDetail

template <typename T, typename Less>
void RenderLoopSort(T* data, size_t count, Less less)
{
    if (count < 2)
        return;
    RenderLoopSortDetail::IntroSort(data, count, count, less);
}
