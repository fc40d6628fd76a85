#pragma once
// The pictures the GUI tests leave for the reviewer, in the test's output
// folder of the build (KORVANE_TEST_OUTPUT). One that could not be made or
// written fails the test, so a missing picture is noticed at once.
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

inline void SaveScreenshot(const QImage& image, const QString& strName)
{
    EXPECT_TRUE(QDir().mkpath(KORVANE_TEST_OUTPUT)) << KORVANE_TEST_OUTPUT;
    EXPECT_FALSE(image.isNull()) << strName.toStdString() << ": nothing to save";
    EXPECT_TRUE(image.save(QStringLiteral(KORVANE_TEST_OUTPUT "/") + strName)) << strName.toStdString();
}

inline void SaveScreenshot(QWidget& w, const QString& strName)
{
    SaveScreenshot(w.grab().toImage(), strName);
}

inline void SaveScreenshot(QWidget* w, const QString& strName)
{
    ASSERT_NE(w, nullptr) << strName.toStdString();
    SaveScreenshot(*w, strName);
}
