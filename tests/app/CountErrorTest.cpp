#include "app/KorvaneApp.h"

#include <gtest/gtest.h>

// The counter is shared by every poll sequence; a reset makes ten more
// failures acceptable at limit 10, the eleventh is not.
TEST(CountError, TenFailuresAfterAResetThenRefusal)
{
    CKorvaneApp::ResetErrorCounterForTests();
    EXPECT_TRUE(CKorvaneApp::CountError(false, 10));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(CKorvaneApp::CountError(true, 10)) << "failure " << i;
    EXPECT_FALSE(CKorvaneApp::CountError(true, 10));
    EXPECT_FALSE(CKorvaneApp::CountError(true, 10));
    // A good answer resets it; the flag FALSE always answers TRUE.
    EXPECT_TRUE(CKorvaneApp::CountError(false, 0));
    EXPECT_TRUE(CKorvaneApp::CountError(false, 10));
    EXPECT_TRUE(CKorvaneApp::CountError(true, 10));
}

TEST(CountError, LimitOfThreeAndZero)
{
    struct Case
    {
        unsigned nLimit;
        int nAccepted;
    } cases[] = {{3, 3}, {0, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        CKorvaneApp::CountError(false, c.nLimit);
        int n = 0;
        while (CKorvaneApp::CountError(true, c.nLimit) && n < 100)
            ++n;
        EXPECT_EQ(n, c.nAccepted) << "limit " << c.nLimit;
    }
}
