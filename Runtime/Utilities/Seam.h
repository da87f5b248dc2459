#pragma once

#include <type_traits>

// A seam: a small interface with a null default through which a module calls
// code that a module higher in the stack (or the player) provides. Every seam
// has this one shape:
//
//   get        the seam's getter (`GetCameraRenderHooks()`), made by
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
// ScopedOverride).
//
// Threads: seams are installed at start-up and overridden in tests on the main
// thread; reads from other threads happen after installation.

template <class T>
class Seam
{
    // VELTO_SEAM declares SeamWaits for the type (found by argument-dependent
    // lookup); a seam without its declaration does not compile.
    static_assert(SeamWaits(static_cast<const T*>(nullptr)) != nullptr, "declare the seam with VELTO_SEAM below its type");

public:
    static constexpr bool kIsInterface = std::is_polymorphic_v<T>;

    static T& Get() noexcept
    {
        if constexpr (kIsInterface)
        {
            T* installed = Installed();
            return installed != nullptr ? *installed : NullDefault();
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
        Installed() = provider;
    }

    // Table seams: installs a whole table (a copy of it); a null pointer
    // empties the table.
    template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
    static void Install(const T& table)
    {
        Table() = table;
    }
    template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
    static void Install(const T* table)
    {
        Table() = table != nullptr ? *table : T{};
    }

    // Interface seams: whether a provider is installed.
    template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0>
    static bool IsInstalled() noexcept
    {
        return Installed() != nullptr;
    }

    // Installs for the guard's scope and restores the previous state when the
    // scope ends. The default constructor keeps the seam as it is; the test
    // then changes it through the guard: a table's entries (`guard->entry =
    // &Fake;`), a whole table or a provider (`guard.Install(...)`). The other
    // constructors install at once: a whole table, or a provider (null: the
    // null default).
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
            Table() = table;
        }

        template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0>
        explicit ScopedOverride(T* provider)
            : m_Saved(Saved())
        {
            Installed() = provider;
        }

        ~ScopedOverride()
        {
            if constexpr (kIsInterface)
                Installed() = m_Saved;
            else
                Table() = m_Saved;
        }

        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

        // Installs for the rest of the guard's scope (what it restores stays).
        template <class U = T, std::enable_if_t<std::is_polymorphic_v<U>, int> = 0>
        void Install(T* provider) const noexcept
        {
            Installed() = provider;
        }
        template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
        void Install(const T& table) const
        {
            Table() = table;
        }
        template <class U = T, std::enable_if_t<!std::is_polymorphic_v<U>, int> = 0>
        void Install(const T* table) const
        {
            Table() = table != nullptr ? *table : T{};
        }

        // The seam as it is now (the table to change, or the provider).
        T& operator*() const noexcept { return Get(); }
        T* operator->() const noexcept { return &Get(); }

    private:
        static std::conditional_t<kIsInterface, T*, T> Saved()
        {
            if constexpr (kIsInterface)
                return Installed();
            else
                return Table();
        }

        std::conditional_t<kIsInterface, T*, T> m_Saved;
    };

private:
    static T& Table() noexcept
    {
        static T s_Table{};
        return s_Table;
    }
    static T*& Installed() noexcept
    {
        static T* s_Installed = nullptr;
        return s_Installed;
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
    inline Type& Getter() noexcept                                                                                                         \
    {                                                                                                                                      \
        return Seam<Type>::Get();                                                                                                          \
    }

// As VELTO_SEAM, for a table seam whose getter is written by hand beside it
// (a getter that fills the empty entries with their defaults before it
// answers the table, Seam<Type>::Get()).
#define VELTO_SEAM_FILLED(Type, Getter, waits)                                                                                             \
    constexpr const char* SeamWaits(const Type*) noexcept                                                                                  \
    {                                                                                                                                      \
        return waits;                                                                                                                      \
    }
