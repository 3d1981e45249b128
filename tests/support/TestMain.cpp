/*
 * Runs the tests in a UTF-8 locale, set before GoogleTest starts.
 */
#include <gtest/gtest.h>

#include "support/Process.h"

int main(int argc, char** argv) {
    const support::ScopedLocale utf8(support::kUtf8Locale);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
