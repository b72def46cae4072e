// Test entry: a GUI application on the offscreen platform, so engines, timers and widgets
// run on a real event loop without a display. A death test runs its statement in a new copy
// of the test program, never in a fork of this one: a fork taken while another thread (a line
// writer, a sync) holds a lock would wait on that lock for ever.
#include "platform/MessageBox.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VNTZEL_HEADLESS", "1");
    QApplication app(argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
