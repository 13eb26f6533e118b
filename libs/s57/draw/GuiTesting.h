#pragma once
// Fonts and their metrics need an application object: a suite of these tests makes one when none is
// there and lets it go at its end.

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace s57test
{
class CGuiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "s57_draw_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            App() = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { App().reset(); }

private:
    static std::unique_ptr<QGuiApplication>& App()
    {
        static std::unique_ptr<QGuiApplication> app;
        return app;
    }
};
} // namespace s57test
