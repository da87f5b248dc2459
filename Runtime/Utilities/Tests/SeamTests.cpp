/*
 * Tests seams, the points where one module calls another through a table of function pointers or
 * an interface that can be replaced at run time. A caller reads the current provider through an
 * accessor, and Seam<T> installs another one, either directly or through a ScopedOverride that
 * puts the previous state back. The types below cover the kinds of seam, which differ in what the
 * accessor gives before an install: null entries, a null object, the module's own default or a
 * null pointer. What is installed is shared by the whole process, so each test has to leave its
 * seam as it found it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Runtime/Utilities/Seam.h"

namespace
{
// With no default, the entries are null until something is installed, so a caller must test an
// entry before calling it.
struct CountingTable
{
    int (*count)() = nullptr;
    void (*reset)() = nullptr;
};
VELTO_SEAM(CountingTable, GetCountingTable, "")

class SeamAnswers
{
public:
    virtual ~SeamAnswers() = default;
    // Has a body so that the class itself can serve as the null default: with nothing installed,
    // callers get 0 and need no null test.
    virtual int Answer() { return 0; }
};
VELTO_SEAM(SeamAnswers, GetSeamAnswers, "a module that answers")

// A table whose default is the module's own entries.
struct DefaultedTable
{
    int (*count)() = nullptr;
};
// What answers before an install comes from the SeamDefault overload for this type.
VELTO_SEAM_DEFAULT(DefaultedTable, GetDefaultedTable, "(tests)")

// An interface whose default is a provider of the module's.
class DefaultedAnswers
{
public:
    virtual ~DefaultedAnswers() = default;
    // Pure, so the class cannot act as its own null object; SeamDefault has to supply a provider.
    virtual int Answer() = 0;
};
VELTO_SEAM_DEFAULT(DefaultedAnswers, GetDefaultedAnswers, "(tests)")

// A table read from another thread.
struct SharedTable
{
    int (*count)() = nullptr;
};
// A shared table is installed by pointer, so a reader on another thread gets one whole table or
// another, never a half-copied one.
VELTO_SEAM_SHARED(SharedTable, GetSharedTable, "a module that counts")

// A shared table whose default is the module's entries.
struct SharedDefaultedTable
{
    int (*count)() = nullptr;
};
VELTO_SEAM_SHARED_DEFAULT(SharedDefaultedTable, GetSharedDefaultedTable, "(tests)")

class SharedAnswers
{
public:
    virtual ~SharedAnswers() = default;
    virtual int Answer() { return 0; }
};
VELTO_SEAM_SHARED(SharedAnswers, GetSharedAnswers, "a module that answers")

// A module its callers can do without: abstract, no null default.
class OptionalAnswers
{
public:
    virtual ~OptionalAnswers() = default;
    virtual int Answer() = 0;
};
// The accessor of this kind returns a pointer instead of a reference, and null while nothing is
// installed.
VELTO_SEAM_OPTIONAL(OptionalAnswers, GetOptionalAnswers, "a module that answers")

struct SeamFortyTwo final : SeamAnswers
{
    int Answer() override { return 42; }
};
struct SeamSeven final : SeamAnswers
{
    int Answer() override { return 7; }
};

// Each function returns its own number, so a result tells which table entry was called.
int SeamOne()
{
    return 1;
}
int SeamTwo()
{
    return 2;
}
int SeamThree()
{
    return 3;
}

// The unnamed pointer carries no data; its type alone picks the overload. The returned table makes
// count() answer 3 until another is installed.
DefaultedTable SeamDefault(const DefaultedTable*)
{
    return DefaultedTable{&SeamThree};
}

SharedDefaultedTable SeamDefault(const SharedDefaultedTable*)
{
    return SharedDefaultedTable{&SeamThree};
}

struct ModuleAnswers final : DefaultedAnswers
{
    int Answer() override { return 3; }
};
DefaultedAnswers& SeamDefault(const DefaultedAnswers*)
{
    // The function returns a reference, so the provider must outlive the call. As a function-local
    // static it is made on first use and stays until the program exits.
    static ModuleAnswers answers;
    return answers;
}

TEST(SeamTest, TableEntriesStartNullAndTheGuardRestoresThemInOrder)
{
    EXPECT_EQ(GetCountingTable().count, nullptr);
    EXPECT_EQ(GetCountingTable().reset, nullptr);
    {
        // Without an argument the guard keeps the current table in place, and entries are then
        // changed one at a time through the arrow.
        Seam<CountingTable>::ScopedOverride outer;
        outer->count = &SeamOne;
        EXPECT_EQ(GetCountingTable().count(), 1);
        {
            // Replaces the whole table. Guards must end in reverse order of creation, as nested
            // scopes ensure, or one would bring back a state that is no longer current.
            Seam<CountingTable>::ScopedOverride inner(CountingTable{&SeamTwo, nullptr});
            EXPECT_EQ(GetCountingTable().count(), 2);
        }
        EXPECT_EQ(GetCountingTable().count(), 1);
    }
    EXPECT_EQ(GetCountingTable().count, nullptr);
}

TEST(SeamTest, InterfaceAnswersTheNullDefaultUntilInstalledAndTheGuardRestores)
{
    EXPECT_FALSE(Seam<SeamAnswers>::IsInstalled());
    EXPECT_EQ(GetSeamAnswers().Answer(), 0);
    // Declared before the guards, so that both providers outlive the scopes in which they are
    // installed.
    SeamFortyTwo fortyTwo;
    SeamSeven seven;
    {
        Seam<SeamAnswers>::ScopedOverride outer(&fortyTwo);
        EXPECT_TRUE(Seam<SeamAnswers>::IsInstalled());
        EXPECT_EQ(GetSeamAnswers().Answer(), 42);
        {
            // A null override puts the null default in for the scope.
            Seam<SeamAnswers>::ScopedOverride none(nullptr);
            EXPECT_EQ(GetSeamAnswers().Answer(), 0);
            // Two guards in one scope: this one is destroyed first and puts the null default back,
            // then the other restores fortyTwo.
            Seam<SeamAnswers>::ScopedOverride inner(&seven);
            EXPECT_EQ(inner->Answer(), 7);
        }
        EXPECT_EQ(GetSeamAnswers().Answer(), 42);
    }
    EXPECT_FALSE(Seam<SeamAnswers>::IsInstalled());

    Seam<SeamAnswers>::Install(&seven);
    EXPECT_EQ(GetSeamAnswers().Answer(), 7);
    // A direct install has no guard to undo it. Without this line, seven would stay installed
    // after its lifetime ends.
    Seam<SeamAnswers>::Install(nullptr);
    EXPECT_EQ(GetSeamAnswers().Answer(), 0);
}

TEST(SeamTest, GuardRestoresWhenTheScopeIsLeftByAnException)
{
    SeamFortyTwo fortyTwo;
    // Leaving the block by the exception runs both guards' destructors before EXPECT_THROW catches
    // it, so the checks below see the seams restored.
    EXPECT_THROW(
        {
            Seam<SeamAnswers>::ScopedOverride provider(&fortyTwo);
            Seam<CountingTable>::ScopedOverride table;
            table->count = &SeamOne;
            throw std::runtime_error("assertion failed");
        },
        std::runtime_error);
    EXPECT_FALSE(Seam<SeamAnswers>::IsInstalled());
    EXPECT_EQ(GetCountingTable().count, nullptr);
}

// A fatal assertion returns from the test body; the guard still restores.
void FailInsideSeamGuard()
{
    Seam<CountingTable>::ScopedOverride table;
    table->reset = [] {};
    // Returns from this function at once, which is why it needs a void function of its own; the
    // guard's destructor runs on that return.
    ASSERT_EQ(1, 2) << "expected failure";
}

TEST(SeamTest, GuardRestoresAfterAFatalAssertionReturns)
{
    testing::TestPartResultArray results;
    {
        // Collects the deliberate failure in results so that it does not fail this test. Its block
        // ends before the checks below, because their failures would otherwise be collected as
        // well.
        testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                           &results);
        FailInsideSeamGuard();
    }
    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(GetCountingTable().reset, nullptr);
}
TEST(SeamTest, ADefaultedTableStartsAsItsDefaultAndANullInstallPutsItBack)
{
    EXPECT_EQ(GetDefaultedTable().count(), 3);
    {
        Seam<DefaultedTable>::ScopedOverride guard;
        guard->count = &SeamOne;
        EXPECT_EQ(GetDefaultedTable().count(), 1);
        // Goes to the default, 3, and not to the state before the guard's last change.
        guard.Install(nullptr);
        EXPECT_EQ(GetDefaultedTable().count(), 3);
        // Leaves SeamTwo installed so that the end of the scope has something to undo: the next
        // check must give 3, not 2.
        guard.Install(DefaultedTable{&SeamTwo});
    }
    EXPECT_EQ(GetDefaultedTable().count(), 3);
}

TEST(SeamTest, ADefaultedInterfaceAnswersTheModulesProviderUntilInstalled)
{
    struct Nine final : DefaultedAnswers
    {
        int Answer() override { return 9; }
    } nine;
    EXPECT_EQ(GetDefaultedAnswers().Answer(), 3);
    {
        Seam<DefaultedAnswers>::ScopedOverride guard(&nine);
        EXPECT_EQ(GetDefaultedAnswers().Answer(), 9);
        guard.Install(nullptr);
        EXPECT_EQ(GetDefaultedAnswers().Answer(), 3);
        guard.Install(&nine);
    }
    // The default does not count as installed, although the accessor answers with it.
    EXPECT_FALSE(Seam<DefaultedAnswers>::IsInstalled());
    EXPECT_EQ(GetDefaultedAnswers().Answer(), 3);
}

TEST(SeamTest, ASharedTableIsInstalledByPointerAndAGuardChangesItsOwnCopy)
{
    // The reference is const, so callers cannot change a table that other threads may be reading;
    // changes go through a guard.
    static_assert(std::is_same_v<decltype(GetSharedTable()), const SharedTable&>);
    EXPECT_FALSE(Seam<SharedTable>::IsInstalled());
    EXPECT_EQ(GetSharedTable().count, nullptr);
    // Static because the seam keeps the address and not a copy.
    static const SharedTable kOne{&SeamOne};
    {
        Seam<SharedTable>::ScopedOverride outer;
        // Installed past the guard, yet the guard's end still removes it: a guard restores the
        // state from its own creation, whoever changed it since.
        Seam<SharedTable>::Install(&kOne);
        EXPECT_EQ(&GetSharedTable(), &kOne);
        {
            Seam<SharedTable>::ScopedOverride inner;
            // Making a guard changes nothing by itself; the accessor still gives the very same
            // table.
            EXPECT_EQ(&GetSharedTable(), &kOne);
            // A change goes to the guard's copy of the installed table.
            inner->count = &SeamTwo;
            EXPECT_NE(&GetSharedTable(), &kOne);
            EXPECT_EQ(GetSharedTable().count(), 2);
            EXPECT_EQ(kOne.count(), 1);
            inner.Install(&kOne);
            EXPECT_EQ(&GetSharedTable(), &kOne);
        }
        // Compares addresses: the guard brings back the original pointer, not a table with equal
        // contents.
        EXPECT_EQ(&GetSharedTable(), &kOne);
    }
    EXPECT_FALSE(Seam<SharedTable>::IsInstalled());
}

TEST(SeamTest, ASharedDefaultedTableAnswersItsDefaultUntilInstalled)
{
    EXPECT_EQ(GetSharedDefaultedTable().count(), 3);
    static const SharedDefaultedTable kOne{&SeamOne};
    {
        Seam<SharedDefaultedTable>::ScopedOverride guard;
        EXPECT_EQ(GetSharedDefaultedTable().count(), 3);
        // No table is installed at this point, so the guard's copy is what gets changed, and the
        // module's default stays as it was for the check of 3 below.
        guard->count = &SeamTwo;
        EXPECT_EQ(GetSharedDefaultedTable().count(), 2);
        guard.Install(nullptr);
        EXPECT_EQ(GetSharedDefaultedTable().count(), 3);
        guard.Install(&kOne);
        EXPECT_EQ(GetSharedDefaultedTable().count(), 1);
    }
    EXPECT_FALSE(Seam<SharedDefaultedTable>::IsInstalled());
    EXPECT_EQ(GetSharedDefaultedTable().count(), 3);
}

// What a shared seam promises: a reader on another thread sees the null
// default or a whole installed table or provider, while the main thread
// installs and removes it.
TEST(SeamTest, ASharedSeamIsReadOnAnotherThreadWhileTheMainThreadInstalls)
{
    static const SharedTable kTwo{&SeamTwo};
    struct SharedFortyTwo final : SharedAnswers
    {
        int Answer() override { return 42; }
    } fortyTwo;
    std::atomic<bool> stop{false};
    // Counts readings that are neither the null default nor the installed provider; the main
    // thread checks the sum after the join.
    std::atomic<int> odd{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            // The reference is taken once, so the null test and the call use the same table.
            // Asking the accessor again in between could give the null default and a call through
            // a null pointer.
            const SharedTable& table = GetSharedTable();
            if (table.count != nullptr && table.count() != 2)
                odd.fetch_add(1);
            const int answer = GetSharedAnswers().Answer();
            if (answer != 0 && answer != 42)
                odd.fetch_add(1);
        }
    });
    // The table goes in by pointer: a guard's own copy lives only as long as
    // the guard, and a reader may still hold it when the guard goes.
    for (int i = 0; i < 2000; ++i)
    {
        // Each round installs both providers and removes them at the closing brace, so the reader
        // meets thousands of changes in both directions.
        Seam<SharedTable>::ScopedOverride table;
        table.Install(&kTwo);
        Seam<SharedAnswers>::ScopedOverride answers(&fortyTwo);
    }
    // Must come before the join, since the reader loops until it sees the flag.
    stop.store(true);
    reader.join();
    EXPECT_EQ(odd.load(), 0);
    EXPECT_FALSE(Seam<SharedTable>::IsInstalled());
    EXPECT_FALSE(Seam<SharedAnswers>::IsInstalled());
}

TEST(SeamTest, AnOptionalSeamAnswersNullUntilInstalledAndTheGuardRestores)
{
    struct Five final : OptionalAnswers
    {
        int Answer() override { return 5; }
    } five;
    EXPECT_EQ(GetOptionalAnswers(), nullptr);
    {
        Seam<OptionalAnswers>::ScopedOverride installed(&five);
        // A fatal check, because the next line goes through the pointer.
        ASSERT_EQ(GetOptionalAnswers(), &five);
        EXPECT_EQ(GetOptionalAnswers()->Answer(), 5);
        {
            // A null override makes the module look absent for the scope, even though one is
            // installed outside it.
            Seam<OptionalAnswers>::ScopedOverride none(nullptr);
            EXPECT_EQ(GetOptionalAnswers(), nullptr);
        }
        EXPECT_EQ(GetOptionalAnswers(), &five);
    }
    EXPECT_EQ(GetOptionalAnswers(), nullptr);
    Seam<OptionalAnswers>::Install(&five);
    EXPECT_TRUE(Seam<OptionalAnswers>::IsInstalled());
    Seam<OptionalAnswers>::Install(nullptr);
    EXPECT_EQ(GetOptionalAnswers(), nullptr);
}
} // namespace
