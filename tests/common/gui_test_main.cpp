#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Windows are real but headless: the offscreen platform is chosen here, before
// QApplication exists, because test discovery runs without the test environment.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
