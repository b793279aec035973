#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The stored-pair commands run the application model on Qt's event loop.
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
