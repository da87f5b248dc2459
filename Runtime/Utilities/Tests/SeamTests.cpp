#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "Runtime/Utilities/Seam.h"

namespace
{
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
    virtual int Answer() { return 0; }
};
VELTO_SEAM(SeamAnswers, GetSeamAnswers, "a module that answers")

struct SeamFortyTwo final : SeamAnswers
{
    int Answer() override { return 42; }
};
struct SeamSeven final : SeamAnswers
{
    int Answer() override { return 7; }
};

int SeamOne()
{
    return 1;
}
int SeamTwo()
{
    return 2;
}

TEST(SeamTest, TableEntriesStartNullAndTheGuardRestoresThemInOrder)
{
    EXPECT_EQ(GetCountingTable().count, nullptr);
    EXPECT_EQ(GetCountingTable().reset, nullptr);
    {
        Seam<CountingTable>::ScopedOverride outer;
        outer->count = &SeamOne;
        EXPECT_EQ(GetCountingTable().count(), 1);
        {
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
            Seam<SeamAnswers>::ScopedOverride inner(&seven);
            EXPECT_EQ(inner->Answer(), 7);
        }
        EXPECT_EQ(GetSeamAnswers().Answer(), 42);
    }
    EXPECT_FALSE(Seam<SeamAnswers>::IsInstalled());

    Seam<SeamAnswers>::Install(&seven);
    EXPECT_EQ(GetSeamAnswers().Answer(), 7);
    Seam<SeamAnswers>::Install(nullptr);
    EXPECT_EQ(GetSeamAnswers().Answer(), 0);
}

TEST(SeamTest, GuardRestoresWhenTheScopeIsLeftByAnException)
{
    SeamFortyTwo fortyTwo;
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
    ASSERT_EQ(1, 2) << "expected failure";
}

TEST(SeamTest, GuardRestoresAfterAFatalAssertionReturns)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                           &results);
        FailInsideSeamGuard();
    }
    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(GetCountingTable().reset, nullptr);
}
} // namespace
