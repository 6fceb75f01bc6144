#pragma once

#include <atomic>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

// An optional value kept on the heap, for a record field that is rarely set:
// the field costs one pointer when empty. Reads as std::optional does. The
// value is never changed in place (it is read-only through the box): a copy
// of the box shares it, and assigning gives the box a value of its own, so
// copies behave as separate values. The count is atomic: a record made on
// a worker thread is read and copied on others.
template <typename T>
class OptionalBox
{
public:
    using value_type = T;

    OptionalBox() noexcept = default;
    OptionalBox(std::nullopt_t) noexcept {}
    template <typename U = T>
    requires std::constructible_from<T, U &&> &&(!std::same_as<std::remove_cvref_t<U>, OptionalBox>)&&(
        !std::same_as<std::remove_cvref_t<U>, std::nullopt_t>)&&(!std::same_as<std::remove_cvref_t<U>,
                                                                               std::optional<T>>)OptionalBox(U &&value)
        : m_node(new Node(std::forward<U>(value)))
    {}
    OptionalBox(const std::optional<T> &value) : m_node(value ? new Node(*value) : nullptr) {}
    OptionalBox(std::optional<T> &&value) : m_node(value ? new Node(std::move(*value)) : nullptr) {}

    OptionalBox(const OptionalBox &other) noexcept : m_node(other.m_node)
    {
        if (m_node)
            m_node->count.fetch_add(1, std::memory_order_relaxed);
    }
    OptionalBox(OptionalBox &&other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    ~OptionalBox() { release(); }

    OptionalBox &operator=(const OptionalBox &other) noexcept
    {
        OptionalBox(other).swap(*this);
        return *this;
    }
    OptionalBox &operator=(OptionalBox &&other) noexcept
    {
        OptionalBox(std::move(other)).swap(*this);
        return *this;
    }
    OptionalBox &operator=(std::nullopt_t) noexcept
    {
        reset();
        return *this;
    }
    template <typename U = T>
    requires std::constructible_from<OptionalBox, U &&> &&(!std::same_as<std::remove_cvref_t<U>, OptionalBox>)
        OptionalBox &
        operator=(U &&value)
    {
        OptionalBox(std::forward<U>(value)).swap(*this);
        return *this;
    }

    template <typename... Args>
    const T &emplace(Args &&...args)
    {
        OptionalBox box;
        box.m_node = new Node(std::forward<Args>(args)...);
        box.swap(*this);
        return m_node->value;
    }
    void reset() noexcept { OptionalBox().swap(*this); }
    void swap(OptionalBox &other) noexcept { std::swap(m_node, other.m_node); }

    bool has_value() const noexcept { return m_node != nullptr; }
    explicit operator bool() const noexcept { return m_node != nullptr; }
    const T &operator*() const noexcept { return m_node->value; }
    const T *operator->() const noexcept { return &m_node->value; }
    const T &value() const
    {
        if (!m_node)
            throw std::bad_optional_access();
        return m_node->value;
    }
    template <typename U>
    T value_or(U &&fallback) const
    {
        return m_node ? m_node->value : static_cast<T>(std::forward<U>(fallback));
    }

    // For the functions that take a std::optional.
    operator std::optional<T>() const { return m_node ? std::optional<T>(m_node->value) : std::nullopt; }

    friend bool operator==(const OptionalBox &a, const OptionalBox &b)
    {
        if (!a || !b)
            return !a && !b;
        return a.m_node == b.m_node || *a == *b;
    }
    friend bool operator==(const OptionalBox &a, std::nullopt_t) noexcept { return !a; }
    friend bool operator==(const OptionalBox &a, const std::optional<T> &b) { return a && b ? *a == *b : !a && !b; }
    template <typename U>
    requires(!std::same_as<U, OptionalBox>)
        && (!std::same_as<U, std::nullopt_t>)&&(!std::same_as<U, std::optional<T>>)&&requires(const T &t, const U &u)
    {
        {
            t == u
            } -> std::convertible_to<bool>;
    }
    friend bool operator==(const OptionalBox &a, const U &b) { return a && *a == b; }

private:
    struct Node {
        template <typename... Args>
        explicit Node(Args &&...args) : value(std::forward<Args>(args)...)
        {}
        std::atomic<int> count{1};
        const T value;
    };

    void release() noexcept
    {
        if (m_node && m_node->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_node;
        m_node = nullptr;
    }

    Node *m_node = nullptr;
};
