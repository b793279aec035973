// Runs the suites inside a QApplication on the offscreen platform, with the
// XDG data, config and runtime folders in a temporary folder, so that no
// test reads or writes the user's pairs or settings.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "KolvarApp/ControlsStyle.h"
#include "KolvarApp/Fonts.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    qputenv("LANG", "en_US.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    QApplication application(argc, argv);
    kolvar::app::Fonts::load();
    kolvar::app::ControlsStyle::use();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
