#pragma once

#include <atomic>
#include <type_traits>

// A seam: a small interface with a null default through which a module calls
// code that a module higher in the stack (or the player) provides. Every seam
// has this one shape:
//
//   get        the seam's getter (`GetCameraRenderServices()`), made by
//              VELTO_SEAM, or Seam<T>::Get(): the installed provider, or the
//              null default when nothing is installed;
//   install    Seam<T>::Install(...) by the providing module at start-up;
//   override   Seam<T>::ScopedOverride in tests only: it installs for one
//              scope and puts the previous state back when the scope ends,
//              also when an assertion returns or throws out of it.
//
// T is one of two kinds:
//   - a table of function pointers, each null by default (a struct without
//     virtual functions). The table lives in the seam; each providing module
//     fills the entries it owns (`GetX().entry = &Fn;`) or installs a whole
//     table (Install(const T&)). A caller skips a null entry or takes the
//     stated fallback.
//   - an interface class whose own virtual functions are the null default. The
//     seam holds a pointer to the installed provider; Install(nullptr) puts the
//     null default back.
//
// Each seam is declared once, below its type in the header of the module that
// calls it, with VELTO_SEAM(T, Getter, "waits"): "waits" names the module(s)
// whose code the null default stands for until they land ("" when the
// providing modules are all built and install it; "(tests)" when the null
// default is the real work and only tests put doubles in its place). A seam that waits for
// nothing and that nobody installs is not a seam: its caller calls directly.
// scripts/check-seams.sh holds these rules (a seam installed only by its own
// files names what it waits for; a test changes a seam only through
// ScopedOverride; no installer of a function pointer is written by hand: one
// function is a table of one entry).
//
// Two variants, declared with their own macro:
//   - VELTO_SEAM_DEFAULT: a seam whose default is not empty but the module's
//     own (SeamDefault(const T*), defined by the module): for a table, the
//     module's entries, which the seam starts as and which Install(nullptr)
//     puts back; for an interface, a provider of the module that answers
//     while nothing is installed.
//   - VELTO_SEAM_SHARED: a seam read from other threads while the main
//     thread may install it. The seam holds an atomic pointer: to the
//     installed provider, or to the installed table (which the installer
//     keeps alive while it is installed; the getter answers it const), and a
//     guard publishes its own copy of the table. A shared seam may have a
//     default too (VELTO_SEAM_SHARED_DEFAULT).
//   - VELTO_SEAM_OPTIONAL: a shared interface seam for a module its callers
//     can do without: no null default (the interface may be abstract); the
//     getter answers the installed provider or null, and the caller skips
//     the feature on null.
//
//   - an interface seam whose callers keep what they found through the
//     provider declares `void SeamInstalled(const T*)` beside it: called
//     after every install, and after a scoped override's install and its
//     restore, so that those callers can tell a provider changed.
//
// Threads: other seams are installed at start-up and overridden in tests on
// the main thread; other threads read them only after installation (a thread
// started later, or work handed over through a lock or a queue).

template <class T>
class Seam;

namespace seam_detail
{
template <class T, class = void>
struct IsShared : std::false_type
{
};
template <class T>
struct IsShared<T, std::void_t<decltype(SeamShared(static_cast<const T*>(nullptr)))>> : std::true_type
{
};
template <class T, class = void>
struct HasDefault : std::false_type
{
};
template <class T, class = void>
struct HasInstallNote : std::false_type
{
};
template <class T>
struct HasInstallNote<T, std::void_t<decltype(SeamInstalled(static_cast<const T*>(nullptr)))>> : std::true_type
{
};
template <class T>
struct HasDefault<T, std::void_t<decltype(SeamDefault(static_cast<const T*>(nullptr)))>> : std::true_type
{
};
} // namespace seam_detail

template <class T>
class Seam
{
    // VELTO_SEAM declares SeamWaits for the type (found by argument-dependent
    // lookup); a seam without its declaration does not compile.
    static_assert(SeamWaits(static_cast<const T*>(nullptr)) != nullptr, "declare the seam with VELTO_SEAM below its type");

public:
    static constexpr bool kIsInterface = std::is_polymorphic_v<T>;
    static constexpr bool kIsShared = seam_detail::IsShared<T>::value;
    static constexpr bool kHasDefault = seam_detail::HasDefault<T>::value;

    // What the getter answers: the table or provider; a shared table const.
    using Reference = std::conditional_t<kIsShared && !kIsInterface, const T&, T&>;

    static Reference Get() noexcept
    {
        if constexpr (kIsInterface)
        {
            T* installed = LoadInstalled();
            if (installed != nullptr)
                return *installed;
            if constexpr (kHasDefault)
                return SeamDefault(static_cast<const T*>(nullptr));
            else
                return NullDefault();
        }
        else if constexpr (kIsShared)
        {
            const T* installed = SharedTable().load(std::memory_order_acquire);
            return installed != nullptr ? *installed : DefaultTable();
        }
        else
        {
            return Table();
        }
    }

    // Interface seams: installs the provider; null puts the null default back.
    template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0>
    static void Install(T* provider) noexcept
    {
        StoreInstalled(provider);
    }

    // Table seams: installs a whole table (a copy of it); a null pointer
    // empties the table (puts the default back). A shared table is not
    // copied: the installer keeps it alive while it is installed.
    template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U> && !seam_detail::IsShared<U>::value, int> = 0>
    static void Install(const T& table)
    {
        Table() = table;
    }
    template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
    static void Install(const T* table)
    {
        if constexpr (kIsShared)
            SharedTable().store(table, std::memory_order_release);
        else
            Table() = table != nullptr ? *table : Initial();
    }

    // Interface seams: the installed provider, or null.
    template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0> static T* GetInstalled() noexcept
    {
        return LoadInstalled();
    }

    // Interface and shared table seams: whether a provider or table is
    // installed.
    template <class U = T, std::enable_if_t<std::is_polymorphic_v<U> || seam_detail::IsShared<U>::value, int> = 0>
    static bool IsInstalled() noexcept
    {
        if constexpr (kIsInterface)
            return LoadInstalled() != nullptr;
        else
            return SharedTable().load(std::memory_order_acquire) != nullptr;
    }

    // Installs for the guard's scope and restores the previous state when the
    // scope ends. The default constructor keeps the seam as it is; the test
    // then changes it through the guard: a table's entries (`guard->entry =
    // &Fake;`), a whole table or a provider (`guard.Install(...)`). The other
    // constructors install at once: a whole table, or a provider (null: the
    // null default). A guard of a shared table installs a table by pointer
    // (the test keeps it alive) or its own copy of one, which it changes.
    class ScopedOverride
    {
    public:
        ScopedOverride()
            : m_Saved(Saved())
        {
        }

        template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
        explicit ScopedOverride(const T& table)
            : m_Saved(Saved())
        {
            if constexpr (kIsShared)
                Publish(table);
            else
                Table() = table;
        }

        template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0>
        explicit ScopedOverride(T* provider)
            : m_Saved(Saved())
        {
            StoreInstalled(provider);
        }

        ~ScopedOverride()
        {
            if constexpr (kIsInterface)
                StoreInstalled(m_Saved);
            else if constexpr (kIsShared)
                SharedTable().store(m_Saved, std::memory_order_release);
            else
                Table() = m_Saved;
        }

        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

        // Installs for the rest of the guard's scope (what it restores stays).
        template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0>
        void Install(T* provider) const noexcept
        {
            StoreInstalled(provider);
        }
        template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
        void Install(const T& table) const
        {
            if constexpr (kIsShared)
                Publish(table);
            else
                Table() = table;
        }
        template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
        void Install(const T* table) const
        {
            if constexpr (kIsShared)
                SharedTable().store(table, std::memory_order_release);
            else
                Table() = table != nullptr ? *table : Initial();
        }

        // The seam as it is now (the table to change, or the provider).
        T& operator*() const noexcept { return *Current(); }
        T* operator->() const noexcept { return Current(); }

    private:
        using SavedState = std::conditional_t<kIsInterface, T*, std::conditional_t<kIsShared, const T*, T>>;

        static SavedState Saved()
        {
            if constexpr (kIsInterface)
                return LoadInstalled();
            else if constexpr (kIsShared)
                return SharedTable().load(std::memory_order_acquire);
            else
                return Table();
        }

        T* Current() const noexcept
        {
            if constexpr (kIsShared && !kIsInterface)
            {
                // A shared table changes through the guard's own copy, made
                // from the installed table on the first change.
                if (SharedTable().load(std::memory_order_acquire) != &m_Own)
                    Publish(Get());
                return &m_Own;
            }
            else
            {
                return &Get();
            }
        }

        void Publish(const T& table) const
        {
            if constexpr (kIsShared && !kIsInterface)
            {
                T copy = table;
                m_Own = copy;
                SharedTable().store(&m_Own, std::memory_order_release);
            }
        }

        SavedState m_Saved;
        struct NoTable
        {
        };
        mutable std::conditional_t<kIsShared && !kIsInterface, T, NoTable> m_Own{};
    };

private:
    static T Initial()
    {
        if constexpr (kHasDefault && !kIsInterface)
            return SeamDefault(static_cast<const T*>(nullptr));
        else
            return T{};
    }
    static T& Table() noexcept
    {
        static T s_Table = Initial();
        return s_Table;
    }
    static const T& DefaultTable() noexcept
    {
        static const T s_Default = Initial();
        return s_Default;
    }
    static std::atomic<const T*>& SharedTable() noexcept
    {
        static std::atomic<const T*> s_Installed{nullptr};
        return s_Installed;
    }
    using InstalledSlot = std::conditional_t<kIsShared, std::atomic<T*>, T*>;
    static InstalledSlot& Installed() noexcept
    {
        static InstalledSlot s_Installed{nullptr};
        return s_Installed;
    }
    static T* LoadInstalled() noexcept
    {
        if constexpr (kIsShared)
            return Installed().load(std::memory_order_acquire);
        else
            return Installed();
    }
    static void StoreInstalled(T* provider) noexcept
    {
        if constexpr (kIsShared)
            Installed().store(provider, std::memory_order_release);
        else
            Installed() = provider;
        if constexpr (seam_detail::HasInstallNote<T>::value)
            SeamInstalled(static_cast<const T*>(nullptr));
    }
    static T& NullDefault() noexcept
    {
        static T s_Null{};
        return s_Null;
    }
};

// Declares the seam of type `Type` with its getter `Getter()` and the module(s)
// its null default waits for ("" when nothing waits). Goes right below the
// type, in the type's namespace.
#define VELTO_SEAM(Type, Getter, waits)                                                                                                    \
    constexpr const char* SeamWaits(const Type*) noexcept                                                                                  \
    {                                                                                                                                      \
        return waits;                                                                                                                      \
    }                                                                                                                                      \
    inline Seam<Type>::Reference Getter() noexcept                                                                                         \
    {                                                                                                                                      \
        return Seam<Type>::Get();                                                                                                          \
    }

// As VELTO_SEAM, for a seam whose default is the module's own: the module
// defines `Type SeamDefault(const Type*)` (a table) or `Type&
// SeamDefault(const Type*)` (an interface's default provider) in its .cpp.
#define VELTO_SEAM_DEFAULT(Type, Getter, waits)                                                                                            \
    std::conditional_t<std::is_polymorphic_v<Type>, Type&, Type> SeamDefault(const Type*);                                                 \
    VELTO_SEAM(Type, Getter, waits)

// As VELTO_SEAM, for a seam read from other threads while the main thread
// may install it (an atomic pointer; a table is installed by pointer and
// read const).
#define VELTO_SEAM_SHARED(Type, Getter, waits)                                                                                             \
    constexpr bool SeamShared(const Type*) noexcept                                                                                        \
    {                                                                                                                                      \
        return true;                                                                                                                       \
    }                                                                                                                                      \
    VELTO_SEAM(Type, Getter, waits)

// As VELTO_SEAM, for a table seam whose getter is written by hand beside it
// (a getter that fills the empty entries with their defaults before it
// answers the table, Seam<Type>::Get()).
#define VELTO_SEAM_FILLED(Type, Getter, waits)                                                                                             \
    constexpr const char* SeamWaits(const Type*) noexcept                                                                                  \
    {                                                                                                                                      \
        return waits;                                                                                                                      \
    }

// Both: a seam read from other threads whose default is the module's own.
#define VELTO_SEAM_SHARED_DEFAULT(Type, Getter, waits)                                                                                     \
    constexpr bool SeamShared(const Type*) noexcept                                                                                        \
    {                                                                                                                                      \
        return true;                                                                                                                       \
    }                                                                                                                                      \
    VELTO_SEAM_DEFAULT(Type, Getter, waits)

// As VELTO_SEAM_SHARED, for an interface seam without a null default: the
// getter answers the installed provider, or null while none is installed.
#define VELTO_SEAM_OPTIONAL(Type, Getter, waits)                                                                                           \
    constexpr const char* SeamWaits(const Type*) noexcept                                                                                  \
    {                                                                                                                                      \
        return waits;                                                                                                                      \
    }                                                                                                                                      \
    constexpr bool SeamShared(const Type*) noexcept                                                                                        \
    {                                                                                                                                      \
        return true;                                                                                                                       \
    }                                                                                                                                      \
    inline Type* Getter() noexcept                                                                                                         \
    {                                                                                                                                      \
        return Seam<Type>::GetInstalled();                                                                                                 \
    }
