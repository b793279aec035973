#include <gtest/gtest.h>

#ifdef KOLVAR_CLI_STORED_PAIRS
#include <QCoreApplication>
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef KOLVAR_CLI_STORED_PAIRS
    // The stored-pair commands run the application model on Qt's event loop.
    QCoreApplication application(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
